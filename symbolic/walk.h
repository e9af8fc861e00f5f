// Inspecting expressions from outside the engine: every node in an order a
// code generator can emit (operands first), and a readable printing.
#ifndef AMS_SYMBOLIC_WALK_H
#define AMS_SYMBOLIC_WALK_H

#include <string>
#include <vector>

#include "expr.h"

namespace ams::symbolic {

// Every node reachable from `roots`, each once, every node after its
// operands; roots in the order given.
std::vector<Expr> topological_order(const std::vector<Expr> &roots);

// Called once per node in topological order; a generator typically gives
// each node a temporary and prints the node's kind over its operands'.
class Visitor {
public:
    virtual ~Visitor() = default;
    virtual void visit(const Expr &node) = 0;
};
void walk(const std::vector<Expr> &roots, Visitor &visitor);

// Infix for + - * / and comparisons, calls for the rest, variables by name,
// constants with all 17 significant digits; fully parenthesised.
std::string to_string(const Expr &e);

} // namespace ams::symbolic

#endif
