// Symbolic derivatives, direct evaluation, and locating where a value stops
// being finite.
#ifndef AMS_SYMBOLIC_CALCULUS_H
#define AMS_SYMBOLIC_CALCULUS_H

#include <vector>

#include "expr.h"

namespace ams::symbolic {

// d e / d v for a Variable v, simplified as nodes are made. Piecewise
// functions take the derivative of the piece their value selects: min and
// max that of the operand they return (the first on a tie), limit that of x
// for lo <= x <= hi, uramp 1 from 0 up, abs sign(a) (0 at 0), a table the
// slope of the segment to the right of its argument (0 from the last point
// on); u, floor, comparisons and the like 0.
Expr differentiate(const Expr &e, const Expr &v);

// The value of `e` by walking the tree, each variable taking
// values[variable_index()]; operations round exactly as the tape does.
double evaluate(const Expr &e, const std::vector<double> &values);

// Where an expression first stops being finite: the innermost node whose
// operands are finite but whose value is not (a division by zero, log of
// zero, an overflow), following only the branches of `if` taken; empty when
// the value is finite or a variable itself is not.
struct NonFinite {
    Expr node;          // empty when nothing was found
    bool division = false; // the node is a division by zero
};
NonFinite find_non_finite(const Expr &e, const std::vector<double> &values);

} // namespace ams::symbolic

#endif
