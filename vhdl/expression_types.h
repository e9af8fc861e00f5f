// The language's type rules on expressions: every name known (declared, a
// package's constant or function), real and integer never mixed without a
// conversion, booleans only where a truth value goes.
#ifndef AMS_VHDL_EXPRESSION_TYPES_H
#define AMS_VHDL_EXPRESSION_TYPES_H

#include <set>
#include <string>

#include "resolve.h"

namespace vhdl {

// The packages a design file uses with .all.
struct Packages {
    std::set<std::string> used;
    bool has(const std::string &p) const { return used.count(p) != 0; }
};

// "type mismatch: WHAT, not GOT" with a hint for integers.
Diagnostic type_mismatch(Location at, const std::string &what, Type got);

class ExpressionTypes {
public:
    // Package constants and boolean literals are added to m's symbols when used.
    ExpressionTypes(const Packages &packages, Model &m) : packages_(packages), m_(m) {}

    Result<Type> check(const SyntaxExpr &e);
    Result<const Symbol *> lookup(const SyntaxExpr &e);

private:
    const Packages &packages_;
    Model &m_;

    Result<Type> symbol_type(const Symbol &s, const SyntaxExpr &e);
    Result<Type> binary(const SyntaxExpr &e);
    Result<Type> call(const SyntaxExpr &e);
};

} // namespace vhdl

#endif
