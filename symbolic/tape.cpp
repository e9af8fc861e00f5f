/*
 * Flattens expressions and their partial derivatives into a list of operations over numbered
 * registers, which can then be replayed for many input points without walking the graph.
 * Compilation gives each distinct node one register, so work shared between values and derivatives
 * is done once. Constants are stored while compiling; evaluation overwrites the inputs, runs the
 * operations in order and copies the results out. The registers belong to the tape and are
 * rewritten by each evaluation, so concurrent evaluations need separate copies.
 */
#include <unordered_map>

#include "calculus.h"
#include "node.h"
#include "tape.h"
#include "walk.h"

namespace ams::symbolic {

Result<Tape> Tape::compile(const std::vector<Expr> &outputs, const std::vector<Expr> &variables,
                           const std::vector<Expr> &parameters)
{
    Tape t;
    t.outputs_ = outputs;
    std::unordered_map<const Node *, uint32_t> reg;
    t.regs_.push_back(0.0); // register 0: the operand of operations that have fewer
    std::vector<Expr> inputs = variables;
    inputs.insert(inputs.end(), parameters.begin(), parameters.end());
    // Variables come first and parameters after them, and evaluate() expects its inputs in that
    // same order.
    for (const Expr &in : inputs) {
        if (in.empty() || in.kind() != Kind::Variable)
            return Error{"a tape input must be a variable"};
        if (reg.count(in.id()))
            return Error{"variable '" + in.variable_name() + "' is listed twice"};
        reg.emplace(in.id(), static_cast<uint32_t>(t.regs_.size()));
        t.input_regs_.push_back(static_cast<uint32_t>(t.regs_.size()));
        t.regs_.push_back(0.0);
    }
    // Only variables are differentiated against, not parameters. Nonzero partials are stored
    // output by output, and evaluate() writes its derivatives in this order.
    for (size_t o = 0; o < outputs.size(); ++o)
        for (size_t v = 0; v < variables.size(); ++v)
            if (depends_on(outputs[o], variables[v])) {
                Expr d = differentiate(outputs[o], variables[v]);
                // An output can contain a variable and still have derivative 0, as floor(x) does;
                // such a partial gets no slot.
                if (d.is_constant(0.0))
                    continue;
                t.partials_.push_back({o, v});
                t.partial_exprs_.push_back(d);
            }
    std::vector<Expr> roots = outputs;
    roots.insert(roots.end(), t.partial_exprs_.begin(), t.partial_exprs_.end());
    // Operands must come before their users: reg.at() below throws for an unregistered operand,
    // and evaluate() runs the operations in this order.
    for (const Expr &e : topological_order(roots)) {
        if (reg.count(e.id()))
            continue;
        if (e.kind() == Kind::Variable)
            return Error{"variable '" + e.variable_name() + "' is not an input of the tape"};
        const uint32_t dst = static_cast<uint32_t>(t.regs_.size());
        reg.emplace(e.id(), dst);
        // A constant needs no operation. No operation writes to its register, so the value set
        // here lasts through all evaluations.
        t.regs_.push_back(e.kind() == Kind::Constant ? e.value() : 0.0);
        if (e.kind() == Kind::Constant)
            continue;
        // Operand slots start at register 0, so an operation with fewer than three operands still
        // reads a valid register.
        Op op{e.kind(), dst, 0, 0, 0, nullptr};
        uint32_t *slots[3] = {&op.a, &op.b, &op.c};
        for (size_t i = 0; i < e.operand_count(); ++i)
            *slots[i] = reg.at(e.operand(i).id());
        if (e.kind() == Kind::Table || e.kind() == Kind::TableSlope) {
            t.tables_.push_back(points_of(e));
            // The operation holds a plain pointer; the shared pointer in tables_ keeps the points
            // alive, and they stay put when the vector grows or the tape is copied.
            op.table = t.tables_.back().get();
        }
        t.ops_.push_back(op);
    }
    for (const Expr &o : outputs)
        t.output_regs_.push_back(reg.at(o.id()));
    for (const Expr &d : t.partial_exprs_)
        t.partial_regs_.push_back(reg.at(d.id()));
    return t;
}

// inputs needs one value per variable and parameter, outputs room for one per output, and
// derivatives room for one per stored partial, not a full matrix.
void Tape::evaluate(const double *inputs, double *outputs, double *derivatives)
{
    double *r = regs_.data();
    for (size_t i = 0; i < input_regs_.size(); ++i)
        r[input_regs_[i]] = inputs[i];
    for (const Op &op : ops_) {
        // Only table operations carry a pointer. They must branch off here, since apply() has no
        // case for them and would return NaN.
        if (op.table) {
            const TablePoints &p = *op.table;
            const double x = r[op.a];
            r[op.dst] = op.kind == Kind::Table ? table_value(p.xs.data(), p.ys.data(), p.xs.size(), x)
                                               : table_slope(p.xs.data(), p.ys.data(), p.xs.size(), x);
        } else {
            r[op.dst] = apply(op.kind, r[op.a], r[op.b], r[op.c]);
        }
    }
    for (size_t i = 0; i < output_regs_.size(); ++i)
        outputs[i] = r[output_regs_[i]];
    for (size_t i = 0; i < partial_regs_.size(); ++i)
        derivatives[i] = r[partial_regs_[i]];
}

} // namespace ams::symbolic
