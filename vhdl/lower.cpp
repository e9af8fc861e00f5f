/*
 * Turns a model's simultaneous statements into one explicit definition for each through and free
 * quantity. Statements become slots, which know the quantities they could define and how to solve
 * for each. Slots are matched to unknowns, solved, and sorted so that a definition comes after
 * those it uses. The 'dot terms are then split off into charges, a step that relies on that
 * sorting. The first failure ends the work and is returned as a diagnostic.
 */
#include "lower.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "expression_lowering.h"
#include "symbolic/calculus.h"

namespace vhdl {

// An empty expression marks a quantity without a charge, which is different from a constant zero.
bool ExplicitModel::has_charges() const
{
    for (const sym::Expr &q : charge)
        if (!q.empty())
            return true;
    return false;
}

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// A statement, or an if statement's statements at one position, waiting
// for the quantity it will define.
struct Slot {
    Location at;
    std::vector<int> candidates; // quantities it is linear in, in order of preference
    std::vector<int> mentioned;  // unknowns it mentions at all
    // Gives the expression for one of the candidates; call it with no other quantity.
    std::function<sym::Expr(int)> solve;
};

// Meant for a single run, since run appends its results to out_.
class Lowering {
public:
    // out_ must be declared before exprs_, which is built from its variables. The last argument is
    // the first variable index that variables() leaves unused: with 2 generics and 3 quantities
    // the indices 0 to 4 are taken and 5 is passed.
    explicit Lowering(const Model &m)
        : m_(m), out_(variables(m)),
          exprs_(m, out_.generic_vars, out_.quantity_vars, m.generics.size() + m.quantities.size())
    {
        out_.charge.resize(m.quantities.size());
        for (size_t q = 0; q < m.quantities.size(); ++q)
            if (is_unknown(static_cast<int>(q)))
                unknowns_.push_back(static_cast<int>(q));
    }

    Result<ExplicitModel> run()
    {
        std::vector<Slot> slots;
        if (auto r = statement_slots(m_.statements, slots); !r)
            return r.error();
        // With equal counts, a match for each slot also leaves each unknown with an owner, which
        // the indexing by owner[q] below depends on.
        if (slots.size() != unknowns_.size()) {
            int through = 0, free = 0;
            for (int q : unknowns_)
                (m_.quantities[q].role == ModelQuantity::Role::Through ? through : free)++;
            const size_t n = slots.size();
            std::string what = std::to_string(through) + " through and " + std::to_string(free) + " free quantit" +
                               (through + free == 1 ? "y" : "ies") + ", " + std::to_string(n) +
                               " simultaneous statement" + (n == 1 ? "" : "s");
            return Diagnostic{m_.at, "the numbers of unknowns and statements differ: " + what};
        }
        // Match slots to unknowns (augmenting paths; preferred candidates first).
        std::vector<int> owner(m_.quantities.size(), -1);
        for (size_t s = 0; s < slots.size(); ++s) {
            // Cleared for each slot, as it marks only the quantities tried in the current search.
            std::vector<bool> seen(m_.quantities.size(), false);
            if (!augment(slots, static_cast<int>(s), owner, seen)) {
                std::string names;
                for (int q : slots[s].candidates)
                    names += (names.empty() ? "" : ", ") + quoted(m_.quantities[q].name);
                return Diagnostic{slots[s].at, "no quantity left for this statement to define: " + names +
                                                   (slots[s].candidates.size() == 1 ? " is" : " are") +
                                                   " defined by other statements"};
            }
        }
        std::vector<Definition> defs;
        for (int q : unknowns_) {
            // Solving waits until the matching is final, since a later slot can push an earlier
            // one to another quantity.
            const int s = owner[q];
            defs.push_back({q, slots[s].solve(q), slots[s].at});
        }
        if (auto r = order(defs); !r)
            return r.error();
        if (auto r = split_charges(); !r)
            return r.error();
        return out_;
    }

private:
    const Model &m_;
    ExplicitModel out_;
    ExpressionLowering exprs_;
    std::vector<int> unknowns_;

    // Static because it runs while the members are still being built. Generics are numbered first
    // and quantities after them, and split_charges uses that boundary to recognise generics.
    static ExplicitModel variables(const Model &m)
    {
        ExplicitModel x;
        x.model = m;
        size_t index = 0;
        for (const ModelGeneric &g : m.generics)
            x.generic_vars.push_back(sym::variable(index++, g.name));
        for (const ModelQuantity &q : m.quantities)
            x.quantity_vars.push_back(sym::variable(index++, q.name));
        return x;
    }

    // The charge of each through quantity, from the factors of the 'dots in
    // it (through the free quantities it uses); then every 'dot is set to
    // zero in the definitions.
    Result<bool> split_charges()
    {
        // Without a 'dot there is nothing to split, and the definitions stay as they are.
        if (exprs_.dots().empty())
            return true;
        std::map<int, std::vector<sym::Expr>> factor; // quantity -> per dot
        for (const Definition &d : out_.definitions) {
            std::vector<sym::Expr> &f = factor[d.quantity];
            for (const DotTerm &dot : exprs_.dots()) {
                // The factor of this 'dot is its direct derivative plus what arrives through
                // earlier definitions. If f == 2 * d and i == 3 * f, where d stands for the 'dot,
                // the factor in i is 0 + 3 * 2 = 6.
                sym::Expr total = sym::differentiate(d.value, dot.var);
                for (const Definition &e : out_.definitions) {
                    if (e.quantity == d.quantity)
                        break;
                    if (sym::depends_on(d.value, out_.quantity_vars[e.quantity]))
                        total = sym::add(total, sym::mul(sym::differentiate(d.value, out_.quantity_vars[e.quantity]),
                                                         factor[e.quantity][f.size()]));
                }
                f.push_back(total);
            }
            // Free quantities have no charge of their own; their factors are kept for the
            // definitions that use them.
            if (m_.quantities[d.quantity].role != ModelQuantity::Role::Through)
                continue;
            sym::Expr charge = sym::constant(0.0);
            for (size_t j = 0; j < exprs_.dots().size(); ++j) {
                if (f[j].is_constant(0.0))
                    continue;
                // Variables numbered from the generic count on are not generics. A factor
                // containing one could vary during the run, and factor times charge would then no
                // longer have the intended derivative.
                for (const sym::Expr &v : sym::variables_of(f[j]))
                    if (v.variable_index() >= m_.generics.size())
                        return Diagnostic{d.at, "a 'dot may only be multiplied by generics and constants; "
                                                "write the whole charge inside it, as (c * v)'dot"};
                charge = sym::add(charge, sym::mul(f[j], exprs_.dots()[j].charge));
            }
            // A zero sum is left empty, so that has_charges does not report it.
            if (!charge.is_constant(0.0))
                out_.charge[d.quantity] = charge;
        }
        // Done after all factors are read, as it removes the variables they come from. For i ==
        // v/r + (c*v)'dot the charge is c*v and the definition keeps v/r.
        const sym::Expr zero = sym::constant(0.0);
        for (Definition &d : out_.definitions)
            for (const DotTerm &dot : exprs_.dots())
                d.value = substitute(d.value, dot.var, zero);
        return true;
    }

    // Across and input quantities are given from outside, so no statement is asked to define them.
    bool is_unknown(int q) const
    {
        const ModelQuantity::Role r = m_.quantities[q].role;
        return r == ModelQuantity::Role::Through || r == ModelQuantity::Role::Free;
    }

    // Finds a quantity for slot s, moving earlier owners to other candidates where needed. If slot
    // 0 holds a but could also take b, and slot 1 can take only a, slot 0 moves to b and slot 1
    // gets a. Owners change only along a chain that succeeds, so a failed search leaves the
    // matching as it was.
    bool augment(const std::vector<Slot> &slots, int s, std::vector<int> &owner, std::vector<bool> &seen)
    {
        for (int q : slots[s].candidates) {
            if (seen[q])
                continue;
            // Marked before the recursion, or two slots could ask each other for the same quantity
            // without end.
            seen[q] = true;
            if (owner[q] < 0 || augment(slots, owner[q], owner, seen)) {
                owner[q] = s;
                return true;
            }
        }
        return false;
    }

    // Depth-first search that appends a definition after everything it uses, as later steps and
    // the Jacobian expect.
    Result<bool> order(std::vector<Definition> &defs)
    {
        std::vector<int> state(m_.quantities.size(), 0); // 0 new, 1 on the path, 2 done
        std::vector<int> def_of(m_.quantities.size(), -1);
        for (size_t i = 0; i < defs.size(); ++i)
            def_of[defs[i].quantity] = static_cast<int>(i);
        std::vector<int> path;
        std::function<Result<bool>(int)> visit = [&](int q) -> Result<bool> {
            if (state[q] == 2)
                return true;
            // Meeting a quantity that is still on the path closes a cycle. The message starts at
            // its first place on the path, leaving out what merely led there: path x, a, b
            // returning to a gives 'a' uses 'b' uses 'a'.
            if (state[q] == 1) {
                std::string chain;
                bool in = false;
                for (int p : path) {
                    in = in || p == q;
                    if (in)
                        chain += quoted(m_.quantities[p].name) + " uses ";
                }
                chain += quoted(m_.quantities[q].name);
                return Diagnostic{defs[def_of[q]].at, "circular definition: " + chain};
            }
            state[q] = 1;
            path.push_back(q);
            for (int u : unknowns_)
                if (u != q && sym::depends_on(defs[def_of[q]].value, out_.quantity_vars[u]))
                    if (auto r = visit(u); !r)
                        return r;
            path.pop_back();
            state[q] = 2;
            // Appended on the way back from the recursion, when the definitions it uses are
            // already in the list.
            out_.definitions.push_back(defs[def_of[q]]);
            return true;
        };
        for (const Definition &d : defs)
            if (auto r = visit(d.quantity); !r)
                return r;
        return true;
    }

    // Adds slots in source order, with those of an if statement at the place where it stands.
    // if_slots pairs branches by this order.
    Result<bool> statement_slots(const StatementList &list, std::vector<Slot> &slots)
    {
        for (const Statement &s : list) {
            if (s.kind == Statement::Kind::Null)
                continue;
            if (s.kind == Statement::Kind::Simple) {
                Result<Slot> slot = simple(s);
                if (!slot)
                    return slot.error();
                slots.push_back(std::move(slot.value()));
                continue;
            }
            if (auto r = if_slots(s, slots); !r)
                return r;
        }
        return true;
    }

    Result<Slot> simple(const Statement &s)
    {
        Result<Typed> l = exprs_.lower(*s.lhs);
        if (!l)
            return l.error();
        Result<Typed> r = exprs_.lower(*s.rhs);
        if (!r)
            return r.error();
        const sym::Expr lhs = l->e, rhs = r->e;
        Slot slot;
        slot.at = s.at;
        std::vector<int> lone, others;
        for (int q : unknowns_) {
            const sym::Expr &x = out_.quantity_vars[q];
            if (!sym::depends_on(lhs, x) && !sym::depends_on(rhs, x))
                continue;
            slot.mentioned.push_back(q);
            // The statement is linear in x when the derivative of left minus right is nonzero and
            // free of x. In v == i * r this is -r for i, so i qualifies; in v == i * i it still
            // contains i, so i does not.
            const sym::Expr a = sym::sub(sym::differentiate(lhs, x), sym::differentiate(rhs, x));
            if (a.is_constant(0.0) || sym::depends_on(a, x))
                continue;
            // A side that is the quantity alone says which one the statement is for.
            ((lhs == x || rhs == x) ? lone : others).push_back(q);
        }
        // Order matters, as augment tries candidates from the front. For i == g * f with both
        // unknown, i comes first and f stays available if i is needed elsewhere.
        slot.candidates = lone;
        slot.candidates.insert(slot.candidates.end(), others.begin(), others.end());
        if (slot.candidates.empty()) {
            if (slot.mentioned.empty())
                return Diagnostic{s.at, "this statement mentions no through or free quantity to define"};
            std::string names;
            for (int q : slot.mentioned)
                names += (names.empty() ? "" : ", ") + quoted(m_.quantities[q].name);
            return Diagnostic{s.at, "cannot solve this statement: it is linear in none of " + names};
        }
        // Copied because the function stored in the slot is called after this method has returned.
        const std::vector<sym::Expr> vars = out_.quantity_vars;
        slot.solve = [lhs, rhs, vars](int q) {
            const sym::Expr &x = vars[q];
            if (lhs == x)
                return rhs;
            if (rhs == x)
                return lhs;
            // Linear in x: lhs0 + a_l x == rhs0 + a_r x, divided by the
            // coefficient of the side x is on (v == i*r gives v/r).
            const sym::Expr zero = sym::constant(0.0);
            const bool left = sym::depends_on(lhs, x), right = sym::depends_on(rhs, x);
            if (left && !right)
                return sym::div(sym::sub(rhs, substitute(lhs, x, zero)), sym::differentiate(lhs, x));
            if (right && !left)
                return sym::div(sym::sub(lhs, substitute(rhs, x, zero)), sym::differentiate(rhs, x));
            // With x on both sides the coefficients are combined: 3*x + 1 == x + 5 gives a = 3 - 1
            // = 2 and x = (5 - 1) / 2 = 2.
            const sym::Expr a = sym::sub(sym::differentiate(lhs, x), sym::differentiate(rhs, x));
            return sym::div(sym::sub(substitute(rhs, x, zero), substitute(lhs, x, zero)), a);
        };
        return slot;
    }

    // Merges the branches by position: the statements at place j of all branches become one slot,
    // whose value is chosen by the conditions. Corresponding statements must therefore stand at
    // the same place in each branch.
    Result<bool> if_slots(const Statement &s, std::vector<Slot> &slots)
    {
        std::vector<sym::Expr> conditions;
        std::vector<std::vector<Slot>> branches;
        bool has_else = false;
        for (const UseBranch &b : s.branches) {
            if (b.condition) {
                Result<Typed> c = exprs_.lower(*b.condition);
                if (!c)
                    return c.error();
                conditions.push_back(c->e);
            } else
                has_else = true;
            std::vector<Slot> body;
            if (auto r = statement_slots(b.body, body); !r)
                return r;
            if (!branches.empty() && body.size() != branches[0].size())
                return Diagnostic{b.at, "each branch of an if statement needs the same number of statements (" +
                                            std::to_string(branches[0].size()) + " in the first, " +
                                            std::to_string(body.size()) + " here)"};
            branches.push_back(std::move(body));
        }
        const size_t k = branches[0].size();
        // Branches holding only null statements define nothing, so they need no else branch
        // either.
        if (k == 0)
            return true;
        // Without an else branch the quantities would have no value when all the conditions are
        // false.
        if (!has_else)
            return Diagnostic{s.at, "an if statement that defines quantities needs an else branch"};
        for (size_t j = 0; j < k; ++j) {
            Slot slot;
            slot.at = branches[0][j].at;
            // Keeps the quantities that all branches can define, in the first branch's order of
            // preference: {a, b} and {b} leave {b}.
            for (int q : branches[0][j].candidates) {
                bool everywhere = true;
                for (const std::vector<Slot> &b : branches) {
                    const std::vector<int> &c = b[j].candidates;
                    everywhere = everywhere && std::find(c.begin(), c.end(), q) != c.end();
                }
                if (everywhere)
                    slot.candidates.push_back(q);
            }
            if (slot.candidates.empty())
                return Diagnostic{slot.at, "the statements at this place in the branches of the if statement "
                                           "define no common quantity"};
            std::vector<std::function<sym::Expr(int)>> solves;
            for (const std::vector<Slot> &b : branches)
                solves.push_back(b[j].solve);
            slot.solve = [conditions, solves](int q) {
                // Builds the choice from the inside out, starting with the else branch. Conditions
                // c0 and c1 give: if c0 then s0, else if c1 then s1, else s2. This needs the else
                // branch to be last, so that conditions and solves share their indices.
                sym::Expr value = solves.back()(q);
                for (size_t i = conditions.size(); i-- > 0;)
                    value = sym::if_then_else(conditions[i], solves[i](q), value);
                return value;
            };
            slots.push_back(std::move(slot));
        }
        return true;
    }
};

} // namespace

// Returns either a complete model or the first diagnostic, with no partial result.
Result<ExplicitModel> lower_model(const Model &model)
{
    Lowering l(model);
    return l.run();
}

} // namespace vhdl
