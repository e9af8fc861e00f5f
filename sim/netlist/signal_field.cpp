/*
 * Reads one signal from the tokens of a command line and classifies it by form: a dotted word
 * alone is a quantity of an instance, a word with parentheses is a voltage, a current or a pin's
 * flow. The result carries the tokens as written, so that names can be resolved and faults located
 * later. The caller's index moves only on success; after an error it still stands at the signal's
 * first token.
 */
#include "netlist/signal_field.h"

#include <cctype>
#include <map>

#include "netlist/fields.h"

namespace ams {

namespace {

// V and I with the letters of a part after them.
bool part_of(const std::string &lower, char &kind, MeasureSignal::Part &part)
{
    static const std::map<std::string, MeasureSignal::Part> suffixes = {
        {"", MeasureSignal::Part::Real},       {"r", MeasureSignal::Part::Real},
        {"i", MeasureSignal::Part::Imaginary}, {"m", MeasureSignal::Part::Magnitude},
        {"db", MeasureSignal::Part::Decibels}, {"p", MeasureSignal::Part::Phase}};
    if (lower.empty() || (lower[0] != 'v' && lower[0] != 'i'))
        return false;
    const auto it = suffixes.find(lower.substr(1));
    if (it == suffixes.end())
        return false;
    kind = lower[0];
    part = it->second;
    return true;
}

} // namespace

Expected<PendingSignal> read_signal(const Line &l, size_t &i, MeasureSignal::Part *part)
{
    const char *expected = part ? "expected V(node), VDB(node) and the like, I(source), instance.quantity or "
                                  "instance.flow(pin)"
                                : "expected V(node), I(source), instance.quantity or instance.flow(pin)";
    const Token &t = l[i];
    if (!t.is_word())
        return error_at(t, "expected a signal");
    const bool call = i + 1 < l.size() && l[i + 1].kind == Token::Kind::Open;
    const std::string lower = lower_case(t.text);
    // An instance inside a subcircuit has dots in its name (n.x1.n1), so
    // the member is what follows the last dot.
    const size_t dot = t.text.rfind('.');
    if (!call) {
        // Both sides of the dot must be non-empty. "n.x1.n1.gm" splits into instance "n.x1.n1",
        // its case kept, and quantity "gm", lower-cased.
        if (dot == std::string::npos || dot == 0 || dot + 1 == t.text.size())
            return error_at(t, expected);
        ++i;
        return PendingSignal{'q', {t}, t.text.substr(0, dot), lower_case(t.text.substr(dot + 1))};
    }
    std::vector<const Token *> args;
    size_t j = i + 2;
    while (j < l.size() && l[j].is_word()) {
        args.push_back(&l[j]);
        ++j;
    }
    // Catches both the end of the line and a token that is neither a word nor the closing
    // parenthesis.
    if (j >= l.size() || l[j].kind != Token::Kind::Close)
        return error_at(t, "missing ')'");
    char kind = 0;
    MeasureSignal::Part picked = MeasureSignal::Part::Real;
    const bool plain = lower == "v" || lower == "i";
    if (plain || (part && part_of(lower, kind, picked))) {
        kind = lower[0];
        if (part)
            *part = picked;
    }
    std::string shown = t.text; // in messages: "V()", "VDB()"
    for (char &ch : shown)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    PendingSignal p{kind, {}, "", ""};
    if (kind == 'v') {
        if (args.empty() || args.size() > 2)
            return error_at(t, shown + "() takes one or two nodes");
        for (const Token *a : args) {
            // Only checks that the token can be a node; what is stored is the token itself, with
            // its location.
            Expected<std::string> node = node_field(*a);
            if (!node)
                return node.error();
            p.refs.push_back(*a);
        }
    } else if (kind == 'i') {
        if (args.size() != 1)
            return error_at(t, shown + "() takes one voltage source");
        p.refs.push_back(*args[0]);
    } else if (dot != std::string::npos && dot > 0 && lower.substr(dot + 1) == "flow") {
        if (args.size() != 1)
            return error_at(t, "flow() takes one pin name");
        // For "x1.m1.flow(D)" the instance is "x1.m1" and the pin "d"; the token kept is the
        // dotted name, not the pin.
        p = PendingSignal{'f', {t}, t.text.substr(0, dot), lower_case(args[0]->text)};
    } else {
        return error_at(t, expected);
    }
    i = j + 1;
    return p;
}

} // namespace ams
