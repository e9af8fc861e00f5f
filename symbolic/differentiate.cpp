// Symbolic differentiation over the DAG, each node's derivative made once.
#include <cmath>
#include <unordered_map>

#include "calculus.h"
#include "node.h"

namespace ams::symbolic {
namespace {

Expr C(double v) { return constant(v); }
Expr sq(const Expr &a) { return mul(a, a); }

// Applies the chain rule from the root down: d() prunes and memoizes, rule() picks the formula for
// a node and calls d() on its operands, and unary() and power() build the factors. The memo is
// keyed by node alone, so its entries hold for one v_; differentiate() therefore makes a fresh
// object per call.
class Differentiator {
public:
    explicit Differentiator(const Expr &v) : v_(v) {}

    Expr d(const Expr &e) {
        // Tested before the memo, so a subtree without the variable costs no walk and takes no
        // memo entry.
        if (!depends_on(e, v_))
            return C(0.0);
        // Equal subexpressions are one node, so the pointer suffices as key. Without the memo a
        // node reached by many paths would be differentiated again on each path, which can grow
        // exponentially with depth.
        auto it = memo_.find(e.id());
        if (it != memo_.end())
            return it->second;
        Expr r = rule(e);
        memo_.emplace(e.id(), r);
        return r;
    }

private:
    Expr rule(const Expr &e) {
        const Kind k = e.kind();
        if (k == Kind::Variable)
            return C(e == v_ ? 1.0 : 0.0);
        if (is_flat_kind(k) || k == Kind::TableSlope)
            return C(0.0);
        const Expr &a = e.operand(0);
        const Expr da = d(a);
        // Chain rule with the slope as outer derivative. The slope node shares the table's points
        // instead of copying them.
        if (k == Kind::Table)
            return mul(make_table_node(Kind::TableSlope, a, points_of(e)), da);
        // The node itself goes along with its operand because some derivatives are cheapest in
        // terms of the function value: exp gives e, tanh gives 1 - e*e.
        if (arity(k) == 1)
            return mul(unary(k, a, e), da);
        const Expr &b = e.operand(1);
        const Expr db = d(b);
        switch (k) {
        case Kind::Add: return add(da, db);
        case Kind::Sub: return sub(da, db);
        case Kind::Mul: return add(mul(da, b), mul(a, db));
        // Two quotients instead of one over b*b, so a constant divisor leaves only the first. For
        // x/4 the terms are 1/4 and 0/16, which fold to 0.25.
        case Kind::Div: return sub(div(da, b), div(mul(a, db), sq(b)));
        case Kind::Pow: return power(Kind::Pow, a, b, da, db, e);
        case Kind::Pwr: return power(Kind::Pwr, a, b, da, db, e);
        case Kind::Pwrs: return power(Kind::Pwrs, a, b, da, db, e);
        case Kind::Atan2: return div(sub(mul(b, da), mul(a, db)), add(sq(b), sq(a)));
        // The node is its own denominator, so no second root is computed: at a = 3, b = 4 with da
        // = 1, db = 0 this is 3/5.
        case Kind::Hypot: return div(add(mul(a, da), mul(b, db)), e);
        // The truncated quotient is constant between jumps, so only b's own change counts: near
        // fmod(7, 3) it is 2, giving da - 2*db.
        case Kind::Fmod: return sub(da, mul(apply(Kind::Trunc, div(a, b)), db));
        case Kind::Min: return if_then_else(apply(Kind::Le, a, b), da, db);
        case Kind::Max: return if_then_else(apply(Kind::Ge, a, b), da, db);
        case Kind::Limit: {
            const Expr &c = e.operand(2);
            // The tests run in the order of the numeric limit, lower bound first, so value and
            // derivative choose the same operand even when lo exceeds hi.
            return if_then_else(apply(Kind::Lt, a, b), db, if_then_else(apply(Kind::Gt, a, c), d(c), da));
        }
        // The condition selects a branch but adds no term of its own; its derivative da goes
        // unused here.
        case Kind::If: return if_then_else(a, db, d(e.operand(2)));
        default: return C(std::nan(""));
        }
    }

    // d/da of a one-operand function f = e at a.
    static Expr unary(Kind k, const Expr &a, const Expr &e) {
        switch (k) {
        case Kind::Neg: return C(-1.0);
        // Written with the root already at hand: at a = 9 the node is 3 and the slope 1/6.
        case Kind::Sqrt: return div(C(1.0), mul(C(2.0), e));
        case Kind::Exp: return e;
        case Kind::Log: return div(C(1.0), a);
        case Kind::Log10: return div(C(1.0), mul(a, C(std::log(10.0))));
        case Kind::Log2: return div(C(1.0), mul(a, C(std::log(2.0))));
        case Kind::Sin: return apply(Kind::Cos, a);
        case Kind::Cos: return neg(apply(Kind::Sin, a));
        case Kind::Tan: return div(C(1.0), sq(apply(Kind::Cos, a)));
        case Kind::Asin: return div(C(1.0), apply(Kind::Sqrt, sub(C(1.0), sq(a))));
        case Kind::Acos: return neg(div(C(1.0), apply(Kind::Sqrt, sub(C(1.0), sq(a)))));
        case Kind::Atan: return div(C(1.0), add(C(1.0), sq(a)));
        case Kind::Sinh: return apply(Kind::Cosh, a);
        case Kind::Cosh: return apply(Kind::Sinh, a);
        case Kind::Tanh: return sub(C(1.0), sq(e));
        case Kind::Asinh: return div(C(1.0), apply(Kind::Sqrt, add(sq(a), C(1.0))));
        case Kind::Acosh: return div(C(1.0), apply(Kind::Sqrt, sub(sq(a), C(1.0))));
        case Kind::Atanh: return div(C(1.0), sub(C(1.0), sq(a)));
        case Kind::Abs: return apply(Kind::Sign, a);
        case Kind::Uramp: return apply(Kind::Ge, a, C(0.0));
        default: return C(std::nan(""));
        }
    }

    // Powers: the exponent's term only where the exponent varies, so a
    // constant exponent never brings log(a) (undefined at a <= 0) in.
    static Expr power(Kind k, const Expr &a, const Expr &b, const Expr &da, const Expr &db, const Expr &e) {
        Expr base_term = C(0.0);
        if (!da.is_constant(0.0)) {
            // Pow keeps the signed base, while Pwr and Pwrs both lower the power of |a|. At a =
            // -2, b = 3 that power is 4, so Pwrs has slope 12 and Pwr, with the sign factor added
            // below, -12.
            const Expr lowered = apply(k == Kind::Pow ? Kind::Pow : Kind::Pwr, a, sub(b, C(1.0)));
            Expr slope = mul(b, lowered);
            if (k == Kind::Pwr)
                slope = mul(slope, apply(Kind::Sign, a));
            base_term = mul(slope, da);
        }
        Expr exponent_term = C(0.0);
        if (!db.is_constant(0.0)) {
            // Pwr and Pwrs are powers of |a|, so their logarithm takes |a| too; for Pwrs the sign
            // is already in e.
            const Expr log_base = apply(Kind::Log, k == Kind::Pow ? a : apply(Kind::Abs, a));
            exponent_term = mul(mul(e, log_base), db);
        }
        return add(base_term, exponent_term);
    }

    Expr v_;
    // Keys are plain pointers; the expression being differentiated keeps those nodes alive through
    // its operand handles.
    std::unordered_map<const Node *, Expr> memo_;
};

} // namespace

Expr differentiate(const Expr &e, const Expr &v) { return Differentiator(v).d(e); }

} // namespace ams::symbolic
