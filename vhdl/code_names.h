// How the generated C++ names a model's items: the fields of its Values,
// the enums of its generics, quantities, pins and Jacobian locations, and
// the source line behind a definition; and the writers of the source's
// parts, which share these names.
#ifndef AMS_VHDL_CODE_NAMES_H
#define AMS_VHDL_CODE_NAMES_H

#include <ostream>
#include <string>
#include <vector>

#include "jacobian.h"

namespace vhdl {

class CodeNames {
public:
    CodeNames(const ExplicitModel &model, const ModelJacobian &jacobian, std::string source_name,
              const std::vector<std::string> &source_lines);

    const ExplicitModel &x;
    const Model &m;
    const ModelJacobian &jac;
    std::vector<std::string> generic_field, quantity_field; // C++ names, each once
    std::vector<int> host_index;                            // quantity -> the host's quantity number, -1 for free ones

    std::string variable_text(const sym::Expr &variable) const;  // v.k, v.q, ...; placeholders d.i.d[0]
    std::string dual_text(const sym::Expr &variable) const;      // d.k, d.q, ...
    bool forward = false;                                        // derivatives by forward-mode Duals
    std::string enum_of(int quantity) const;                     // Q_...
    std::string pin_enum(int pin) const;                         // PIN_...
    std::string location_enum(const JacobianEntry &entry) const; // LOC_ROW_COLUMN
    std::string source_comment(Location at) const;               // // file.vhd:12: the line

private:
    std::string source_;
    const std::vector<std::string> &lines_;
};

std::string upper(std::string s);

// Each pin's flow cleared and its node's value fetched, real or AC mode.
void pins_refresh(std::ostream &o, const CodeNames &cn, bool ac);

// Enums, the Values struct, helpers and the real-mode computation.
void write_records_code(std::ostream &o, const CodeNames &cn);
// AC computation, the per-iteration entries and the callback.
void write_iteration_code(std::ostream &o, const CodeNames &cn);
// Forward mode: the Dual type before the model's extern "C" block, its
// Values, seeding and evaluation after the records' code, and the lines that
// evaluate the model on Duals where derivatives are needed.
void write_dual_arithmetic(std::ostream &o, const CodeNames &cn);
void write_forward_code(std::ostream &o, const CodeNames &cn);
std::string forward_evaluation(const CodeNames &cn, const std::string &indent);

// Elaboration entries, the tables and the descriptor.
void write_elaboration_code(std::ostream &o, const CodeNames &cn);

} // namespace vhdl

#endif
