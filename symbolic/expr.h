// Expression DAG: immutable, hash-consed nodes behind a shared handle, so
// equal subexpressions are one node (compared by pointer) and the derivative
// of an expression reuses the nodes of the expression itself.
//
// Nodes are simplified as they are made (see build.cpp):
// - operations whose operands are all constants fold to the constant that
//   the operation gives in binary64 (the very function evaluation uses);
// - x+0, 0+x, x-0, x*1, 1*x, x/1, x^1 give x; 0-x gives -x; --x gives x;
//   x^0 gives 1; 0*x, x*0 and 0/x give 0, as derivative terms need (this
//   assumes x finite, which results are checked for anyway);
// - (-1)*x and x*(-1) give -x; if with a constant condition gives its
//   branch, and if(c, a, a) gives a;
// - comparisons, and, or, not, floor, ceil, round, trunc, sign and u have
//   derivative 0, so terms through them vanish.
// Nothing else is rearranged: operands keep the order they were written in,
// so evaluation rounds each step in that order.
#ifndef AMS_SYMBOLIC_EXPR_H
#define AMS_SYMBOLIC_EXPR_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kinds.h"
#include "result.h"

namespace ams::symbolic {

struct Node;

class Expr {
public:
    Expr() = default; // an empty handle; every factory returns a non-empty one

    bool empty() const { return !node_; }
    Kind kind() const;
    // Operands, arity(kind()) of them.
    size_t operand_count() const;
    const Expr &operand(size_t i) const;
    // Constant: its value. Variable: its index and name.
    double value() const;
    size_t variable_index() const;
    const std::string &variable_name() const;
    // Table and TableSlope: the points (operand 0 is the argument).
    const std::vector<double> &table_x() const;
    const std::vector<double> &table_y() const;

    bool is_constant() const { return node_ && kind() == Kind::Constant; }
    bool is_constant(double v) const { return is_constant() && value() == v; }
    // Identity of the shared node: equal expressions compare equal.
    const Node *id() const { return node_.get(); }
    bool operator==(const Expr &o) const { return node_ == o.node_; }
    bool operator!=(const Expr &o) const { return node_ != o.node_; }

private:
    friend class Builder;
    explicit Expr(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
    std::shared_ptr<const Node> node_;
};

struct ExprHash {
    size_t operator()(const Expr &e) const { return std::hash<const Node *>()(e.id()); }
};

// Leaves.
Expr constant(double v);
// A variable is its index and name together: the same index with another
// name is another variable.
Expr variable(size_t index, const std::string &name);

// Operations, simplified as described above.
Expr add(const Expr &a, const Expr &b);
Expr sub(const Expr &a, const Expr &b);
Expr mul(const Expr &a, const Expr &b);
Expr div(const Expr &a, const Expr &b);
Expr neg(const Expr &a);
Expr pow(const Expr &a, const Expr &b);
// Any kind of one, two or three operands (Add ... If; not leaves or tables).
Expr apply(Kind kind, const Expr &a);
Expr apply(Kind kind, const Expr &a, const Expr &b);
Expr apply(Kind kind, const Expr &a, const Expr &b, const Expr &c);
Expr if_then_else(const Expr &cond, const Expr &then_value, const Expr &else_value);
// A function by its call name ("sqrt", "atan2", "limit", ...), checked for
// the number of operands.
Result<Expr> call(const std::string &name, const std::vector<Expr> &operands);
// Piecewise-linear table of `argument`: points with strictly increasing x
// (at least one), linear between them, flat outside.
Result<Expr> make_table(const Expr &argument, std::vector<double> xs, std::vector<double> ys);

// Whether `e` contains the variable `v` (a Variable expression).
bool depends_on(const Expr &e, const Expr &v);
// Every variable `e` contains, each once, in order of first appearance
// (operands left to right).
std::vector<Expr> variables_of(const Expr &e);

} // namespace ams::symbolic

#endif
