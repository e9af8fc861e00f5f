// Forward-mode derivatives in the generated model: a Dual value carries its
// derivatives by the model's across and input quantities; the definitions
// evaluated on Duals seeded with unit derivatives give every Jacobian term.
#include "code_names.h"
#include "cpp_printer.h"

namespace vhdl {

namespace {

// The Dual type and its arithmetic: each operation's value as on doubles,
// its derivatives by the chain rule.
const char kDualArithmetic[] = R"(struct Dual {
    double v;
    double d[BASES];
    Dual() = default;
    Dual(double c) : v(c), d{} {}
};

// r with value `value` and derivatives `slope` times a's.
inline Dual chain(const Dual &a, double value, double slope)
{
    Dual r;
    r.v = value;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = slope * a.d[k];
    return r;
}

inline Dual operator+(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = a.v + b.v;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = a.d[k] + b.d[k];
    return r;
}

inline Dual operator-(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = a.v - b.v;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = a.d[k] - b.d[k];
    return r;
}

inline Dual operator-(const Dual &a) { return chain(a, -a.v, -1.0); }

inline Dual operator*(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = a.v * b.v;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = a.d[k] * b.v + a.v * b.d[k];
    return r;
}

inline Dual operator/(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = a.v / b.v;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = (a.d[k] - r.v * b.d[k]) / b.v;
    return r;
}

inline bool operator<(const Dual &a, const Dual &b) { return a.v < b.v; }
inline bool operator<=(const Dual &a, const Dual &b) { return a.v <= b.v; }
inline bool operator>(const Dual &a, const Dual &b) { return a.v > b.v; }
inline bool operator>=(const Dual &a, const Dual &b) { return a.v >= b.v; }
inline bool operator==(const Dual &a, const Dual &b) { return a.v == b.v; }
inline bool operator!=(const Dual &a, const Dual &b) { return a.v != b.v; }

inline Dual sqrt(const Dual &a) { const double s = std::sqrt(a.v); return chain(a, s, 0.5 / s); }
inline Dual exp(const Dual &a) { const double e = std::exp(a.v); return chain(a, e, e); }
inline Dual log(const Dual &a) { return chain(a, std::log(a.v), 1.0 / a.v); }
inline Dual log10(const Dual &a) { return chain(a, std::log10(a.v), 1.0 / (a.v * 2.302585092994046)); }
inline Dual log2(const Dual &a) { return chain(a, std::log2(a.v), 1.0 / (a.v * 0.6931471805599453)); }
inline Dual sin(const Dual &a) { return chain(a, std::sin(a.v), std::cos(a.v)); }
inline Dual cos(const Dual &a) { return chain(a, std::cos(a.v), -std::sin(a.v)); }
inline Dual tan(const Dual &a) { const double t = std::tan(a.v); return chain(a, t, 1.0 + t * t); }
inline Dual asin(const Dual &a) { return chain(a, std::asin(a.v), 1.0 / std::sqrt(1.0 - a.v * a.v)); }
inline Dual acos(const Dual &a) { return chain(a, std::acos(a.v), -1.0 / std::sqrt(1.0 - a.v * a.v)); }
inline Dual atan(const Dual &a) { return chain(a, std::atan(a.v), 1.0 / (1.0 + a.v * a.v)); }
inline Dual sinh(const Dual &a) { return chain(a, std::sinh(a.v), std::cosh(a.v)); }
inline Dual cosh(const Dual &a) { return chain(a, std::cosh(a.v), std::sinh(a.v)); }
inline Dual tanh(const Dual &a) { const double t = std::tanh(a.v); return chain(a, t, 1.0 - t * t); }
inline Dual asinh(const Dual &a) { return chain(a, std::asinh(a.v), 1.0 / std::sqrt(a.v * a.v + 1.0)); }
inline Dual acosh(const Dual &a) { return chain(a, std::acosh(a.v), 1.0 / std::sqrt(a.v * a.v - 1.0)); }
inline Dual atanh(const Dual &a) { return chain(a, std::atanh(a.v), 1.0 / (1.0 - a.v * a.v)); }
inline Dual fabs(const Dual &a) { return chain(a, std::fabs(a.v), a.v < 0.0 ? -1.0 : 1.0); }
inline Dual floor(const Dual &a) { return chain(a, std::floor(a.v), 0.0); }
inline Dual ceil(const Dual &a) { return chain(a, std::ceil(a.v), 0.0); }
inline Dual round(const Dual &a) { return chain(a, std::round(a.v), 0.0); }
inline Dual trunc(const Dual &a) { return chain(a, std::trunc(a.v), 0.0); }
inline Dual sign_of(const Dual &a) { return chain(a, a.v > 0.0 ? 1.0 : (a.v < 0.0 ? -1.0 : a.v), 0.0); }
inline Dual fmin(const Dual &a, const Dual &b) { return b.v < a.v ? b : a; }
inline Dual fmax(const Dual &a, const Dual &b) { return b.v > a.v ? b : a; }
inline Dual atan2(const Dual &y, const Dual &x)
{
    Dual r;
    r.v = std::atan2(y.v, x.v);
    const double s = x.v * x.v + y.v * y.v;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = (x.v * y.d[k] - y.v * x.d[k]) / s;
    return r;
}
inline Dual hypot(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = std::hypot(a.v, b.v);
    for (int k = 0; k < BASES; ++k)
        r.d[k] = (a.v * a.d[k] + b.v * b.d[k]) / r.v;
    return r;
}
inline Dual pow(const Dual &a, const Dual &b)
{
    Dual r;
    r.v = std::pow(a.v, b.v);
    const double da = b.v * std::pow(a.v, b.v - 1.0);
    const bool varies = [&] {
        for (int k = 0; k < BASES; ++k)
            if (b.d[k] != 0.0)
                return true;
        return false;
    }();
    const double db = varies ? r.v * std::log(a.v) : 0.0;
    for (int k = 0; k < BASES; ++k)
        r.d[k] = da * a.d[k] + (varies ? db * b.d[k] : 0.0);
    return r;
}
)";

} // namespace

// Must be written ahead of write_forward_code's output, which declares Dual members. BASES comes
// before the arithmetic because the text sizes Dual's array and bounds its loops with it.
void write_dual_arithmetic(std::ostream &o, const CodeNames &cn)
{
    // Two rules in the arithmetic are easy to break. Comparisons look at values alone, and fmin
    // and fmax hand on one operand whole, with its derivatives. pow takes the logarithm only if
    // the exponent has a nonzero derivative: for -2 to a constant 3 the slope is 3 * (-2)^2 = 12,
    // where log(-2) would have turned it into NaN.
    o << "namespace {\n\n"
      << "// Forward-mode derivatives: a value and its derivatives by the model's\n"
      << "// across and input quantities, in their declaration order.\n"
      << "enum { BASES = " << cn.jac.base_count() << " };\n\n"
      << kDualArithmetic << "\n} // namespace\n\n";
}

// Writes the struct, then seed, then dual_quantities. forward_evaluation emits calls to these by
// name, so the names and parameters in both places must change together.
void write_forward_code(std::ostream &o, const CodeNames &cn)
{
    o << "// The model's values as Duals.\nstruct DualValues {\n";
    for (const std::string &g : cn.generic_field)
        o << "    Dual " << g << ";\n";
    for (const std::string &q : cn.quantity_field)
        o << "    Dual " << q << ";\n";
    o << "};\n\n"
      << "// v's generics and inputs as constants, each across and input quantity\n"
      << "// with the unit derivative by itself.\n"
      << "static inline void seed(const Values &v, DualValues &d)\n{\n";
    // The assignment goes through Dual's constructor from double, which zeroes the derivatives;
    // that is what makes a generic a constant.
    for (const std::string &g : cn.generic_field)
        o << "    d." << g << " = v." << g << ";\n";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q) {
        const int k = cn.jac.base_of(static_cast<int>(q));
        // A negative index means the quantity is no base. seed leaves it alone, and Dual's
        // defaulted constructor leaves it indeterminate, so a definition has to assign it before
        // it is read.
        if (k < 0)
            continue;
        const std::string &f = cn.quantity_field[q];
        // The value goes first because assigning it clears the whole derivative array; the other
        // way round the 1.0 would be lost. With three bases and k = 1 the array ends as {0, 1, 0}.
        o << "    d." << f << " = v." << f << ";\n    d." << f << ".d[" << k << "] = 1.0;\n";
    }
    o << "}\n\n"
      << "// The definitions on Duals, each after those it uses.\n"
      << "static inline void dual_quantities(DualValues &d)\n{\n";
    // With no definitions the emitted body would not use its parameter, and the cast keeps
    // compilers from warning about it.
    if (cn.x.definitions.empty())
        o << "    (void)d;\n";
    // One printer serves the whole emitted function, so temporaries declared for one definition
    // stay in scope for the later ones.
    CppPrinter p([&cn](const sym::Expr &v) { return cn.dual_text(v); }, true);
    // The emitted assignments carry the derivatives along by themselves. With bases x = 3 and y =
    // 4, a definition x * y gets the value 12 and the derivatives {1 * 4 + 3 * 0, 0 * 4 + 3 * 1} =
    // {4, 3}. The order of the definitions matters, since each reads fields that earlier ones have
    // set.
    for (const Definition &def : cn.x.definitions) {
        // The temporaries from share must be written before the expression that uses them; C++17
        // evaluates the operands of << from left to right, which keeps the two calls in that
        // order.
        o << "    " << cn.source_comment(def.at) << "\n"
          << p.share({def.value}, "    ") << "    d." << cn.quantity_field[def.quantity] << " = "
          << p.expression(def.value) << ";\n";
    }
    o << "}\n\n";
}

// Returns statements to paste into an emitted function that has a Values named v in scope. They
// declare d and the q_ constants, so the text can go into a given block just once.
std::string forward_evaluation(const CodeNames &cn, const std::string &indent)
{
    std::string out = indent + "DualValues d;\n" + indent + "seed(v, d);\n" + indent + "dual_quantities(d);\n";
    // A fresh printer is needed here: the temporaries of dual_quantities are local to that
    // function and can't be named from this text.
    CppPrinter p([&cn](const sym::Expr &v) { return cn.dual_text(v); }, true);
    for (size_t q = 0; q < cn.m.quantities.size(); ++q) {
        // A quantity without a charge gets no q_ constant, so other emitted text must not refer to
        // one for it.
        if (cn.x.charge[q].empty())
            continue;
        out += p.share({cn.x.charge[q]}, indent);
        // Keeping the charge as a Dual gives its value and its derivative by base k, as .d[k],
        // from a single evaluation.
        out += indent + "const Dual q_" + cn.quantity_field[q] + " = " + p.expression(cn.x.charge[q]) + ";\n";
    }
    return out;
}

} // namespace vhdl
