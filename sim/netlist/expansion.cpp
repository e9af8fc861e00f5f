/*
 * Flattens a deck with nested subcircuits into the builder's single list of elements. The Expander
 * first settles the top-level parameters, then walks the statements in order, takes the values of
 * their expressions and passes them to the behavioural, command or element readers. An X line
 * opens an inner parameter scope and an inner name map and walks the definition's body the same
 * way, so nesting in the deck becomes recursion here. The stack of active definitions and the set
 * of instance paths are shared by all levels, and stop recursion, duplicates and runaway growth.
 */
#include "netlist/expansion.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/prefetch.h"
#include "netlist/behavioural_lines.h"
#include "netlist/command_lines.h"
#include "netlist/element_lines.h"
#include "netlist/fields.h"
#include "netlist/measure_lines.h"
#include "netlist/name_map.h"

namespace ams {

namespace {

// Serves one expansion: the instance paths and reported names gathered in a run are not cleared.
// The deck, evaluator and builder are held by reference and must outlive it.
class Expander {
    // At statement k the name slot of line k+4 and the tokens of line k+8 are requested. Reading
    // the name at k+4 touches tokens that were requested four statements earlier.
    static constexpr size_t kLookAhead = 4;

public:
    Expander(const DeckStructure &deck, const ExpressionEvaluator &evaluator, NetlistBuilder &out)
        : deck_(deck), evaluator_(evaluator), out_(out)
    {
    }

    Status run(const std::map<std::string, double> &overrides)
    {
        ParameterScope top(evaluator_, nullptr);
        for (const UserFunction &f : deck_.top->functions)
            top.define_function(f);
        for (const Assignment &a : deck_.top->params)
            top.define(a.name, a.value);
        // Given values are set after the deck's own definitions and before evaluation, the same
        // order instantiate uses for instance values.
        for (const auto &[name, value] : overrides)
            top.set(name, value);
        Status s = top.evaluate_all();
        if (!s)
            return s;
        NameMap names(&deck_.globals);
        overrides_ = &overrides;
        if (Status s = expand(*deck_.top, top, names); !s)
            return s;
        // Asked after the whole expansion, because statements and instances read parameters while
        // they are expanded; an earlier test would report names that are used further down.
        for (const auto &[name, value] : overrides)
            if (!top.used(name))
                out_.netlist().unused_given.push_back(name);
        return ok_status();
    }

private:
    const DeckStructure &deck_;
    const ExpressionEvaluator &evaluator_;
    NetlistBuilder &out_;
    std::vector<const SubcircuitDef *> active_; // definitions being expanded, outermost first
    // Flat paths of all instances so far; its size also serves as the instance count.
    std::set<std::string> instance_paths_;
    const std::map<std::string, double> *overrides_ = nullptr;
    std::set<std::string> hidden_; // given names already reported hidden

    Status expand(const Body &body, ParameterScope &scope, const NameMap &names)
    {
        // Reused from line to line, but local to the call: `l` may refer to it while an X line
        // recurses, and a buffer shared between levels would be overwritten by the inner body.
        Line evaluated;
        const std::vector<const Line *> &statements = body.statements;
        for (size_t k = 0; k < statements.size(); ++k) {
            const Line *statement = statements[k];
            // A top-level element's name is as written: its slot in the
            // name index is fetched a few lines ahead, and that line's
            // tokens before it (a large deck's misses the cache).
            if (names.top_level()) {
                if (k + 2 * kLookAhead < statements.size())
                    prefetch_line(statements[k + 2 * kLookAhead]->data());
                if (k + kLookAhead < statements.size() && !statements[k + kLookAhead]->empty())
                    out_.prefetch_element_name((*statements[k + kLookAhead])[0].text);
            }
            // Behavioural lines come lexed raw; their expressions are read
            // with the scope's parameters, not evaluated as numbers.
            if (statement->size() > 1 && (*statement)[1].kind == Token::Kind::Raw) {
                if (Status s = read_behavioural(*statement, scope, names, out_); !s)
                    return s;
                continue;
            }
            // Only a line with expressions is copied to take their values.
            const bool has_expressions = std::any_of(statement->begin(), statement->end(),
                                                     [](const Token &t) { return t.kind == Token::Kind::Expression; });
            // Decided on the untouched statement, because the test looks for an Expression token
            // and the next step turns that token into Raw.
            const bool measured_param = has_expressions && is_measured_param(*statement);
            if (has_expressions) {
                evaluated = *statement;
                if (measured_param) // its names are measurements: evaluated after the analysis
                    evaluated[measured_param_value(evaluated)].kind = Token::Kind::Raw;
                if (is_measure(evaluated) || is_output_list(evaluated)) // par('...') names signals
                    for (size_t k = 0; k < evaluated.size(); ++k)
                        if (is_par(evaluated, k))
                            evaluated[k + 2].kind = Token::Kind::Raw;
                if (Status s = scope.evaluate_tokens(evaluated); !s)
                    return s;
            }
            const Line &l = has_expressions ? evaluated : *statement;
            if (is_output_list(l) && has_par(l)) // par() of a .print may name the deck's parameters
                out_.set_print_parameters(scope.known_values());
            // The first character selects the reader: '.' for commands, x for instances, the rest
            // to read_element, which rejects letters it does not know.
            const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(l[0].text[0])));
            const Status s = kind == '.'   ? read_command(l, out_)
                             : kind == 'x' ? instantiate(l, body, scope, names)
                                           : read_element(l, names, out_);
            if (!s)
                return s;
            // The measurement this line has just added is the last in the list. It is given the
            // scope's values here because its expression is evaluated later, when this scope is
            // gone.
            if (measured_param && !out_.netlist().measurements.empty())
                out_.netlist().measurements.back().parameters = scope.known_values();
        }
        return ok_status();
    }

    // .meas ANALYSIS NAME PARAM='expression'
    static size_t measured_param_value(const Line &l)
    {
        // Gives the index of the expression token, or 0 for none, which is free to mean that
        // because token 0 is the command word. In `.meas tran g param='a/b'` the tokens are .meas,
        // tran, g, param, '=' and the expression, so the result is 5.
        return l.size() >= 6 && l[3].is_word("param") && l[4].kind == Token::Kind::Equals &&
                       l[5].kind == Token::Kind::Expression
                   ? 5
                   : 0;
    }
    static bool is_measure(const Line &l) { return l[0].is_word(".meas") || l[0].is_word(".measure"); }
    static bool is_output_list(const Line &l) { return l[0].is_word(".print") || l[0].is_word(".save"); }
    static bool has_par(const Line &l)
    {
        for (size_t k = 0; k < l.size(); ++k)
            if (is_par(l, k))
                return true;
        return false;
    }
    static bool is_measured_param(const Line &l) { return is_measure(l) && measured_param_value(l) > 0; }

    // X<name> node... subckt [params:] [name=value ...]
    Status instantiate(const Line &l, const Body &body, ParameterScope &scope, const NameMap &names)
    {
        // Everything is counted back from the start of the assignments. In `X1 a b amp w=2` that
        // is 4, so the subcircuit name is l[3] and 4 - 2 = 2 nodes are connected, l[1] and l[2].
        const size_t params_at = assignments_start(l, 1);
        if (params_at < l.size() && !l[params_at].is_word())
            return error_at(l[params_at], "expected a node, the subcircuit name or name=value");
        if (params_at < 2)
            return error_at(l[0], "too few fields; expected X<name> node... subcircuit [name=value ...]");
        if (const Token *typo = misspelled_params(l, 1, params_at))
            return error_at(*typo, "unknown keyword (did you mean params:)");
        const Token &sub = l[params_at - 1];
        const SubcircuitDef *def = body.find(lower_case(sub.text));
        if (!def)
            return error_at(sub, "unknown subcircuit");
        // Compares definitions, not names, along the current chain, so A containing B containing A
        // is caught. Two neighbouring instances of one definition are fine, since the first is
        // popped before the second starts.
        if (std::find(active_.begin(), active_.end(), def) != active_.end())
            return error_at(sub, "recursive subcircuit: it would contain itself");
        // Each level recurses.
        constexpr size_t kMaxDepth = 1000;
        if (active_.size() >= kMaxDepth)
            return error_at(sub, "subcircuit instances nest deeper than " + std::to_string(kMaxDepth) + " levels");
        const size_t connected = params_at - 2;
        if (connected != def->pins.size())
            return error_at(l[0], "subcircuit " + def->name.text + " has " + std::to_string(def->pins.size()) +
                                      " pins, the instance connects " + std::to_string(connected));
        // Maps the definition's pin names to outer nodes. The nodes are resolved with the outer
        // map, because the X line is written in the names of the enclosing body.
        std::map<std::string, std::string> pins;
        for (size_t k = 0; k < connected; ++k) {
            Expected<std::string> node = names.node(l[1 + k]);
            if (!node)
                return node.error();
            pins[def->pins[k]] = *node;
        }
        Expected<std::vector<Assignment>> overrides = value_assignments(l, params_at);
        if (!overrides)
            return overrides.error();

        ParameterScope inner(evaluator_, &scope);
        for (const UserFunction &f : def->body.functions)
            inner.define_function(f);
        for (const Assignment &a : def->defaults) {
            inner.define(a.name, a.value);
            // `overrides` holds this instance's values, `overrides_` the ones given for the whole
            // run. With w=2 given and a default w=1 that the X line does not set, the inner w
            // hides the given one and is noted. The insert comes last in the condition, so a name
            // is marked as reported only when it really is, and just once.
            const bool given_here = std::any_of(overrides->begin(), overrides->end(),
                                                [&](const Assignment &o) { return o.name == a.name; });
            if (overrides_ && overrides_->count(a.name) && !given_here && hidden_.insert(a.name).second)
                out_.netlist().hidden_given.push_back({a.name, a.name_token.where()});
        }
        for (const Assignment &a : def->body.params)
            inner.define(a.name, a.value);
        for (const Assignment &a : *overrides) {
            // Only names from the definition's defaults may be set; a .param inside its body is
            // not open to the instance.
            const bool declared = std::any_of(def->defaults.begin(), def->defaults.end(),
                                              [&](const Assignment &d) { return d.name == a.name; });
            if (!declared)
                return error_at(a.name_token, "subcircuit " + def->name.text + " has no parameter of that name");
            // Instance values are computed where the instance is written.
            Expected<double> v = scope.evaluate(a.value);
            if (!v)
                return v.error();
            // Having been computed in the outer scope, `w=w` passes the outer w inward instead of
            // referring to itself.
            inner.set(a.name, *v);
        }
        Status s = inner.evaluate_all();
        if (!s)
            return s;
        NameMap inner_names(names, l[0].text, std::move(pins), &def->body.element_names);
        if (!instance_paths_.insert(inner_names.path()).second)
            return error_at(l[0], "duplicate element name");
        // Counted apart from the elements, because instances of subcircuits without elements would
        // multiply level by level and never reach an element limit.
        if (instance_paths_.size() > NetlistBuilder::kMaxElements)
            return error_at(l[0], "the deck expands to more than " + std::to_string(NetlistBuilder::kMaxElements) +
                                      " subcircuit instances");
        active_.push_back(def);
        // An index rather than a pointer or iterator, since the vector may reallocate while the
        // body is expanded.
        const size_t first = out_.netlist().elements.size();
        s = expand(def->body, inner, inner_names);
        // Popped on failure too, before the result is looked at: an empty stack is how the code
        // below recognises the outermost instance.
        active_.pop_back();
        // A line in a library file alone does not say which instance of the
        // deck failed: the outermost, the deck's, is named.
        if (!s && active_.empty() && l[0].file.str() != s.error().message.substr(0, l[0].file.str().size()))
            return Error{s.error().message + " (in the instance at " + l[0].file.str() + ":" +
                         std::to_string(l[0].line) + ")"};
        // The outermost instance, written last, is the one in the deck.
        std::vector<Element> &elements = out_.netlist().elements;
        for (size_t k = first; k < elements.size(); ++k)
            elements[k].instance_where = l[0].where();
        return s;
    }
};

} // namespace

// Builds a fresh Expander for each call, so paths and reported names do not carry over from one
// expansion to the next.
Status expand_deck(const DeckStructure &deck, const ExpressionEvaluator &evaluator,
                   const std::map<std::string, double> &overrides, NetlistBuilder &out)
{
    return Expander(deck, evaluator, out).run(overrides);
}

} // namespace ams
