// Resolved expressions to engine expressions: names to variables or their
// values, the language's operators and functions to the engine's kinds
// (integer division and powers as the language defines them), and each
// (e)'dot to a variable of its own, kept with e, its charge.
#ifndef AMS_VHDL_EXPRESSION_LOWERING_H
#define AMS_VHDL_EXPRESSION_LOWERING_H

#include <vector>

#include "resolve.h"
#include "symbolic/expr.h"

namespace vhdl {

namespace sym = ams::symbolic;

struct Typed {
    sym::Expr e;
    Type type = Type::Real;
};

struct DotTerm {
    sym::Expr var;    // stands for (charge)'dot
    sym::Expr charge; // over across and input quantities and generics
};

class ExpressionLowering {
public:
    // Variables number the generics, then the quantities; 'dots take the
    // numbers from `first_dot_index` on.
    ExpressionLowering(const Model &m, const std::vector<sym::Expr> &generic_vars,
                       const std::vector<sym::Expr> &quantity_vars, size_t first_dot_index)
        : m_(m), generic_vars_(generic_vars), quantity_vars_(quantity_vars), next_index_(first_dot_index)
    {
    }

    Result<Typed> lower(const SyntaxExpr &e);
    const std::vector<DotTerm> &dots() const { return dots_; }

private:
    static constexpr double kMaxRepeatedPower = 16;

    const Model &m_;
    const std::vector<sym::Expr> &generic_vars_, &quantity_vars_;
    std::vector<DotTerm> dots_;
    size_t next_index_;

    Result<Typed> dot(const sym::Expr &e, Location at);
    Result<Typed> name(const SyntaxExpr &e);
    Result<Typed> binary(const SyntaxExpr &e);
    Result<Typed> call(const SyntaxExpr &e);
};

// e with the variable v replaced by r, rebuilt through the engine's
// simplifying constructors.
sym::Expr substitute(const sym::Expr &e, const sym::Expr &v, const sym::Expr &r);

} // namespace vhdl

#endif
