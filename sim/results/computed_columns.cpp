/*
 * Puts par() columns among the outputs of an analysis on their way to the next sink. The
 * constructor works out which signals the analysis has to sample, begin turns names into column
 * indices, and add then builds each outgoing row from those indices alone. begin must succeed
 * before the first add, since it sizes the row that add fills and reuses.
 */
#include "results/computed_columns.h"

#include <algorithm>

#include "common/names.h"
#include "netlist/lexer.h"

namespace ams {

namespace {

const ComputedOutput *computed_named(const std::vector<ComputedOutput> &computed, const std::string &name)
{
    for (const ComputedOutput &c : computed)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Gives signals.size() when no name matches, which begin tests for as the not-found case.
size_t index_of(const std::vector<Signal> &signals, const std::string &name)
{
    size_t k = 0;
    while (k < signals.size() && !same_name(signals[k].name, name))
        ++k;
    return k;
}

} // namespace

ComputedColumns::ComputedColumns(const std::vector<std::string> &outputs, const std::vector<ComputedOutput> &computed,
                                 ResultSink &next)
    : outputs_(outputs), computed_(computed), next_(next)
{
    // Adds a name only if no equal one under same_name is there yet: outputs V(a), V(b) and a
    // par() of V(b) and V(c) give V(a), V(b), V(c).
    auto sample = [&](const std::string &name) {
        if (std::none_of(sampled_.begin(), sampled_.end(), [&](const std::string &s) { return same_name(s, name); }))
            sampled_.push_back(name);
    };
    for (const std::string &name : outputs)
        if (!computed_named(computed, name))
            sample(name);
    for (const ComputedOutput &c : computed)
        for (const std::string &input : c.inputs)
            sample(input);
}

Status ComputedColumns::begin(const ResultShape &shape)
{
    ResultShape out = shape;
    out.signals.clear();
    columns_.clear();
    // Marks the signals passed on as plain outputs. One used only as a par() input stays unmarked,
    // so the last loop still appends it.
    std::vector<bool> placed(shape.signals.size(), false);
    for (const std::string &name : outputs_) {
        Column c;
        c.computed = computed_named(computed_, name);
        if (c.computed) {
            for (const std::string &input : c.computed->inputs) {
                c.inputs.push_back(index_of(shape.signals, input));
                if (c.inputs.back() == shape.signals.size())
                    return Error{location_text(c.computed->where) + ": error: the analysis does not give " + input};
            }
            out.signals.push_back(Signal{name, ""});
        } else {
            c.source = index_of(shape.signals, name);
            if (c.source == shape.signals.size())
                return Error{"the analysis does not give " + name};
            placed[c.source] = true;
            out.signals.push_back(shape.signals[c.source]);
        }
        columns_.push_back(std::move(c));
    }
    // Taken before the unplaced signals are appended, so it counts the deck's outputs only. With
    // outputs V(a) and a par() of V(b), the columns are V(a), the par(), V(b), and reported is 2.
    out.reported = columns_.size();
    for (size_t k = 0; k < shape.signals.size(); ++k)
        if (!placed[k]) {
            columns_.push_back(Column{k});
            out.signals.push_back(shape.signals[k]);
        }
    row_.resize(columns_.size());
    return next_.begin(out);
}

Status ComputedColumns::add(double scale, double outer, const std::vector<double> &values)
{
    for (size_t k = 0; k < columns_.size(); ++k) {
        const Column &c = columns_[k];
        if (c.source != kComputed) {
            row_[k] = values[c.source];
            continue;
        }
        // Filled in the order of the par()'s own input list, as begin stored the indices.
        inputs_.clear();
        for (size_t input : c.inputs)
            inputs_.push_back(values[input]);
        row_[k] = expression_.value(c.computed->expression, inputs_, c.computed->parameters);
    }
    return next_.add(scale, outer, row_);
}

Status ComputedColumns::add(double, double, const std::vector<std::complex<double>> &)
{
    return Error{"par() columns are not computed from complex signals"};
}

} // namespace ams
