/*
 * Builds the circuit a model is checked in and the points to check it at. check_interface comes
 * first, since make_check_bench needs the interface it returns. make_check_bench sorts the given
 * values into generics, pins and inputs, wires one instance to a voltage source per pin and input,
 * and builds the circuit. spread_points then writes the solution vectors directly: nothing is
 * solved, so the sources carry no values and serve to make each node an unknown.
 */
#include "check/check_bench.h"

#include <algorithm>
#include <optional>

#include "check/findings.h"
#include "common/names.h"
#include "plugins/plugin_loader.h"

namespace ams {

namespace {

// Values per point for a pin of each nature and for an input quantity, no
// zero among them so that no factor the model reads is hidden; the k-th
// pin of one nature is offset so that no two pins sit at the same value.
// Thermal pins sit near room temperature in kelvin, where a model that
// takes kelvin works and one that takes degrees Celsius still does.
constexpr int kPoints = 3;
// `point` must lie in 0 to kPoints - 1, and k counts from 0 within one nature. The second thermal
// pin at the first point gets 300 - 7.5 = 292.5, the second electrical pin at the second point
// -1.2 + 0.45 = -0.75. Input quantities, and pins of another nature, use the last row.
double spread(const std::string &nature, int point, int k)
{
    static const double thermal[kPoints] = {300.0, 350.0, 420.0};
    static const double electrical[kPoints] = {0.3, -1.2, 2.5};
    static const double input[kPoints] = {0.75, -2.0, 4.0};
    if (nature == "thermal")
        return thermal[point] - 7.5 * k;
    if (nature == "electrical")
        return electrical[point] + 0.45 * k;
    return input[point] + 0.5 * k;
}

// The points: given values hold at every one; with nothing left to
// spread, there is one.
void spread_points(const ModelInterface &mi, const std::vector<std::optional<double>> &pin_value,
                   const std::vector<std::optional<double>> &input_value, CheckBench &bench)
{
    // Indices into mi.quantities; input_value and bench.input_unknown run parallel to this list,
    // not to the quantities.
    const std::vector<int> inputs = mi.inputs();
    bool all_given = true;
    for (const auto &v : pin_value)
        all_given = all_given && v.has_value();
    for (const auto &v : input_value)
        all_given = all_given && v.has_value();
    // With every value given, further points would only repeat the first.
    const int points = all_given ? 1 : kPoints;
    for (int k = 0; k < points; ++k) {
        // Unknowns that belong to no pin or input stay at zero.
        std::vector<double> x(static_cast<size_t>(bench.circuit->size()), 0.0);
        std::string name;
        std::vector<std::string> natures; // of the pins so far
        for (size_t p = 0; p < mi.pins.size(); ++p) {
            const std::string &nature = mi.pins[p].nature;
            // Pins with a given value are counted too, so fixing one pin does not shift the values
            // of the others.
            const int nth = static_cast<int>(std::count(natures.begin(), natures.end(), nature));
            natures.push_back(nature);
            const double v = pin_value[p] ? *pin_value[p] : spread(nature, k, nth);
            x[static_cast<size_t>(bench.pin_unknown[p])] = v;
            name += (name.empty() ? "" : ", ") + mi.pins[p].name + "=" + number_text(v);
        }
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Inputs are offset by their position among the inputs: the second one at the first
            // point gets 0.75 + 0.5 = 1.25.
            const double v = input_value[i] ? *input_value[i] : spread("", k, static_cast<int>(i));
            x[static_cast<size_t>(bench.input_unknown[i])] = v;
            name += ", " + mi.quantities[static_cast<size_t>(inputs[i])].name + "=" + number_text(v);
        }
        bench.points.push_back(std::move(x));
        bench.point_names.push_back("point " + std::to_string(k + 1) + " (" + name + ")");
    }
}

// A voltage source from the node to ground, its value left unset because the bench's points say
// what the node holds.
Element source(const std::string &name, const std::string &node)
{
    Element e;
    e.type = 'V';
    e.name = name;
    e.nodes = {node, "0"};
    return e;
}

} // namespace

// so_path is written once the plug-in is found, hence also when reading its interface then fails;
// if it is not found the string is left alone.
Expected<ModelInterface> check_interface(const CheckRequest &request, std::string &so_path)
{
    Expected<std::string> found = find_plugin(request.model, model_search_path(Netlist{}, request.model_dirs));
    if (!found)
        return found.error();
    so_path = *found;
    // The interface file lies beside the plug-in under the same name: the three characters of
    // ".so" are cut off and ".json" put in their place.
    return read_model_interface(so_path.substr(0, so_path.size() - 3) + ".json");
}

// Every pin and input gets a node of its own, so none shares an unknown with another or with
// ground. That is what lets spread_points index the vectors without testing for a missing unknown.
Expected<CheckBench> make_check_bench(const CheckRequest &request, const ModelInterface &mi)
{
    const std::vector<int> inputs = mi.inputs();
    std::vector<std::optional<double>> pin_value(mi.pins.size()), input_value(inputs.size());
    Element n;
    n.type = 'N';
    n.name = "N1";
    n.plugin->model = request.model;
    std::vector<bool> generic_given(mi.generics.size(), false);
    // Names are looked up in lower case, as a generic first, then a pin, then an input; a name
    // that is two of these goes to the first. For a pin or input given twice the last value holds.
    // The error quotes the name as typed.
    for (const auto &[raw, value] : request.values) {
        const std::string name = lower_case(raw);
        if (const int g = mi.find_generic(name); g >= 0) {
            n.plugin->generics.emplace_back(name, value);
            generic_given[static_cast<size_t>(g)] = true;
        } else if (const int p = mi.find_pin(name); p >= 0) {
            pin_value[static_cast<size_t>(p)] = value;
        } else if (const int q = mi.find_quantity(name);
                   q >= 0 && mi.quantities[q].role == InterfaceQuantity::Role::Input) {
            // Turns the quantity's index into its position among the inputs: with inputs {2, 5},
            // quantity 5 sets input_value[1].
            for (size_t k = 0; k < inputs.size(); ++k)
                if (inputs[k] == q)
                    input_value[k] = value;
        } else {
            return Error{"model " + request.model + " has no generic, pin or input quantity '" + raw + "'"};
        }
    }
    CheckBench bench;
    // A generic with neither a value nor a default is given 1, and the note tells the user the
    // results rest on it.
    for (size_t g = 0; g < mi.generics.size(); ++g) {
        if (generic_given[g] || mi.generics[g].default_value)
            continue;
        n.plugin->generics.emplace_back(mi.generics[g].name, 1.0);
        bench.notes.push_back("generic " + mi.generics[g].name + " has no default and was not given: 1 used");
    }

    Netlist netlist;
    netlist.title = "check-model " + request.model;
    // Nodes are added in the interface's pin order, by which the instance is connected. The
    // prefixes "pin_" and "in_" keep a pin and an input of the same name on separate nodes.
    for (const InterfacePin &pin : mi.pins) {
        n.nodes.push_back("pin_" + pin.name);
        netlist.elements.push_back(source("vpin_" + pin.name, n.nodes.back()));
    }
    for (int q : inputs) {
        const std::string node = "in_" + mi.quantities[static_cast<size_t>(q)].name;
        netlist.elements.push_back(source("vin_" + mi.quantities[static_cast<size_t>(q)].name, node));
        InputBinding b;
        b.quantity = mi.quantities[static_cast<size_t>(q)].name;
        b.node_plus = node;
        n.plugin->inputs.push_back(b);
    }
    // The element is copied in here, so its nodes, generics and input bindings must be complete by
    // now.
    netlist.elements.push_back(n);
    Expected<CircuitPtr> circuit = build_circuit(netlist, model_search_path(Netlist{}, request.model_dirs));
    if (!circuit)
        return circuit.error();
    bench.circuit = std::move(*circuit);
    // The netlist has a single N element, so the first instance is the model's. The circuit owns
    // it; the pointer stays good when the bench is moved, but not beyond the circuit's life.
    bench.instance = bench.circuit->instances.front().get();
    bench.pin_unknown = bench.instance->pin_unknown;
    for (const InputBindingResolved &in : bench.instance->inputs)
        bench.input_unknown.push_back(in.plus);

    // Must follow the build, which settles the vector size and the unknown of each pin and input.
    spread_points(mi, pin_value, input_value, bench);
    return bench;
}

} // namespace ams
