/*
 * Sorts the lines of a deck into a tree of bodies, one for the top level and one for each
 * subcircuit definition. Structurer keeps a stack of open bodies: .subckt pushes one, .ends pops
 * it, and what lies between goes to the innermost. Statements are stored as pointers to the
 * caller's lines, so those lines must outlive the result. Parameter values are kept as expressions
 * and not evaluated here.
 */
#include "netlist/subcircuits.h"

#include <cctype>

#include "netlist/fields.h"
#include "netlist/netlist_builder.h"

namespace ams {

// Searches from this body outward, so an inner definition hides an outer one of the same name. The
// keys are stored in lower case, so the name should come in lower case too. Null means no
// enclosing body has it.
const SubcircuitDef *Body::find(const std::string &name) const
{
    for (const Body *b = this; b; b = b->outer) {
        auto it = b->subcircuits.find(name);
        if (it != b->subcircuits.end())
            return it->second.get();
    }
    return nullptr;
}

// Reads name=value groups of three tokens from i to the end of the line, after an optional params:
// word. Nothing left to read gives an empty list, not an error.
Expected<std::vector<Assignment>> value_assignments(const Line &l, size_t i)
{
    std::vector<Assignment> out;
    std::set<std::string> seen;
    if (i < l.size() && l[i].is_word("params:"))
        ++i;
    while (i < l.size()) {
        const Token &key = l[i];
        if (!key.is_word() || key.quoted || i + 1 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
            return error_at(key, "expected name=value");
        if (i + 2 >= l.size() || (!l[i + 2].is_word() && l[i + 2].kind != Token::Kind::Expression))
            return error_at(key, "missing value after '='");
        // The name is lower-cased before the duplicate check, so R=1 r=2 counts as given twice.
        // The key token is kept beside it with the spelling and position from the deck.
        Assignment a{lower_case(key.text), key, ExpressionSource::of(l[i + 2])};
        if (!seen.insert(a.name).second)
            return error_at(key, "parameter given twice");
        out.push_back(std::move(a));
        i += 3;
    }
    return out;
}

// Looks among the words about to be taken as names for one that ends in a colon, such as param:,
// which would otherwise pass as a pin. A lone colon does not count.
const Token *misspelled_params(const Line &l, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < l.size(); ++i)
        if (l[i].is_word() && !l[i].quoted && l[i].text.size() > 1 && l[i].text.back() == ':')
            return &l[i];
    return nullptr;
}

// Skips plain words and stops at params:, at a word followed by an equals sign, or at a token that
// is no word. For .subckt amp in out gain=2, starting from 2, it returns 4, the index of gain.
// With no assignments it returns the line's size.
size_t assignments_start(const Line &l, size_t from)
{
    size_t i = from;
    while (i < l.size() && l[i].is_word() && !l[i].is_word("params:") &&
           !(i + 1 < l.size() && l[i + 1].kind == Token::Kind::Equals))
        ++i;
    return i;
}

namespace {

// Serves for one run() only, since the result is moved out of it at the end.
class Structurer {
public:
    Expected<DeckStructure> run(const std::vector<Line> &lines)
    {
        deck_.top = std::make_unique<Body>();
        deck_.top->statements.reserve(lines.size());
        open_.push_back({nullptr, deck_.top.get()});
        for (const Line &l : lines) {
            Status s = take(l);
            if (!s)
                return s.error();
        }
        // The top level entry always stays on the stack, so more than one entry means an unclosed
        // definition. The innermost one is reported.
        if (open_.size() > 1)
            return error_at(open_.back().def->name, "missing .ends for this subcircuit");
        return std::move(deck_);
    }

private:
    struct Open {
        SubcircuitDef *def; // null at top level
        Body *body;
    };
    DeckStructure deck_;
    // These pointers refer to bodies owned by deck_. Each body sits in its own heap object, so
    // they stay valid while maps and vectors grow.
    std::vector<Open> open_;

    Body &body() { return *open_.back().body; }
    bool at_top() const { return open_.size() == 1; }

    // The order of the tests sets what is allowed where: elements, .subckt, .ends, .param and
    // .func are handled in any body, while .global and the commands left over are refused inside a
    // definition.
    Status take(const Line &l)
    {
        const Token &head = l[0];
        // Past this check the text is not empty, so reading its first character below is valid.
        if (!head.is_word() || head.quoted || head.text.empty())
            return error_at(head, "expected an element or a command");
        const std::string &cmd = head.text;
        if (cmd[0] != '.') {
            if (lower_char(cmd[0]) != 'x' && !at_top()) // top-level names stay as written
                body().element_names.insert(lower_case(cmd));
            body().statements.push_back(&l);
            return ok_status();
        }
        if (same_name(cmd, ".subckt"))
            return open_definition(l);
        if (same_name(cmd, ".ends"))
            return close_definition(l);
        if (same_name(cmd, ".param")) {
            Expected<std::vector<Assignment>> a = parse_assignments(l);
            if (!a)
                return a.error();
            for (Assignment &x : *a)
                body().params.push_back(std::move(x));
            return ok_status();
        }
        if (same_name(cmd, ".func")) {
            Expected<UserFunction> f = parse_function(l);
            if (!f)
                return f.error();
            body().functions.push_back(std::move(*f));
            return ok_status();
        }
        if (same_name(cmd, ".global"))
            return global(l);
        if (!at_top())
            return not_here(head);
        body().statements.push_back(&l);
        return ok_status();
    }

    Status open_definition(const Line &l)
    {
        if (l.size() < 2 || !l[1].is_word() || l[1].text.empty())
            return error_at(l[0], "expected .subckt name pin... [params: name=value ...]");
        // Definitions are freed recursively.
        constexpr size_t kMaxNesting = 1000;
        // The stack also holds the top level, so 1000 definitions can be open at once and the next
        // is refused.
        if (open_.size() > kMaxNesting)
            return error_at(l[0], "subcircuit definitions nest deeper than " + std::to_string(kMaxNesting) + " levels");
        auto def = std::make_unique<SubcircuitDef>();
        def->name = l[1];
        const size_t params_at = assignments_start(l, 2);
        if (const Token *typo = misspelled_params(l, 2, params_at))
            return error_at(*typo, "unknown keyword (did you mean params:)");
        std::set<std::string> seen;
        for (size_t i = 2; i < params_at; ++i) {
            Expected<std::string> pin = node_field(l[i]);
            if (!pin)
                return pin.error();
            if (*pin == "0")
                return error_at(l[i], "ground cannot be a subcircuit pin");
            if (!seen.insert(*pin).second)
                return error_at(l[i], "pin given twice");
            def->pins.push_back(*pin);
        }
        // The pin scan can stop at a token that is no word. It is reported here, where the message
        // can mention pins, before value_assignments would ask for name=value.
        if (params_at < l.size() && !l[params_at].is_word())
            return error_at(l[params_at], "expected a pin name or name=value");
        Expected<std::vector<Assignment>> defaults = value_assignments(l, params_at);
        if (!defaults)
            return defaults.error();
        def->defaults = std::move(*defaults);
        const std::string key = lower_case(l[1].text);
        // Looks at the enclosing body only, so a nested definition may reuse a name from further
        // out and hides it there.
        if (body().subcircuits.count(key))
            return error_at(l[1], "subcircuit defined twice");
        def->body.outer = &body();
        // The plain pointer is taken before ownership moves into the map; the object itself stays
        // where it is, so the stack can go on using it.
        SubcircuitDef *raw = def.get();
        body().subcircuits[key] = std::move(def);
        open_.push_back({raw, &raw->body});
        return ok_status();
    }

    Status close_definition(const Line &l)
    {
        // Must come first, because the definition pointer used below is null at the top level.
        if (at_top())
            return error_at(l[0], ".ends without .subckt");
        const SubcircuitDef &def = *open_.back().def;
        // The name after .ends is optional. When given, it must match the innermost open
        // definition, ignoring case, which catches a missing .ends further in.
        if (l.size() > 1 && lower_case(l[1].text) != lower_case(def.name.text))
            return error_at(l[1], ".ends names another subcircuit than the open one, " + def.name.text);
        if (l.size() > 2)
            return unexpected_field(l, 2);
        open_.pop_back();
        return ok_status();
    }

    // A command inside a definition: often one whose .ends is missing, in
    // another file.
    Error not_here(const Token &head) const
    {
        const Token &open = open_.back().def->name;
        return error_at(head, "command not allowed inside .subckt " + open.text + " (opened at " + open.file.str() +
                                  ":" + std::to_string(open.line) +
                                  "; write commands at the top level, or is its .ends missing?)");
    }

    Status global(const Line &l)
    {
        if (!at_top())
            return not_here(l[0]);
        if (l.size() < 2)
            return error_at(l[0], "too few fields; expected .global node...");
        // Names pass through node_field as pins do, and a name listed more than once is simply
        // held once.
        for (size_t i = 1; i < l.size(); ++i) {
            Expected<std::string> node = node_field(l[i]);
            if (!node)
                return node.error();
            deck_.globals.insert(*node);
        }
        return ok_status();
    }
};

} // namespace

Expected<DeckStructure> structure_deck(const std::vector<Line> &lines) { return Structurer().run(lines); }

} // namespace ams
