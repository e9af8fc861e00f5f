#include "netlist/netlist_reader.h"

#include <algorithm>

#include "netlist/deck_lines.h"
#include "netlist/expansion.h"
#include "netlist/netlist_builder.h"
#include "netlist/subcircuits.h"

namespace ams {

Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path, const ReadOptions &options)
{
    Expected<DeckLines> deck = read_deck_lines(text, path);
    if (!deck)
        return deck.error();
    Expected<DeckStructure> shape = structure_deck(deck->lines);
    if (!shape)
        return shape.error();
    NetlistBuilder out;
    // A flat deck has about one element per top-level statement; room for
    // them up front spares moving every element as the list grows.
    out.netlist().elements.reserve(std::min(shape->top->statements.size(), NetlistBuilder::kMaxElements));
    out.netlist().title = deck->title;
    out.netlist().path = path;
    out.netlist().notes = deck->notes;
    std::map<std::string, double> overrides;
    for (const auto &[name, value] : options.parameters)
        overrides[to_lower(name)] = value;
    ExpressionEvaluator standard;
    Status s = expand_deck(*shape, options.evaluator ? *options.evaluator : standard, overrides, out);
    if (!s)
        return s.error();
    return out.finish();
}

Expected<Netlist> read_netlist_file(const std::string &path, const ReadOptions &options)
{
    std::string text, why;
    if (!read_whole_file(path, text, why))
        return Error{"cannot read netlist '" + path + "': " + why};
    return read_netlist_text(text, path, options);
}

} // namespace ams
