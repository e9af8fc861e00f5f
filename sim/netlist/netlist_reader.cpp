/*
 * Turns deck text into a netlist in two stages: the text is cut into lines and subcircuit
 * structure, and that structure is then expanded with given parameter values into a fresh
 * NetlistBuilder. The second stage takes the prepared deck as const, so one deck can be expanded
 * repeatedly. The file and in-memory entry points chain both stages and pass the first error on.
 */
#include "netlist/netlist_reader.h"

#include <algorithm>

#include "netlist/expansion.h"
#include "netlist/netlist_builder.h"

namespace ams {

Expected<PreparedDeckPtr> prepare_deck_text(std::string text, const std::string &path)
{
    // On the heap before anything is cut from it: the structure refers to lines held in the deck,
    // and handing over the pointer moves neither.
    auto deck = std::make_unique<PreparedDeck>();
    deck->path = path;
    deck->text = std::move(text);
    Expected<DeckLines> lines = read_deck_lines(deck->text, path);
    if (!lines)
        return lines.error();
    deck->lines = std::move(*lines); // the vectors' buffers move along: the tokens stay put
    Expected<DeckStructure> shape = structure_deck(deck->lines.lines);
    if (!shape)
        return shape.error();
    deck->shape = std::move(*shape);
    return PreparedDeckPtr(std::move(deck));
}

Expected<PreparedDeckPtr> prepare_deck_file(const std::string &path)
{
    std::string text, why;
    if (!read_whole_file(path, text, why))
        return Error{"cannot read netlist '" + path + "': " + why};
    return prepare_deck_text(std::move(text), path);
}

Expected<Netlist> read_prepared(const PreparedDeck &deck, const ReadOptions &options)
{
    NetlistBuilder out;
    // A flat deck has about one element per top-level statement; room for
    // them up front spares moving every element as the list grows.
    out.allow_written(deck.shape.top->statements.size());
    out.reserve(std::min(deck.shape.top->statements.size(), out.max_elements()));
    out.netlist().title = deck.lines.title;
    out.netlist().path = deck.path;
    out.netlist().notes = deck.lines.notes;
    // Names are lower-cased to match the deck's. If two differ only in case, the later in map
    // order wins: of R1 and r1, the value of r1.
    std::map<std::string, double> overrides;
    for (const auto &[name, value] : options.parameters)
        overrides[lower_case(name)] = value;
    ExpressionEvaluator standard;
    Status s = expand_deck(deck.shape, options.evaluator ? *options.evaluator : standard, overrides, out);
    if (!s)
        return s.error();
    return out.finish();
}

Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path, const ReadOptions &options)
{
    Expected<PreparedDeckPtr> deck = prepare_deck_text(text, path);
    if (!deck)
        return deck.error();
    return read_prepared(**deck, options);
}

Expected<Netlist> read_netlist_file(const std::string &path, const ReadOptions &options)
{
    Expected<PreparedDeckPtr> deck = prepare_deck_file(path);
    if (!deck)
        return deck.error();
    return read_prepared(**deck, options);
}

} // namespace ams
