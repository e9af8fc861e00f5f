// A compiled flat instruction tape: the values of a list of expressions and
// all their structurally nonzero partial derivatives with respect to a list
// of variables, in one pass over shared subexpressions, without allocating.
#ifndef AMS_SYMBOLIC_TAPE_H
#define AMS_SYMBOLIC_TAPE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "expr.h"

namespace ams::symbolic {

struct TablePoints;

class Tape {
public:
    struct Partial {
        size_t output;   // index into the outputs
        size_t variable; // index into the variables
    };

    // `variables` get partial derivatives; `parameters` are inputs without
    // them (time, temperature). Every variable the outputs use must be in
    // one of the two lists, each once.
    static Result<Tape> compile(const std::vector<Expr> &outputs, const std::vector<Expr> &variables,
                                const std::vector<Expr> &parameters = {});

    size_t output_count() const { return output_regs_.size(); }
    // Variables then parameters, the order evaluate() reads them in.
    size_t input_count() const { return input_regs_.size(); }
    // The structurally nonzero partials, by output then variable: the
    // layout of evaluate()'s `derivatives`.
    const std::vector<Partial> &partials() const { return partials_; }
    const Expr &output_expression(size_t i) const { return outputs_[i]; }
    const Expr &partial_expression(size_t i) const { return partial_exprs_[i]; }
    size_t instruction_count() const { return ops_.size(); }

    // inputs[input_count()] -> outputs[output_count()], derivatives[partials().size()].
    // Bit for bit what evaluate() of each expression gives. Uses the tape's
    // own scratch, so one tape serves one caller at a time.
    void evaluate(const double *inputs, double *outputs, double *derivatives);

private:
    struct Op {
        Kind kind;
        uint32_t dst, a, b, c;
        const TablePoints *table;
    };
    std::vector<Op> ops_;
    std::vector<double> regs_;
    std::vector<uint32_t> input_regs_, output_regs_, partial_regs_;
    std::vector<Partial> partials_;
    std::vector<Expr> outputs_, partial_exprs_;
    std::vector<std::shared_ptr<const TablePoints>> tables_; // keeps the points alive
};

} // namespace ams::symbolic

#endif
