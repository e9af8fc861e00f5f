// C++ text of engine expressions, for the generated models: infix with the
// parentheses C++ needs and no more, constants that read back to the same
// binary64, and subexpressions used more than once computed once into a
// named temporary.
#ifndef AMS_VHDL_CPP_PRINTER_H
#define AMS_VHDL_CPP_PRINTER_H

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "symbolic/expr.h"

namespace vhdl {

namespace sym = ams::symbolic;

// Shortest decimal text that reads back as exactly `v`, always with a point
// or an exponent so C++ reads a double.
std::string cpp_double(double v);

class CppPrinter {
public:
    // How a variable reads in the generated code (v.k, v.q, ...).
    // dual: the values are forward-mode Duals, whose functions are the
    // generated code's overloads rather than std::'s.
    explicit CppPrinter(std::function<std::string(const sym::Expr &)> variable_name, bool dual = false)
        : variable_name_(std::move(variable_name)), dual_(dual)
    {
    }

    // Declares temporaries for the nodes that `roots` share, as lines of
    // `indent`-indented C++; later calls to expression() use them.
    std::string share(const std::vector<sym::Expr> &roots, const std::string &indent);
    std::string expression(const sym::Expr &e) const { return print(e, 99); }
    std::string condition(const sym::Expr &e) const;

private:
    std::function<std::string(const sym::Expr &)> variable_name_;
    std::unordered_map<sym::Expr, std::string, sym::ExprHash> temporaries_;
    int next_temporary_ = 0;
    bool dual_ = false;

    std::string print(const sym::Expr &e, int context) const;
    std::string print_condition(const sym::Expr &e, int context) const;
};

} // namespace vhdl

#endif
