// Making nodes: folding and the simplifications listed in expr.h, then
// hash-consing.
#include <algorithm>
#include <unordered_set>

#include "node.h"

namespace ams::symbolic {
namespace {

const Node &N(const Expr &e) { return Builder::node(e); }

// Interns the node as given, with no folding; simplified() is the way in, and operands a kind does
// not use stay empty.
Expr make(Kind kind, const Expr &a, const Expr &b = Expr(), const Expr &c = Expr())
{
    Node n;
    n.kind = kind;
    n.operands = {a, b, c};
    return Builder::intern(std::move(n));
}

// An empty b or c counts as constant, so one test serves kinds of one, two or three operands; a
// must be present.
bool all_constant(const Expr &a, const Expr &b, const Expr &c)
{
    return a.is_constant() && (b.empty() || b.is_constant()) && (c.empty() || c.is_constant());
}

double value_or_zero(const Expr &e) { return e.empty() ? 0.0 : e.value(); }

// Kinds whose value is piecewise constant: their derivative is 0.
bool flat_kind(Kind k)
{
    switch (k) {
    case Kind::Floor:
    case Kind::Ceil:
    case Kind::Round:
    case Kind::Trunc:
    case Kind::Sign:
    case Kind::U:
        return true;
    default:
        return is_truth_kind(k);
    }
}

// The operator builders, apply() and call() all end here: fold constants first, then try the
// identities of the kind, and only then make a node. Past the fold at least one operand is not
// constant, which the cases below may rely on.
Expr simplified(Kind kind, const Expr &a, const Expr &b, const Expr &c)
{
    // add(constant(2), constant(3)) evaluates apply(Add, 2, 3, 0) and returns a constant, so no
    // Add node is made.
    if (all_constant(a, b, c))
        return constant(symbolic::apply(kind, a.value(), value_or_zero(b), value_or_zero(c)));
    switch (kind) {
    case Kind::Add:
        if (b.is_constant(0.0))
            return a;
        if (a.is_constant(0.0))
            return b;
        break;
    case Kind::Sub:
        if (b.is_constant(0.0))
            return a;
        // neg() simplifies in turn, so 0 - (-x) comes out as x.
        if (a.is_constant(0.0))
            return neg(b);
        break;
    case Kind::Mul:
        // The other operand is dropped whatever it is, and its variables no longer appear in the
        // result.
        if (a.is_constant(0.0) || b.is_constant(0.0))
            return constant(0.0);
        if (b.is_constant(1.0))
            return a;
        if (a.is_constant(1.0))
            return b;
        // A factor of -1 becomes a Neg so that signs can cancel: -1 * (-x) turns into neg(neg(x)),
        // which is x.
        if (b.is_constant(-1.0))
            return neg(a);
        if (a.is_constant(-1.0))
            return neg(b);
        break;
    case Kind::Div:
        if (b.is_constant(1.0))
            return a;
        if (a.is_constant(0.0))
            return constant(0.0);
        break;
    case Kind::Neg:
        if (a.kind() == Kind::Neg)
            return a.operand(0);
        break;
    case Kind::Pow:
        if (b.is_constant(1.0))
            return a;
        if (b.is_constant(0.0))
            return constant(1.0);
        break;
    case Kind::If:
        // A constant condition picks its branch even if the branches are not constant; any nonzero
        // value counts as true.
        if (a.is_constant())
            return a.value() != 0.0 ? b : c;
        // With equal branches the condition cannot matter, so it and its variables drop out.
        if (b == c)
            return b;
        break;
    default:
        break;
    }
    return make(kind, a, b, c);
}

} // namespace

Kind Expr::kind() const { return node_->kind; }
// A node always holds three operand slots; the arity of its kind tells how many are in use.
size_t Expr::operand_count() const { return static_cast<size_t>(arity(node_->kind)); }
const Expr &Expr::operand(size_t i) const { return node_->operands[i]; }
double Expr::value() const { return node_->value; }
size_t Expr::variable_index() const { return node_->index; }
const std::string &Expr::variable_name() const { return node_->name; }
// The points are set only by make_table_node, so this and table_y() may be called on table nodes
// alone.
const std::vector<double> &Expr::table_x() const { return node_->table->xs; }
const std::vector<double> &Expr::table_y() const { return node_->table->ys; }

Expr constant(double v)
{
    Node n;
    n.kind = Kind::Constant;
    n.value = v;
    return Builder::intern(std::move(n));
}

Expr variable(size_t index, const std::string &name)
{
    Node n;
    n.kind = Kind::Variable;
    n.index = index;
    n.name = name;
    return Builder::intern(std::move(n));
}

Expr add(const Expr &a, const Expr &b) { return simplified(Kind::Add, a, b, Expr()); }
Expr sub(const Expr &a, const Expr &b) { return simplified(Kind::Sub, a, b, Expr()); }
Expr mul(const Expr &a, const Expr &b) { return simplified(Kind::Mul, a, b, Expr()); }
Expr div(const Expr &a, const Expr &b) { return simplified(Kind::Div, a, b, Expr()); }
Expr neg(const Expr &a) { return simplified(Kind::Neg, a, Expr(), Expr()); }
Expr pow(const Expr &a, const Expr &b) { return simplified(Kind::Pow, a, b, Expr()); }
Expr apply(Kind kind, const Expr &a) { return simplified(kind, a, Expr(), Expr()); }
Expr apply(Kind kind, const Expr &a, const Expr &b) { return simplified(kind, a, b, Expr()); }
Expr apply(Kind kind, const Expr &a, const Expr &b, const Expr &c) { return simplified(kind, a, b, c); }
Expr if_then_else(const Expr &cond, const Expr &t, const Expr &e) { return simplified(Kind::If, cond, t, e); }

// Looks a function up by name and reports an unknown name or a wrong operand count as an error,
// since both can come from the caller's text; the other builders take a Kind and check neither.
Result<Expr> call(const std::string &name, const std::vector<Expr> &operands)
{
    Kind kind;
    if (!function_kind(name, &kind))
        return Error{"unknown function '" + name + "'"};
    if (operands.size() != static_cast<size_t>(arity(kind)))
        return Error{"function '" + name + "' takes " + std::to_string(arity(kind)) + " argument" +
                     (arity(kind) == 1 ? "" : "s") + ", not " + std::to_string(operands.size())};
    // The first operand is read unconditionally, so a kind reachable by name needs an arity of at
    // least one. Missing second and third operands become empty, as simplified() expects.
    Expr a = operands[0];
    Expr b = operands.size() > 1 ? operands[1] : Expr();
    Expr c = operands.size() > 2 ? operands[2] : Expr();
    return simplified(kind, a, b, c);
}

// Checks the points before any node holds them, as make_table_node takes them unchecked. The x
// values must rise strictly: 0, 1, 1 fails with point 3 not past point 2, counted from 1 in the
// message.
Result<Expr> make_table(const Expr &argument, std::vector<double> xs, std::vector<double> ys)
{
    if (xs.empty() || xs.size() != ys.size())
        return Error{"a table needs at least one point, each with an x and a y"};
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return Error{"table point " + std::to_string(i + 1) + " is not finite"};
        if (i > 0 && !(xs[i] > xs[i - 1]))
            return Error{"table x values must increase: point " + std::to_string(i + 1) + " is not past point " +
                         std::to_string(i)};
    }
    // Held by shared pointer, so that several nodes can use one set of points without copying it.
    auto points = std::make_shared<TablePoints>();
    points->xs = std::move(xs);
    points->ys = std::move(ys);
    return make_table_node(Kind::Table, argument, std::move(points));
}

// Builds a value node for Kind::Table and takes any other kind as the slope of the table. The
// points must already be nonempty and strictly increasing.
Expr make_table_node(Kind kind, const Expr &argument, std::shared_ptr<const TablePoints> points)
{
    // A constant argument is looked up now, and the points are not kept in the result.
    if (argument.is_constant()) {
        const double x = argument.value();
        const size_t n = points->xs.size();
        return constant(kind == Kind::Table ? table_value(points->xs.data(), points->ys.data(), n, x)
                                            : table_slope(points->xs.data(), points->ys.data(), n, x));
    }
    Node n;
    n.kind = kind;
    n.operands = {argument, Expr(), Expr()};
    n.table = std::move(points);
    return Builder::intern(std::move(n));
}

bool is_flat_kind(Kind k) { return flat_kind(k); }

bool depends_on(const Expr &e, const Expr &v)
{
    if (e == v)
        return true;
    // Each node carries the list of variables below it, so no walk is needed. The binary search
    // relies on that list being sorted by node pointer.
    const std::vector<const Node *> &vars = N(e).variables;
    return std::binary_search(vars.begin(), vars.end(), v.id());
}

// Collects each variable once, in order of first appearance from the left: x * y + x gives x, y.
// The explicit stack keeps a deep expression from exhausting the call stack.
std::vector<Expr> variables_of(const Expr &e)
{
    std::vector<Expr> found;
    std::vector<Expr> stack{e};
    std::unordered_set<const Node *> seen;
    while (!stack.empty()) {
        Expr x = stack.back();
        stack.pop_back();
        // Subexpressions can be shared, and without this test a shared one would be walked again
        // for each use and its variables listed twice.
        if (!seen.insert(x.id()).second)
            continue;
        if (x.kind() == Kind::Variable) {
            found.push_back(x);
            continue;
        }
        // Pushed last to first, so that the first operand is popped first and the order stays left
        // to right.
        for (size_t i = x.operand_count(); i-- > 0;)
            stack.push_back(x.operand(i));
    }
    return found;
}

} // namespace ams::symbolic
