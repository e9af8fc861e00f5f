// Reads a SPICE-style deck into a flat Netlist: title line, comments,
// continuation lines, .include, .param and {expressions}, .subckt
// definitions and X instances (flattened), the elements R C L V I G E F H
// and plug-in instances N, and the analysis and output commands. Errors
// name the file, line and column of the offending token.
#ifndef AMS_SIM_NETLIST_NETLIST_READER_H
#define AMS_SIM_NETLIST_NETLIST_READER_H

#include <map>
#include <memory>
#include <string>

#include "common/expected.h"
#include "netlist/deck_lines.h"
#include "netlist/expression.h"
#include "netlist/netlist.h"
#include "netlist/subcircuits.h"

namespace ams {

struct ReadOptions {
    // Top-level parameter values that replace the deck's .param values (or
    // add parameters it does not define), so one deck can be read again for
    // each point of a parameter sweep.
    std::map<std::string, double> parameters;
    // Evaluator for the deck's expressions, for callers that register more
    // functions; null: the standard one.
    const ExpressionEvaluator *evaluator = nullptr;
};

// A deck cut into its lines and subcircuit structure, which no parameter
// value changes: a study reads the deck once and expands it for each point.
// The structure points into the lines and the tokens into `files`, so a
// prepared deck stays where it was made.
struct PreparedDeck {
    std::string path;
    std::string text; // the deck file's own text
    DeckLines lines;
    DeckStructure shape;

    PreparedDeck() = default;
    PreparedDeck(const PreparedDeck &) = delete;
    PreparedDeck &operator=(const PreparedDeck &) = delete;
};
using PreparedDeckPtr = std::unique_ptr<const PreparedDeck>;

// `path` names the deck in messages and anchors relative .include and PWL files.
Expected<PreparedDeckPtr> prepare_deck_text(std::string text, const std::string &path);
Expected<PreparedDeckPtr> prepare_deck_file(const std::string &path);

// The flat netlist of a prepared deck with the given parameter values.
Expected<Netlist> read_prepared(const PreparedDeck &deck, const ReadOptions &options = {});

Expected<Netlist> read_netlist_file(const std::string &path, const ReadOptions &options = {});

// A deck already in memory; `path` names it in messages, anchors relative
// .include and PWL files and becomes Netlist::path.
Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path, const ReadOptions &options = {});

} // namespace ams

#endif
