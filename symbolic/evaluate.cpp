// Direct evaluation over the DAG (each shared node once), the reference the
// tape is tested against, and the search for the first non-finite node.
#include <cmath>
#include <unordered_map>

#include "calculus.h"
#include "node.h"

namespace ams::symbolic {
namespace {

// Holds one evaluation point and the values found there. value() and search() share the memo, so
// it is valid only while the referenced vector stays alive and unchanged.
class Walker {
public:
    explicit Walker(const std::vector<double> &values) : values_(values) {}

    double value(const Expr &e) {
        auto it = memo_.find(e.id());
        if (it != memo_.end())
            return it->second;
        double r = compute(e);
        // Stored after compute() returns, since the recursion inserts the operands' entries first.
        memo_.emplace(e.id(), r);
        return r;
    }

    // Like value(), but stops at the first node that turns finite operands
    // into a non-finite result and records it in found.
    double search(const Expr &e) {
        // A recorded node doubles as the stop flag. The 0.0 returned from then on is a filler that
        // callers discard after testing found.
        if (!found.node.empty())
            return 0.0;
        const Kind k = e.kind();
        if (k == Kind::Constant || k == Kind::Variable)
            return value(e);
        // Only the branch taken is searched, so a division by zero in the other one is not
        // reported. A NaN condition compares unequal to 0 and takes the first branch, as in
        // apply().
        if (k == Kind::If) {
            const double c = search(e.operand(0));
            return found.node.empty() ? search(e.operand(c != 0.0 ? 1 : 2)) : 0.0;
        }
        bool finite_operands = true;
        // Operands are searched before the node itself, left to right, which makes the recorded
        // node an innermost one.
        for (size_t i = 0; i < e.operand_count(); ++i) {
            double x = search(e.operand(i));
            if (!found.node.empty())
                return 0.0;
            finite_operands = finite_operands && std::isfinite(x);
        }
        const double r = value(e);
        // A non-finite operand clears the flag, so an infinity coming from a variable is not
        // blamed on the operations above it. 1/0 is recorded as a division by zero; 1e308/1e-10
        // overflows and is recorded with division left false.
        if (finite_operands && !std::isfinite(r)) {
            found.node = e;
            found.division = k == Kind::Div && value(e.operand(1)) == 0.0;
        }
        return r;
    }

    NonFinite found;

private:
    double compute(const Expr &e) {
        switch (e.kind()) {
        case Kind::Constant: return e.value();
        case Kind::Variable: return values_[e.variable_index()];
        case Kind::Table:
        case Kind::TableSlope: {
            const TablePoints &p = *points_of(e);
            const double x = value(e.operand(0));
            return e.kind() == Kind::Table ? table_value(p.xs.data(), p.ys.data(), p.xs.size(), x)
                                           : table_slope(p.xs.data(), p.ys.data(), p.xs.size(), x);
        }
        default: break;
        }
        const size_t n = e.operand_count();
        const double a = value(e.operand(0));
        // Missing operands are passed as 0.0, which apply() ignores for kinds of lower arity.
        const double b = n > 1 ? value(e.operand(1)) : 0.0;
        const double c = n > 2 ? value(e.operand(2)) : 0.0;
        return apply(e.kind(), a, b, c);
    }

    const std::vector<double> &values_;
    std::unordered_map<const Node *, double> memo_;
};

} // namespace

double evaluate(const Expr &e, const std::vector<double> &values) { return Walker(values).value(e); }

NonFinite find_non_finite(const Expr &e, const std::vector<double> &values) {
    Walker w(values);
    w.search(e);
    return w.found;
}

} // namespace ams::symbolic
