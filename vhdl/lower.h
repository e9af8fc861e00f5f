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
    sym::Expr value;  // over generics and quantities, with every 'dot at zero
    Location at;      // the statement that defines it
};

// Variables are numbered: generics first, then quantities. A through
// quantity whose statement has 'dot terms is its static value (the 'dots at
// zero, as at a bias point) plus the time derivative of its charge, a
// function of across and input quantities and generics.
struct ExplicitModel {
    Model model;
    std::vector<sym::Expr> generic_vars;
    std::vector<sym::Expr> quantity_vars;
    std::vector<Definition> definitions; // in evaluation order
    std::vector<sym::Expr> charge;       // per quantity; empty handle: none

    bool has_charges() const;
};

Result<ExplicitModel> lower_model(const Model &model);

} // namespace vhdl

#endif
