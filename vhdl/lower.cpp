#include "lower.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace vhdl {

bool ExplicitModel::has_charges() const
{
    for (const sym::Expr &q : charge)
        if (!q.empty())
            return true;
    return false;
}

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

struct Typed {
    sym::Expr e;
    Type type = Type::Real;
};

// e with the variable v replaced by r, rebuilt through the engine's
// simplifying constructors.
sym::Expr substitute(const sym::Expr &e, const sym::Expr &v, const sym::Expr &r,
                     std::unordered_map<sym::Expr, sym::Expr, sym::ExprHash> &memo)
{
    if (e == v)
        return r;
    if (e.operand_count() == 0 || !sym::depends_on(e, v))
        return e;
    auto it = memo.find(e);
    if (it != memo.end())
        return it->second;
    std::vector<sym::Expr> ops;
    for (size_t i = 0; i < e.operand_count(); ++i)
        ops.push_back(substitute(e.operand(i), v, r, memo));
    sym::Expr out;
    if (e.kind() == sym::Kind::Table || e.kind() == sym::Kind::TableSlope)
        out = e; // models written here make no tables
    else if (ops.size() == 1)
        out = sym::apply(e.kind(), ops[0]);
    else if (ops.size() == 2)
        out = sym::apply(e.kind(), ops[0], ops[1]);
    else
        out = sym::apply(e.kind(), ops[0], ops[1], ops[2]);
    memo.emplace(e, out);
    return out;
}

sym::Expr substitute(const sym::Expr &e, const sym::Expr &v, const sym::Expr &r)
{
    std::unordered_map<sym::Expr, sym::Expr, sym::ExprHash> memo;
    return substitute(e, v, r, memo);
}

// A statement, or an if statement's statements at one position, waiting
// for the quantity it will define.
struct Slot {
    Location at;
    std::vector<int> candidates; // quantities it is linear in, in order of preference
    std::vector<int> mentioned;  // unknowns it mentions at all
    std::function<sym::Expr(int)> solve;
};

class Lowering {
public:
    explicit Lowering(const Model &m) : m_(m)
    {
        out_.model = m;
        size_t index = 0;
        for (const ModelGeneric &g : m.generics)
            out_.generic_vars.push_back(sym::variable(index++, g.name));
        for (const ModelQuantity &q : m.quantities)
            out_.quantity_vars.push_back(sym::variable(index++, q.name));
        next_index_ = index;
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
        if (slots.size() != unknowns_.size()) {
            int through = 0, free = 0;
            for (int q : unknowns_)
                (m_.quantities[q].role == ModelQuantity::Role::Through ? through : free)++;
            const size_t n = slots.size();
            std::string what = std::to_string(through) + " through and " + std::to_string(free) +
                               " free quantit" + (through + free == 1 ? "y" : "ies") + ", " + std::to_string(n) +
                               " simultaneous statement" + (n == 1 ? "" : "s");
            return Diagnostic{m_.at, "the numbers of unknowns and statements differ: " + what};
        }
        // Match slots to unknowns (augmenting paths; preferred candidates first).
        std::vector<int> owner(m_.quantities.size(), -1);
        for (size_t s = 0; s < slots.size(); ++s) {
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
    // (e)'dot stands for a variable of its own until the statements are
    // solved; then each through quantity's factor of it gives its charge.
    struct Dot {
        sym::Expr var;
        sym::Expr charge; // e
    };

    const Model &m_;
    ExplicitModel out_;
    std::vector<int> unknowns_;
    std::vector<Dot> dots_;
    size_t next_index_ = 0;

    // The charge of each through quantity, from the factors of the 'dots in
    // it (through the free quantities it uses); then every 'dot is set to
    // zero in the definitions.
    Result<bool> split_charges()
    {
        if (dots_.empty())
            return true;
        std::map<int, std::vector<sym::Expr>> factor; // quantity -> per dot
        for (const Definition &d : out_.definitions) {
            std::vector<sym::Expr> &f = factor[d.quantity];
            for (const Dot &dot : dots_) {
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
            if (m_.quantities[d.quantity].role != ModelQuantity::Role::Through)
                continue;
            sym::Expr charge = sym::constant(0.0);
            for (size_t j = 0; j < dots_.size(); ++j) {
                if (f[j].is_constant(0.0))
                    continue;
                for (const sym::Expr &v : sym::variables_of(f[j]))
                    if (v.variable_index() >= m_.generics.size())
                        return Diagnostic{d.at, "a 'dot may only be multiplied by generics and constants; "
                                                "write the whole charge inside it, as (c * v)'dot"};
                charge = sym::add(charge, sym::mul(f[j], dots_[j].charge));
            }
            if (!charge.is_constant(0.0))
                out_.charge[d.quantity] = charge;
        }
        const sym::Expr zero = sym::constant(0.0);
        for (Definition &d : out_.definitions)
            for (const Dot &dot : dots_)
                d.value = substitute(d.value, dot.var, zero);
        return true;
    }

    bool is_unknown(int q) const
    {
        const ModelQuantity::Role r = m_.quantities[q].role;
        return r == ModelQuantity::Role::Through || r == ModelQuantity::Role::Free;
    }

    bool augment(const std::vector<Slot> &slots, int s, std::vector<int> &owner, std::vector<bool> &seen)
    {
        for (int q : slots[s].candidates) {
            if (seen[q])
                continue;
            seen[q] = true;
            if (owner[q] < 0 || augment(slots, owner[q], owner, seen)) {
                owner[q] = s;
                return true;
            }
        }
        return false;
    }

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
            out_.definitions.push_back(defs[def_of[q]]);
            return true;
        };
        for (const Definition &d : defs)
            if (auto r = visit(d.quantity); !r)
                return r;
        return true;
    }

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
        Result<Typed> l = lower(*s.lhs);
        if (!l)
            return l.error();
        Result<Typed> r = lower(*s.rhs);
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
            const sym::Expr a = sym::sub(sym::differentiate(lhs, x), sym::differentiate(rhs, x));
            if (a.is_constant(0.0) || sym::depends_on(a, x))
                continue;
            // A side that is the quantity alone says which one the statement is for.
            ((lhs == x || rhs == x) ? lone : others).push_back(q);
        }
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
            const sym::Expr a = sym::sub(sym::differentiate(lhs, x), sym::differentiate(rhs, x));
            return sym::div(sym::sub(substitute(rhs, x, zero), substitute(lhs, x, zero)), a);
        };
        return slot;
    }

    Result<bool> if_slots(const Statement &s, std::vector<Slot> &slots)
    {
        std::vector<sym::Expr> conditions;
        std::vector<std::vector<Slot>> branches;
        bool has_else = false;
        for (const UseBranch &b : s.branches) {
            if (b.condition) {
                Result<Typed> c = lower(*b.condition);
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
        if (k == 0)
            return true;
        if (!has_else)
            return Diagnostic{s.at, "an if statement that defines quantities needs an else branch"};
        for (size_t j = 0; j < k; ++j) {
            Slot slot;
            slot.at = branches[0][j].at;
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
                sym::Expr value = solves.back()(q);
                for (size_t i = conditions.size(); i-- > 0;)
                    value = sym::if_then_else(conditions[i], solves[i](q), value);
                return value;
            };
            slots.push_back(std::move(slot));
        }
        return true;
    }

    // ---- expressions ----

    Result<Typed> lower(const SyntaxExpr &e)
    {
        using K = SyntaxExpr::Kind;
        switch (e.kind) {
        case K::Integer: return Typed{sym::constant(e.number), Type::Integer};
        case K::Real: return Typed{sym::constant(e.number), Type::Real};
        case K::Name: return name(e);
        case K::Unary: {
            Result<Typed> a = lower(*e.args[0]);
            if (!a)
                return a;
            if (e.text == "-")
                return Typed{sym::neg(a->e), a->type};
            if (e.text == "+")
                return a;
            if (e.text == "abs")
                return Typed{sym::apply(sym::Kind::Abs, a->e), a->type};
            return Typed{sym::apply(sym::Kind::Not, a->e), Type::Boolean};
        }
        case K::Binary: return binary(e);
        case K::Call: return call(e);
        case K::Attribute: {
            Result<Typed> a = lower(*e.args[0]);
            if (!a)
                return a;
            return dot(a->e, e.at);
        }
        }
        return Diagnostic{e.at, "unexpected expression"};
    }

    Result<Typed> dot(const sym::Expr &e, Location at)
    {
        bool varies = false;
        for (size_t q = 0; q < out_.quantity_vars.size(); ++q) {
            if (!sym::depends_on(e, out_.quantity_vars[q]))
                continue;
            const ModelQuantity::Role r = m_.quantities[q].role;
            if (r != ModelQuantity::Role::Across && r != ModelQuantity::Role::Input)
                return Diagnostic{at, "'dot of " + quoted(m_.quantities[q].name) +
                                          ", a quantity the model computes, is not supported; "
                                          "take 'dot of across and input quantities"};
            varies = true;
        }
        if (!varies) // generics and constants do not change in time
            return Typed{sym::constant(0.0), Type::Real};
        for (const Dot &d : dots_)
            if (d.charge == e)
                return Typed{d.var, Type::Real};
        dots_.push_back({sym::variable(next_index_++, sym::to_string(e) + "'dot"), e});
        return Typed{dots_.back().var, Type::Real};
    }

    Result<Typed> name(const SyntaxExpr &e)
    {
        const Symbol &s = m_.symbols.at(e.text);
        switch (s.kind) {
        case Symbol::Kind::Generic: return Typed{out_.generic_vars[s.index], m_.generics[s.index].type};
        case Symbol::Kind::Quantity: return Typed{out_.quantity_vars[s.index], Type::Real};
        case Symbol::Kind::Constant: {
            const ModelConstant &c = m_.constants[s.index];
            return lower(*c.value);
        }
        case Symbol::Kind::MathConstant: return Typed{sym::constant(s.value), Type::Real};
        case Symbol::Kind::BooleanLiteral: return Typed{sym::constant(s.value), Type::Boolean};
        case Symbol::Kind::Pin: break;
        }
        return Diagnostic{e.at, "terminal " + quoted(e.text) + " has no value"};
    }

    static constexpr double kMaxRepeatedPower = 16;

    Result<Typed> binary(const SyntaxExpr &e)
    {
        Result<Typed> l = lower(*e.args[0]);
        if (!l)
            return l;
        Result<Typed> r = lower(*e.args[1]);
        if (!r)
            return r;
        const sym::Expr a = l->e, b = r->e;
        const Type t = l->type;
        const bool integer = t == Type::Integer;
        const std::string &op = e.text;
        if (op == "+")
            return Typed{sym::add(a, b), t};
        if (op == "-")
            return Typed{sym::sub(a, b), t};
        if (op == "*")
            return Typed{sym::mul(a, b), t};
        if (op == "/")
            return Typed{integer ? sym::apply(sym::Kind::Trunc, sym::div(a, b)) : sym::div(a, b), t};
        if (op == "**") {
            // An integer exponent is repeated multiplication, left to right
            // (a negative one its reciprocal), as the language defines it.
            if (r->type == Type::Integer && b.is_constant() && std::fabs(b.value()) <= kMaxRepeatedPower) {
                const int n = static_cast<int>(std::fabs(b.value()));
                sym::Expr product = sym::constant(1.0);
                for (int k = 0; k < n; ++k)
                    product = k == 0 ? a : sym::mul(product, a);
                return Typed{b.value() < 0 ? sym::div(sym::constant(1.0), product) : product, t};
            }
            return Typed{sym::pow(a, b), t};
        }
        if (op == "mod" || op == "rem") {
            // a - b * q with q the quotient rounded down (mod) or toward zero (rem).
            const sym::Kind k = op == "mod" ? sym::Kind::Floor : sym::Kind::Trunc;
            return Typed{sym::sub(a, sym::mul(b, sym::apply(k, sym::div(a, b)))), t};
        }
        static const std::pair<const char *, sym::Kind> relations[] = {
            {"=", sym::Kind::Eq}, {"/=", sym::Kind::Ne}, {"<", sym::Kind::Lt}, {"<=", sym::Kind::Le},
            {">", sym::Kind::Gt}, {">=", sym::Kind::Ge}, {"and", sym::Kind::And}, {"or", sym::Kind::Or}};
        for (const auto &[name, kind] : relations)
            if (op == name)
                return Typed{sym::apply(kind, a, b), Type::Boolean};
        return Diagnostic{e.at, "operator " + quoted(op) + " is not supported"};
    }

    Result<Typed> call(const SyntaxExpr &e)
    {
        std::vector<sym::Expr> args;
        for (const SyntaxPtr &a : e.args) {
            Result<Typed> t = lower(*a);
            if (!t)
                return t;
            args.push_back(t->e);
        }
        if (e.text == "real")
            return Typed{args[0], Type::Real};
        if (e.text == "integer")
            return Typed{sym::apply(sym::Kind::Round, args[0]), Type::Integer};
        if (e.text == "log" && args.size() == 2)
            return Typed{sym::div(sym::apply(sym::Kind::Log, args[0]), sym::apply(sym::Kind::Log, args[1])),
                         Type::Real};
        if (e.text == "arctan" && args.size() == 2)
            return Typed{sym::apply(sym::Kind::Atan2, args[0], args[1]), Type::Real};
        static const std::pair<const char *, sym::Kind> functions[] = {
            {"sqrt", sym::Kind::Sqrt},     {"exp", sym::Kind::Exp},       {"log", sym::Kind::Log},
            {"log10", sym::Kind::Log10},   {"log2", sym::Kind::Log2},     {"sin", sym::Kind::Sin},
            {"cos", sym::Kind::Cos},       {"tan", sym::Kind::Tan},       {"arcsin", sym::Kind::Asin},
            {"arccos", sym::Kind::Acos},   {"arctan", sym::Kind::Atan},   {"sinh", sym::Kind::Sinh},
            {"cosh", sym::Kind::Cosh},     {"tanh", sym::Kind::Tanh},     {"arcsinh", sym::Kind::Asinh},
            {"arccosh", sym::Kind::Acosh}, {"arctanh", sym::Kind::Atanh}, {"ceil", sym::Kind::Ceil},
            {"floor", sym::Kind::Floor},   {"round", sym::Kind::Round},   {"trunc", sym::Kind::Trunc},
            {"sign", sym::Kind::Sign},     {"realmax", sym::Kind::Max},   {"realmin", sym::Kind::Min}};
        for (const auto &[name, kind] : functions)
            if (e.text == name)
                return Typed{args.size() == 1 ? sym::apply(kind, args[0]) : sym::apply(kind, args[0], args[1]),
                             Type::Real};
        return Diagnostic{e.at, "unknown function " + quoted(e.text)};
    }
};

} // namespace

Result<ExplicitModel> lower_model(const Model &model)
{
    Lowering l(model);
    return l.run();
}

} // namespace vhdl
