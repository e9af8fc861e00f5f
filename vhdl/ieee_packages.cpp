/*
 * Looks names up in fixed tables of natures, packages, constants and functions by scanning from
 * the top and returning the first exact match. Matching respects case and the tables are written
 * in lower case, which suits identifiers that the lexer has already folded. A hit is a pointer
 * into a constant table, so callers neither free it nor worry about its lifetime; a miss is a null
 * pointer or false. Nothing is built at run time and no state is shared between calls.
 */
#include "ieee_packages.h"

#include <cmath>
#include <limits>

namespace vhdl {

namespace {

// Each row follows the field order of NatureInfo, so a swapped pair of names would still compile.
// A through type may stand in several rows: "force" and "torque" each appear twice, both times
// with mechanical_systems as the package.
const NatureInfo kNatures[] = {
    {"electrical", "voltage", "current", "electrical_ref", "electrical_systems"},
    {"magnetic", "mmf", "magnetic_flux", "magnetic_ref", "electrical_systems"},
    {"translational", "displacement", "force", "translational_ref", "mechanical_systems"},
    {"translational_velocity", "velocity", "force", "translational_velocity_ref", "mechanical_systems"},
    {"rotational", "angle", "torque", "rotational_ref", "mechanical_systems"},
    {"rotational_velocity", "angular_velocity", "torque", "rotational_velocity_ref", "mechanical_systems"},
    {"fluidic", "pressure", "vflow_rate", "fluidic_ref", "fluidic_systems"},
    {"thermal", "temperature", "heat_flow", "thermal_ref", "thermal_systems"},
    {"radiant", "illuminance", "optic_flux", "radiant_ref", "radiant_systems"},
};

// Packages are listed apart from the names they hold, so a new package needs an entry here as well
// as its rows in the other tables.
const char *const kPackages[] = {"math_real",       "electrical_systems", "mechanical_systems",    "fluidic_systems",
                                 "thermal_systems", "radiant_systems",    "fundamental_constants", "material_constants",
                                 "energy_systems"};

// The digits exceed what a double holds, so each literal rounds to the nearest representable
// value. phys_q_over_k is written as a quotient of the two values above it, about 11604.5, and
// must be edited together with them.
const ConstantInfo kConstants[] = {
    {"math_e", 2.71828182845904523536, "math_real"},
    {"math_1_over_e", 0.36787944117144232160, "math_real"},
    {"math_pi", 3.14159265358979323846, "math_real"},
    {"math_2_pi", 6.28318530717958647693, "math_real"},
    {"math_1_over_pi", 0.31830988618379067154, "math_real"},
    {"math_pi_over_2", 1.57079632679489661923, "math_real"},
    {"math_pi_over_3", 1.04719755119659774615, "math_real"},
    {"math_pi_over_4", 0.78539816339744830962, "math_real"},
    {"math_3_pi_over_2", 4.71238898038468985769, "math_real"},
    {"math_log_of_2", 0.69314718055994530942, "math_real"},
    {"math_log_of_10", 2.30258509299404568402, "math_real"},
    {"math_log2_of_e", 1.44269504088896340736, "math_real"},
    {"math_log10_of_e", 0.43429448190325182765, "math_real"},
    {"math_sqrt_2", 1.41421356237309504880, "math_real"},
    {"math_1_over_sqrt_2", 0.70710678118654752440, "math_real"},
    {"math_sqrt_pi", 1.77245385090551602730, "math_real"},
    {"math_deg_to_rad", 0.01745329251994329577, "math_real"},
    {"math_rad_to_deg", 57.29577951308232087680, "math_real"},
    {"phys_q", 1.602176634e-19, "fundamental_constants"},
    {"phys_k", 1.380649e-23, "fundamental_constants"},
    {"phys_h", 6.62607015e-34, "fundamental_constants"},
    {"phys_c", 299792458.0, "fundamental_constants"},
    {"phys_eps0", 8.8541878128e-12, "fundamental_constants"},
    {"phys_mu0", 1.25663706212e-6, "fundamental_constants"},
    {"phys_q_over_k", 1.602176634e-19 / 1.380649e-23, "fundamental_constants"},
    {"phys_sigma", 5.670374419e-8, "fundamental_constants"},
    {"phys_na", 6.02214076e23, "fundamental_constants"},
    {"phys_k2c", 273.15, "fundamental_constants"},
};

// The two numbers are the smallest and largest argument counts: log and arctan take one or two
// arguments, realmax and realmin exactly two.
const FunctionInfo kFunctions[] = {
    {"sqrt", 1, 1},  {"exp", 1, 1},   {"log", 1, 2},     {"log10", 1, 1},   {"log2", 1, 1},    {"sin", 1, 1},
    {"cos", 1, 1},   {"tan", 1, 1},   {"arcsin", 1, 1},  {"arccos", 1, 1},  {"arctan", 1, 2},  {"sinh", 1, 1},
    {"cosh", 1, 1},  {"tanh", 1, 1},  {"arcsinh", 1, 1}, {"arccosh", 1, 1}, {"arctanh", 1, 1}, {"ceil", 1, 1},
    {"floor", 1, 1}, {"round", 1, 1}, {"trunc", 1, 1},   {"sign", 1, 1},    {"realmax", 2, 2}, {"realmin", 2, 2},
};

} // namespace

bool is_known_package(const std::string &name)
{
    for (const char *p : kPackages)
        if (name == p)
            return true;
    return false;
}

const NatureInfo *find_nature(const std::string &name)
{
    for (const NatureInfo &n : kNatures)
        if (name == n.name)
            return &n;
    return nullptr;
}

// Writes *package only on a match, so the caller must test the result before reading it. For
// "temperature" it stores "thermal_systems" and returns true.
bool is_real_subtype(const std::string &type, std::string *package)
{
    // The first hit settles the package, so rows that share a type name must also share their
    // package.
    for (const NatureInfo &n : kNatures)
        if (type == n.across || type == n.through) {
            *package = n.package;
            return true;
        }
    return false;
}

const ConstantInfo *find_constant(const std::string &name)
{
    for (const ConstantInfo &c : kConstants)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Gives the arity range along with the name; comparing it with the actual number of arguments is
// left to the caller.
const FunctionInfo *find_math_function(const std::string &name)
{
    for (const FunctionInfo &f : kFunctions)
        if (name == f.name)
            return &f;
    return nullptr;
}

} // namespace vhdl
