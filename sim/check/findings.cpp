/*
 * Collects findings without repeats and builds the names and numbers their texts use.
 * jacobian_columns lays the columns out with every pin first and the input quantities after them,
 * and column_of computes an index into that same layout, so the two must change together.
 */
#include "check/findings.h"

#include <cstdio>

namespace ams {

void Findings::add(const std::string &key, const std::string &text)
{
    if (keys_.insert(key).second)
        list_.push_back(text);
}

std::vector<JacobianColumn> jacobian_columns(const CheckBench &bench)
{
    std::vector<JacobianColumn> out;
    const ModelInterface &mi = bench.instance->model->interface;
    for (size_t p = 0; p < mi.pins.size(); ++p)
        out.push_back({'P', static_cast<int>(p + 1), bench.pin_unknown[p], "V(" + mi.pins[p].name + ")"});
    const std::vector<int> inputs = mi.inputs();
    for (size_t i = 0; i < inputs.size(); ++i)
        out.push_back(
            {'C', static_cast<int>(i + 1), bench.input_unknown[i], mi.quantities[static_cast<size_t>(inputs[i])].name});
    return out;
}

size_t column_of(const CheckBench &bench, const JacobianLocation &loc)
{
    // A negative column_pin marks a column that belongs to an input quantity. With 3 pins,
    // column_pin 1 gives index 1, and input 1 gives 3 + 1 = 4.
    if (loc.column_pin >= 0)
        return static_cast<size_t>(loc.column_pin);
    return bench.pin_unknown.size() + static_cast<size_t>(loc.input);
}

std::string describe(const JacobianLocation &loc, const JacobianColumn &col)
{
    return "location " + std::to_string(loc.number) + " (row 'P' " + std::to_string(loc.pin + 1) + ", column '" +
           std::string(1, col.letter) + "' " + std::to_string(col.number) + ")";
}

std::string pin_name(const CheckBench &bench, int pin)
{
    return bench.instance->model->interface.pins[static_cast<size_t>(pin)].name;
}

std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

std::string number_text(const std::complex<double> &v)
{
    return "(" + number_text(v.real()) + ", " + number_text(v.imag()) + ")";
}

} // namespace ams
