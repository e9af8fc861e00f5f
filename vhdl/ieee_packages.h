// The IEEE packages a model may use, known to the compiler itself: their
// natures with across, through and reference names, the mathematical
// functions and constants, and the physical constants.
#ifndef AMS_VHDL_IEEE_PACKAGES_H
#define AMS_VHDL_IEEE_PACKAGES_H

#include <string>

namespace vhdl {

struct NatureInfo {
    const char *name;
    const char *across;    // the across type's name
    const char *through;   // the through type's name
    const char *reference; // the reference terminal's name
    const char *package;
};

struct ConstantInfo {
    const char *name;
    double value;
    const char *package;
};

// Functions of ieee.math_real that models call, with their arity.
struct FunctionInfo {
    const char *name;
    int min_args, max_args;
};

bool is_known_package(const std::string &name);
const NatureInfo *find_nature(const std::string &name);
// A nature whose across or through type is `type`, for quantity declarations
// such as "quantity t : temperature".
bool is_real_subtype(const std::string &type, std::string *package);
const ConstantInfo *find_constant(const std::string &name);
const FunctionInfo *find_math_function(const std::string &name);

} // namespace vhdl

#endif
