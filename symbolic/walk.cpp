/*
 * Turns a set of expression roots into one operands-first list and builds both visiting and
 * printing on it. The ordering is an iterative depth-first walk that identifies nodes by id(), so
 * a subexpression shared by several roots is listed once. to_string relies on that order: when a
 * node is reached, the text of its operands is already in the map.
 */
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "walk.h"

namespace ams::symbolic {

std::vector<Expr> topological_order(const std::vector<Expr> &roots)
{
    std::vector<Expr> order;
    std::unordered_set<const Node *> done;
    // Explicit stack: deep chains (long sums) must not overflow the call stack.
    std::vector<std::pair<Expr, size_t>> stack;
    for (const Expr &root : roots) {
        if (done.count(root.id()))
            continue;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            // Both names refer into the top stack entry, so next++ is remembered across pushes.
            // emplace_back may move the entries, so neither name is used after it until the loop
            // takes the top again.
            auto &[e, next] = stack.back();
            if (next < e.operand_count()) {
                const Expr operand = e.operand(next++);
                if (!done.count(operand.id()))
                    stack.emplace_back(operand, 0);
                continue;
            }
            // Reached only when every operand has been handled, which puts the node after them in
            // the order.
            if (done.insert(e.id()).second)
                order.push_back(e);
            stack.pop_back();
        }
    }
    return order;
}

void walk(const std::vector<Expr> &roots, Visitor &visitor)
{
    for (const Expr &e : topological_order(roots))
        visitor.visit(e);
}

namespace {

// The four arithmetic operations, the comparisons and the two-operand logic.
bool infix(Kind k)
{
    return k == Kind::Add || k == Kind::Sub || k == Kind::Mul || k == Kind::Div ||
           (is_truth_kind(k) && k != Kind::Not);
}

std::string number(double v)
{
    // The longest %.17g result, such as -1.7976931348623157e+308, is 24 characters plus the
    // terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

std::string to_string(const Expr &e)
{
    std::unordered_map<const Node *, std::string> text;
    for (const Expr &n : topological_order({e})) {
        std::string s;
        const Kind k = n.kind();
        if (k == Kind::Constant) {
            s = number(n.value());
        } else if (k == Kind::Variable) {
            s = n.variable_name();
        } else if (infix(k)) {
            s = "(" + text[n.operand(0).id()] + " " + kind_name(k) + " " + text[n.operand(1).id()] + ")";
        } else if (k == Kind::Neg || k == Kind::Not) {
            s = std::string(k == Kind::Neg ? "-" : "!") + text[n.operand(0).id()];
        } else {
            s = std::string(kind_name(k)) + "(";
            for (size_t i = 0; i < n.operand_count(); ++i)
                s += (i ? ", " : "") + text[n.operand(i).id()];
            if (k == Kind::Table || k == Kind::TableSlope)
                for (size_t i = 0; i < n.table_x().size(); ++i)
                    s += ", " + number(n.table_x()[i]) + ", " + number(n.table_y()[i]);
            s += ")";
        }
        text[n.id()] = s;
    }
    return text[e.id()];
}

} // namespace ams::symbolic
