// Statements to an explicit model: every simultaneous statement matched to
// the through or free quantity it defines and solved for it, and the
// definitions ordered so that each uses only quantities defined before it.
#ifndef AMS_VHDL_LOWER_H
#define AMS_VHDL_LOWER_H

#include <vector>

#include "resolve.h"
#include "symbolic/expr.h"

namespace vhdl {

namespace sym = ams::symbolic;

struct Definition {
    int quantity = 0; // index into Model::quantities, a through or free one
    sym::Expr value;  // over generics, quantities and 'dot variables
    Location at;      // the statement that defines it
};

// Variables are numbered: generics first, then quantities, then the 'dot
// of each quantity (only across and input quantities have one).
struct ExplicitModel {
    Model model;
    std::vector<sym::Expr> generic_vars;
    std::vector<sym::Expr> quantity_vars;
    std::vector<sym::Expr> dot_vars; // empty handle where the quantity has none
    std::vector<Definition> definitions; // in evaluation order

    bool uses_dot() const;
};

Result<ExplicitModel> lower_model(const Model &model);

} // namespace vhdl

#endif
