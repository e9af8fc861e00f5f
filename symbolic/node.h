// The node behind an Expr handle; only the engine's own files see it.
#ifndef AMS_SYMBOLIC_NODE_H
#define AMS_SYMBOLIC_NODE_H

#include <array>
#include <memory>
#include <vector>

#include "expr.h"

namespace ams::symbolic {

struct TablePoints {
    std::vector<double> xs, ys;
};

struct Node {
    Kind kind = Kind::Constant;
    double value = 0.0;
    size_t index = 0;
    std::string name;
    std::array<Expr, 3> operands;
    std::shared_ptr<const TablePoints> table; // shared by a table and its slope
    // Variables below this node, sorted by address, for depends_on.
    std::vector<const Node *> variables;
    size_t hash = 0;
};

class Builder {
public:
    // The one node equal to `n` (made now if none is alive).
    static Expr intern(Node n);
    static const Node &node(const Expr &e) { return *e.node_; }
};

// A Table or TableSlope node over `points` (folded for a constant argument).
Expr make_table_node(Kind kind, const Expr &argument, std::shared_ptr<const TablePoints> points);
// Whether a kind is piecewise constant, so its derivative is 0.
bool is_flat_kind(Kind kind);
// The points of a Table or TableSlope node.
inline const std::shared_ptr<const TablePoints> &points_of(const Expr &e) { return Builder::node(e).table; }

} // namespace ams::symbolic

#endif
