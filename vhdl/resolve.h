// Names, natures and types: checks one architecture with its entity against
// the packages the file uses and the language's type rules, and gives the
// model's items in the order the host numbers them.
#ifndef AMS_VHDL_RESOLVE_H
#define AMS_VHDL_RESOLVE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "syntax.h"

namespace vhdl {

enum class Type { Real, Integer, Boolean };
const char *type_name(Type t);

struct ModelGeneric {
    std::string name; // as declared (lower case unless extended)
    Type type = Type::Real;
    std::optional<double> default_value;
    Location at;
};

struct ModelPin {
    std::string name;
    std::string nature;
    Location at;
};

struct ModelQuantity {
    enum class Role { Input, Across, Through, Free };
    std::string name;
    Role role = Role::Input;
    int plus = -1;  // 0-based pin; branch quantities only
    int minus = -1; // -1: the nature's reference
    Location at;
};

struct ModelConstant {
    std::string name;
    Type type = Type::Real;
    SyntaxPtr value;
    Location at;
};

// What a name in an expression stands for.
struct Symbol {
    enum class Kind { Generic, Pin, Quantity, Constant, MathConstant, BooleanLiteral };
    Kind kind = Kind::Generic;
    int index = 0;    // into the model's list of that kind
    double value = 0; // MathConstant, BooleanLiteral (1 or 0)
};

struct Model {
    std::string entity;
    std::string architecture;
    std::vector<ModelGeneric> generics;
    std::vector<ModelPin> pins;
    // Inputs (port order), then branch quantities (declaration order, each
    // branch's across before its through), then free quantities.
    std::vector<ModelQuantity> quantities;
    std::vector<ModelConstant> constants;
    std::map<std::string, Symbol> symbols;
    bool math_real = false; // ieee.math_real is used: its functions may be called
    StatementList statements;
    Location at; // the architecture's name
};

// One model per architecture, in file order.
Result<std::vector<Model>> resolve_design_file(const DesignFile &file);

} // namespace vhdl

#endif
