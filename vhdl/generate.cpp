#include "generate.h"

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "cpp_printer.h"
#include "symbolic/calculus.h"

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

const std::set<std::string> kCppWords = {
    "alignas", "alignof", "asm", "auto", "bool", "catch", "char", "class", "const", "constexpr", "continue",
    "decltype", "default", "delete", "do", "double", "dynamic_cast", "enum", "explicit", "export", "extern",
    "false", "float", "friend", "goto", "inline", "int", "long", "mutable", "namespace", "noexcept", "nullptr",
    "operator", "private", "protected", "public", "short", "signed", "sizeof", "static", "static_assert",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "char16_t", "char32_t", "wchar_t", "int8_t", "int32_t"};

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A C++ identifier for a VHDL one: extended identifiers lose what C++
// cannot spell, C++ words get a trailing underscore, and clashes a number.
class Names {
public:
    std::string make(const std::string &vhdl_name)
    {
        std::string s;
        for (char c : vhdl_name)
            s += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
        if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
            s = "q_" + s;
        if (kCppWords.count(s) || s.rfind("__", 0) == 0)
            s += "_";
        std::string name = s;
        for (int n = 2; !used_.insert(name).second; ++n)
            name = s + "_" + std::to_string(n);
        return name;
    }

private:
    std::set<std::string> used_;
};

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string json_number(double v)
{
    std::string s = cpp_double(v);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// One reserved Jacobian location: d(flow at row pin)/d(column).
struct JacobianEntry {
    int row = 0;           // 0-based pin
    bool column_pin = false;
    int column = 0;        // 0-based pin, or 1-based input number
    std::string column_name;
    sym::Expr term;        // of the flow; constant 0 where only the charge has one
    sym::Expr charge_term; // of the pin's charge
};

class Generator {
public:
    Generator(const ExplicitModel &m, const std::string &source_name, const std::vector<std::string> &lines)
        : x_(m), m_(m.model), source_(source_name), lines_(lines),
          printer_([this](const sym::Expr &v) { return variable_text(v); })
    {
        for (const ModelGeneric &g : m_.generics)
            generic_field_.push_back(names_.make(g.name));
        for (const ModelQuantity &q : m_.quantities)
            quantity_field_.push_back(names_.make(q.name));
        int host = 0;
        for (const ModelQuantity &q : m_.quantities) {
            host_index_.push_back(q.role == Role::Free ? -1 : host);
            host += q.role != Role::Free;
            if (q.role == Role::Input)
                inputs_.push_back(static_cast<int>(host_index_.size()) - 1);
        }
        derivatives();
        locations();
    }

    GeneratedModel run()
    {
        GeneratedModel g;
        g.name = upper(m_.architecture) + "-" + upper(m_.entity);
        g.jacobian_locations = static_cast<int>(locations_.size());
        g.cpp = cpp(g.name);
        g.interface = interface(g.name);
        return g;
    }

private:
    const ExplicitModel &x_;
    const Model &m_;
    std::string source_;
    const std::vector<std::string> &lines_;
    CppPrinter printer_;
    Names names_;
    std::vector<std::string> generic_field_, quantity_field_;
    std::vector<int> host_index_; // quantity -> host's quantity number, -1 for free ones
    std::vector<int> inputs_;     // quantities that are inputs, column 'C' order
    // derivative_[q][b]: total derivative of defined quantity q by base quantity b
    std::map<int, std::map<int, sym::Expr>> derivative_;
    std::map<int, std::map<int, sym::Expr>> charge_derivative_; // the same for charges
    std::vector<JacobianEntry> locations_;

    std::string variable_text(const sym::Expr &v) const
    {
        const size_t i = v.variable_index();
        if (i < generic_field_.size())
            return "v." + generic_field_[i];
        return "v." + quantity_field_[i - generic_field_.size()];
    }

    std::string enum_of(int q) const { return "Q_" + upper(quantity_field_[q]); }
    std::string pin_enum(int p) const { return "PIN_" + upper(names_pin(p)); }
    std::string names_pin(int p) const { return m_.pins[p].name; }
    bool is_base(int q) const { return m_.quantities[q].role == Role::Input || m_.quantities[q].role == Role::Across; }

    // Chain rule through the definitions, in their order.
    void derivatives()
    {
        for (const Definition &d : x_.definitions) {
            std::map<int, sym::Expr> &out = derivative_[d.quantity];
            for (size_t b = 0; b < m_.quantities.size(); ++b) {
                if (!is_base(static_cast<int>(b)))
                    continue;
                sym::Expr total = sym::differentiate(d.value, x_.quantity_vars[b]);
                for (const Definition &e : x_.definitions) {
                    if (e.quantity == d.quantity)
                        break;
                    if (!sym::depends_on(d.value, x_.quantity_vars[e.quantity]))
                        continue;
                    const sym::Expr inner = derivative_[e.quantity][static_cast<int>(b)];
                    total = sym::add(total, sym::mul(sym::differentiate(d.value, x_.quantity_vars[e.quantity]), inner));
                }
                out[static_cast<int>(b)] = total;
            }
            // Charges are functions of across and input quantities alone.
            if (!x_.charge[d.quantity].empty())
                for (size_t b = 0; b < m_.quantities.size(); ++b)
                    if (is_base(static_cast<int>(b)))
                        charge_derivative_[d.quantity][static_cast<int>(b)] =
                            sym::differentiate(x_.charge[d.quantity], x_.quantity_vars[b]);
        }
    }

    const sym::Expr &derivative_of(const std::map<int, std::map<int, sym::Expr>> &table, int q, int b) const
    {
        static const sym::Expr zero = sym::constant(0.0);
        auto it = table.find(q);
        if (it == table.end())
            return zero;
        auto jt = it->second.find(b);
        return jt == it->second.end() ? zero : jt->second;
    }

    // The sign with which through quantity q enters the flow of pin p.
    int flow_sign(int q, int p) const
    {
        const ModelQuantity &t = m_.quantities[q];
        return (t.plus == p ? 1 : 0) - (t.minus == p ? 1 : 0);
    }

    static sym::Expr accumulate(sym::Expr sum, int sign, const sym::Expr &term)
    {
        if (sign > 0)
            return sym::add(sum, term);
        if (sign < 0)
            return sym::sub(sum, term);
        return sum;
    }

    // d(flow or charge at pin r)/d(input j), from a table of derivatives.
    sym::Expr by_input(const std::map<int, std::map<int, sym::Expr>> &table, int r, int input) const
    {
        sym::Expr term = sym::constant(0.0);
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Through)
                term = accumulate(term, flow_sign(static_cast<int>(q), r), derivative_of(table, static_cast<int>(q), input));
        return term;
    }

    // d(flow or charge at pin r)/d(node of pin col), through the across quantities.
    sym::Expr by_pin(const std::map<int, std::map<int, sym::Expr>> &table, int r, int col) const
    {
        sym::Expr term = sym::constant(0.0);
        for (size_t q = 0; q < m_.quantities.size(); ++q) {
            if (m_.quantities[q].role != Role::Through)
                continue;
            sym::Expr sum = sym::constant(0.0);
            for (size_t a = 0; a < m_.quantities.size(); ++a)
                if (m_.quantities[a].role == Role::Across)
                    sum = accumulate(sum, flow_sign(static_cast<int>(a), col),
                                     derivative_of(table, static_cast<int>(q), static_cast<int>(a)));
            term = accumulate(term, flow_sign(static_cast<int>(q), r), sum);
        }
        return term;
    }

    // Row by row, inputs then pins: every structurally nonzero entry.
    void locations()
    {
        for (size_t row = 0; row < m_.pins.size(); ++row) {
            const int r = static_cast<int>(row);
            for (size_t j = 0; j < inputs_.size(); ++j) {
                const sym::Expr f = by_input(derivative_, r, inputs_[j]), c = by_input(charge_derivative_, r, inputs_[j]);
                if (!f.is_constant(0.0) || !c.is_constant(0.0))
                    locations_.push_back({r, false, static_cast<int>(j) + 1, quantity_field_[inputs_[j]], f, c});
            }
            for (size_t col = 0; col < m_.pins.size(); ++col) {
                const sym::Expr f = by_pin(derivative_, r, static_cast<int>(col));
                const sym::Expr c = by_pin(charge_derivative_, r, static_cast<int>(col));
                if (!f.is_constant(0.0) || !c.is_constant(0.0))
                    locations_.push_back({r, true, static_cast<int>(col), m_.pins[col].name, f, c});
            }
        }
    }

    // The charge at each pin: the through quantities' charges by their signs.
    std::vector<sym::Expr> pin_charges() const
    {
        std::vector<sym::Expr> out;
        for (size_t p = 0; p < m_.pins.size(); ++p) {
            sym::Expr sum = sym::constant(0.0);
            for (size_t q = 0; q < m_.quantities.size(); ++q)
                if (!x_.charge[q].empty())
                    sum = accumulate(sum, flow_sign(static_cast<int>(q), static_cast<int>(p)), x_.charge[q]);
            out.push_back(sum);
        }
        return out;
    }

    std::string location_enum(const JacobianEntry &l) const
    {
        return "LOC_" + upper(m_.pins[l.row].name) + "_" + upper(l.column_name);
    }

    std::string source_comment(vhdl::Location at) const
    {
        std::string line = at.line >= 1 && at.line <= static_cast<int>(lines_.size()) ? lines_[at.line - 1] : "";
        const size_t b = line.find_first_not_of(" \t");
        line = b == std::string::npos ? "" : line.substr(b);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        return "// " + source_ + ":" + std::to_string(at.line) + ": " + line;
    }

    std::string cpp(const std::string &name)
    {
        std::ostringstream o;
        o << "// " << name << ": architecture " << m_.architecture << " of " << m_.entity << ", compiled by ams-vhdl from "
          << source_ << ".\n"
          << "// Everything but the descriptor has internal linkage; the host reaches the\n"
          << "// entries through elab_funcs, its tables and the registered callback.\n"
          << "#include <cmath>\n#include <limits>\n\n"
          << "#include \"ac_functions.h\"\n#include \"ams_host_services.h\"\n#include \"ams_records.h\"\n\n"
          << "extern \"C\" {\n\n";
        enums(o);
        o << "// Written by each instance's elaboration, read by nobody.\n"
          << "static void *volatile rg = nullptr;\n\n";
        values_struct(o);
        helpers(o);
        read_inputs(o);
        compute_quantities(o);
        compute_real(o);
        operating_point(o);
        compute_ac(o);
        iterations(o);
        elaboration(o);
        o << "} // extern \"C\"\n";
        return o.str();
    }

    void enums(std::ostringstream &o)
    {
        if (!m_.generics.empty()) {
            o << "enum { ";
            for (size_t g = 0; g < m_.generics.size(); ++g)
                o << (g ? ", " : "") << "G_" << upper(generic_field_[g]) << " = " << g;
            o << " };\n";
        }
        o << "enum { ";
        bool first = true;
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (host_index_[q] >= 0) {
                o << (first ? "" : ", ") << enum_of(static_cast<int>(q)) << " = " << host_index_[q];
                first = false;
            }
        o << " };\n";
        o << "enum { ";
        for (size_t p = 0; p < m_.pins.size(); ++p)
            o << (p ? ", " : "") << pin_enum(static_cast<int>(p)) << " = " << p + 1;
        o << " };\n";
        if (!locations_.empty()) {
            o << "// d(flow at the row pin)/d(the column's value)\n";
            o << "enum { ";
            for (size_t l = 0; l < locations_.size(); ++l)
                o << location_enum(locations_[l]) << " = " << l + 1 << ", ";
            o << "JACOBIAN_LOCATIONS = " << locations_.size() << " };\n";
        } else
            o << "enum { JACOBIAN_LOCATIONS = 0 };\n";
        o << "enum { END_COMPUTED_KIND = 3 };\n\n";
    }

    void values_struct(std::ostringstream &o)
    {
        o << "// The model's values at one point.\nstruct Values {\n";
        for (size_t g = 0; g < m_.generics.size(); ++g)
            o << "    double " << generic_field_[g] << "; // generic\n";
        static const char *role[] = {"input", "across", "through", "free"};
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            o << "    double " << quantity_field_[q] << "; // " << role[static_cast<int>(m_.quantities[q].role)]
              << "\n";
        o << "};\n\n";
    }

    bool any_across() const
    {
        for (const ModelQuantity &q : m_.quantities)
            if (q.role == Role::Across)
                return true;
        return false;
    }

    void helpers(std::ostringstream &o)
    {
        if (any_across())
            o << "// Value of an across quantity: its plus node less its minus node, if any.\n"
              << "static inline double across_value(const ams_quantity *a)\n{\n"
              << "    double v = *ams_node_value(a->plus);\n"
              << "    if (a->minus)\n        v = v - *ams_node_value(a->minus);\n    return v;\n}\n\n"
              << "static inline ac_complex across_ac_value(const ams_quantity *a)\n{\n"
              << "    ac_complex v = *ams_node_ac_value(a->plus);\n"
              << "    if (a->minus) {\n"
              << "        v.re = v.re - ams_node_ac_value(a->minus)->re;\n"
              << "        v.im = v.im - ams_node_ac_value(a->minus)->im;\n    }\n    return v;\n}\n\n";
        o << "static inline double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : x); }\n\n";
    }

    void read_inputs(std::ostringstream &o)
    {
        o << "// Generics and input quantities from the records.\n"
          << "static inline void read_inputs(const ams_instance *inst, Values &v)\n{\n";
        if (m_.generics.empty() && inputs_.empty())
            o << "    (void)inst;\n    (void)v;\n";
        for (size_t g = 0; g < m_.generics.size(); ++g)
            o << "    v." << generic_field_[g] << " = ams_generic_value(inst, G_" << upper(generic_field_[g]) << ");\n";
        for (int q : inputs_)
            o << "    v." << quantity_field_[q] << " = *ams_qty(inst, " << enum_of(q) << ")->value;\n";
        o << "}\n\n";
    }

    void compute_quantities(std::ostringstream &o)
    {
        o << "// Through and free quantities, each after those it uses"
          << (x_.has_charges() ? ";\n// the 'dot terms are the host's, through the charges" : "") << ".\n"
          << "static inline void compute_quantities(Values &v)\n{\n";
        if (x_.definitions.empty())
            o << "    (void)v;\n";
        for (const Definition &d : x_.definitions) {
            CppPrinter p([this](const sym::Expr &v) { return variable_text(v); });
            o << "    " << source_comment(d.at) << "\n";
            const std::string shared = p.share({d.value}, "    ");
            o << shared << "    v." << quantity_field_[d.quantity] << " = " << p.expression(d.value) << ";\n";
        }
        o << "}\n\n";
    }

    void pins_refresh(std::ostringstream &o, bool ac)
    {
        for (size_t p = 0; p < m_.pins.size(); ++p) {
            const std::string t = "ams_pin(inst, " + pin_enum(static_cast<int>(p)) + ")";
            if (!ac)
                o << "    " << t << "->flow = 0.0;\n    *ams_node_value(" << t << ") = VPin("
                  << pin_enum(static_cast<int>(p)) << ");\n";
            else
                o << "    " << t << "->ac_flow.re = 0.0;\n    " << t << "->ac_flow.im = 0.0;\n    VPin_Complex(ams_node_ac_value("
                  << t << "), " << pin_enum(static_cast<int>(p)) << ");\n";
        }
    }

    void compute_real(std::ostringstream &o)
    {
        o << "// Flows are cleared first so nothing carries over between computations.\n"
          << "static void compute_real(ams_instance *inst, Values &v)\n{\n";
        pins_refresh(o, false);
        o << "    read_inputs(inst, v);\n";
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Across) {
                const std::string f = "v." + quantity_field_[q];
                o << "    " << f << " = across_value(ams_qty(inst, " << enum_of(static_cast<int>(q)) << "));\n"
                  << "    *ams_qty(inst, " << enum_of(static_cast<int>(q)) << ")->value = " << f << ";\n";
            }
        o << "    compute_quantities(v);\n";
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Through) {
                const std::string n = quantity_field_[q] + "_q";
                o << "    ams_quantity *" << n << " = ams_qty(inst, " << enum_of(static_cast<int>(q)) << ");\n"
                  << "    *" << n << "->value = v." << quantity_field_[q] << ";\n"
                  << "    " << n << "->plus->flow = " << n << "->plus->flow + v." << quantity_field_[q] << ";\n"
                  << "    if (" << n << "->minus)\n        " << n << "->minus->flow = " << n << "->minus->flow - v."
                  << quantity_field_[q] << ";\n";
            }
        o << "}\n\n";
    }

    void operating_point(std::ostringstream &o)
    {
        o << "// The point AC mode linearises about: what the last real-mode computation\n"
          << "// left in the records.\n"
          << "static inline void operating_point(const ams_instance *inst, Values &v)\n{\n"
          << "    read_inputs(inst, v);\n";
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Across)
                o << "    v." << quantity_field_[q] << " = *ams_qty(inst, " << enum_of(static_cast<int>(q))
                  << ")->value;\n";
        o << "    compute_quantities(v);\n}\n\n";
    }

    // real_ac_mul(d, x_ac) summed over the quantities x an expression's
    // derivatives d (by quantity) are taken by.
    static std::string linear_ac(const std::map<int, sym::Expr> &derivatives, std::map<int, std::string> &ac_of,
                                 const CppPrinter &p)
    {
        std::string sum;
        for (const auto &[b, d] : derivatives) {
            if (d.is_constant(0.0))
                continue;
            const std::string term = "real_ac_mul(" + p.expression(d) + ", " + ac_of[b] + ")";
            sum = sum.empty() ? term : "ac_add(" + sum + ", " + term + ")";
        }
        return sum;
    }

    std::string ac_signature() const
    {
        return x_.has_charges() ? "(ams_instance *inst, const Values &v, ac_complex jw)"
                                : "(ams_instance *inst, const Values &v)";
    }
    std::string ac_call() const { return x_.has_charges() ? "compute_ac(inst, v, jw);\n" : "compute_ac(inst, v);\n"; }
    // j omega from the host, for the charges' share of AC flows and terms.
    std::string ac_prologue() const
    {
        return x_.has_charges() ? "    const ac_complex jw = sim_ztf_get_ac_orvo_numden(AMS_AC_TERM_J_OMEGA, "
                                  "real2complex(0.0));\n"
                                : "";
    }

    void compute_ac(std::ostringstream &o)
    {
        o << "// Small-signal quantities and flows around the operating point v"
          << (x_.has_charges() ? "; a charge's\n// share is j omega times its small-signal value" : "") << ".\n"
          << "static void compute_ac" << ac_signature() << "\n{\n";
        pins_refresh(o, true);
        std::map<int, std::string> ac_of;
        for (int q : inputs_)
            ac_of[q] = "*ams_qty(inst, " + enum_of(q) + ")->ac_value";
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Across) {
                const std::string n = quantity_field_[q] + "_ac";
                o << "    const ac_complex " << n << " = across_ac_value(ams_qty(inst, " << enum_of(static_cast<int>(q))
                  << "));\n    *ams_qty(inst, " << enum_of(static_cast<int>(q)) << ")->ac_value = " << n << ";\n";
                ac_of[static_cast<int>(q)] = n;
            }
        std::vector<sym::Expr> roots;
        for (const auto *table : {&derivative_, &charge_derivative_})
            for (const auto &[q, by] : *table)
                if (m_.quantities[q].role == Role::Through)
                    for (const auto &[b, d] : by)
                        if (!d.is_constant(0.0))
                            roots.push_back(d);
        CppPrinter p([this](const sym::Expr &v) { return variable_text(v); });
        o << p.share(roots, "    ");
        if (roots.empty())
            o << "    (void)v;\n";
        for (size_t q = 0; q < m_.quantities.size(); ++q) {
            if (m_.quantities[q].role != Role::Through)
                continue;
            std::string sum = linear_ac(derivative_[static_cast<int>(q)], ac_of, p);
            if (auto it = charge_derivative_.find(static_cast<int>(q)); it != charge_derivative_.end()) {
                const std::string charge = linear_ac(it->second, ac_of, p);
                if (!charge.empty()) {
                    const std::string dq = "ac_mul(jw, " + charge + ")";
                    sum = sum.empty() ? dq : "ac_add(" + sum + ", " + dq + ")";
                }
            }
            if (sum.empty())
                sum = "real2complex(0.0)";
            const std::string n = quantity_field_[q] + "_q";
            const std::string val = quantity_field_[q] + "_ac";
            o << "    ams_quantity *" << n << " = ams_qty(inst, " << enum_of(static_cast<int>(q)) << ");\n"
              << "    const ac_complex " << val << " = " << sum << ";\n"
              << "    *" << n << "->ac_value = " << val << ";\n"
              << "    " << n << "->plus->ac_flow.re = " << n << "->plus->ac_flow.re + " << val << ".re;\n"
              << "    " << n << "->plus->ac_flow.im = " << n << "->plus->ac_flow.im + " << val << ".im;\n"
              << "    if (" << n << "->minus) {\n"
              << "        " << n << "->minus->ac_flow.re = " << n << "->minus->ac_flow.re - " << val << ".re;\n"
              << "        " << n << "->minus->ac_flow.im = " << n << "->minus->ac_flow.im - " << val << ".im;\n"
              << "    }\n";
        }
        o << "}\n\n";
    }

    void iterations(std::ostringstream &o)
    {
        o << "static void ams__compute_explicit(ams_instance *inst)\n{\n    Values v;\n    compute_real(inst, v);\n}\n\n"
          << "static void ams__ac_compute_explicit(ams_instance *inst)\n{\n    Values v;\n"
          << "    operating_point(inst, v);\n" << ac_prologue() << "    " << ac_call() << "}\n\n";
        const bool charges = x_.has_charges();
        for (bool ac : {false, true}) {
            o << "static void ams__each_iter" << (ac ? "_AC" : "") << "(ams_instance *inst, int32_t jacobian)\n{\n"
              << "    Values v;\n";
            if (ac)
                o << "    operating_point(inst, v);\n" << ac_prologue() << "    " << ac_call();
            else
                o << "    compute_real(inst, v);\n";
            for (size_t p = 0; p < m_.pins.size(); ++p) {
                const std::string e = pin_enum(static_cast<int>(p));
                o << "    " << (ac ? "Set_Ipin_Complex(" : "Set_Ipin_Real(") << e << ", ams_pin(inst, " << e << ")->"
                  << (ac ? "ac_flow" : "flow") << ");\n";
            }
            // One printer for the function: the charges' temporaries serve the terms too.
            CppPrinter p([this](const sym::Expr &v) { return variable_text(v); });
            if (charges && !ac) {
                const std::vector<sym::Expr> q = pin_charges();
                o << "    // Charges, which the host integrates in a transient.\n" << p.share(q, "    ");
                for (size_t k = 0; k < m_.pins.size(); ++k)
                    o << "    Set_Qpin_Real(" << pin_enum(static_cast<int>(k)) << ", " << p.expression(q[k]) << ");\n";
            }
            if (!locations_.empty()) {
                o << "    if (jacobian) {\n";
                std::vector<sym::Expr> roots;
                for (const JacobianEntry &l : locations_) {
                    roots.push_back(l.term);
                    roots.push_back(l.charge_term);
                }
                o << p.share(roots, "        ");
                for (const JacobianEntry &l : locations_) {
                    const bool f = !l.term.is_constant(0.0), c = !l.charge_term.is_constant(0.0);
                    const std::string t = p.expression(l.term), ct = p.expression(l.charge_term);
                    if (ac) {
                        std::string z = f ? "real2complex(" + t + ")" : "";
                        if (c)
                            z = f ? "ac_add(" + z + ", ac_real_mul(jw, " + ct + "))" : "ac_real_mul(jw, " + ct + ")";
                        o << "        fas_add_mat_term_index_cmplx(" << location_enum(l) << ", " << z << ");\n";
                        continue;
                    }
                    if (f)
                        o << "        fas_add_mat_term_index(" << location_enum(l) << ", " << t << ");\n";
                    if (c)
                        o << "        fas_add_charge_term_index(" << location_enum(l) << ", " << ct << ");\n";
                }
                o << "    }\n";
            } else
                o << "    (void)jacobian;\n";
            o << "}\n\n";
        }
        o << "// Recomputes quantities in the host's mode; reports nothing.\n"
          << "static void ams__end_computed(ams_instance *inst)\n{\n"
          << "    vhdl_update_fas_envir(inst->object_index);\n"
          << "    if (IS_AC_MODE())\n        ams__ac_compute_explicit(inst);\n    else\n"
          << "        ams__compute_explicit(inst);\n}\n\n";
    }

    void elaboration(std::ostringstream &o)
    {
        o << "static void elab_desent(ams_instance *inst, int32_t phase)\n{\n    if (phase == -1) {\n";
        for (int q : inputs_)
            o << "        ams_qty(inst, " << enum_of(q) << ")->elab_mark = -1;\n";
        o << "        inst->elab_word = 0;\n";
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (m_.quantities[q].role == Role::Through)
                o << "        sim_update_qexplt(ams_qty(inst, " << enum_of(static_cast<int>(q)) << "));\n";
        o << "    } else if (phase == 0) {\n"
          << "        rg = vams_calloc(1, 12);\n"
          << "        add_endComputed(inst, ams__end_computed, END_COMPUTED_KIND);\n    }\n}\n\n"
          << "static void ams__elab_orvo_1(ams_instance *inst)\n{\n"
          << "    inst->object_index = index_objet_courant();\n    Set_Deriv(JACOBIAN_LOCATIONS);\n}\n\n"
          << "static void ams__elab_orvo_2(ams_instance *) {}\n\n"
          << "// Rows 'P' are pins; columns 'C' input quantities, 'P' pins.\n"
          << "static void ams__elab_orvo_3(ams_instance *)\n{\n";
        for (const JacobianEntry &l : locations_)
            o << "    fdr_reserve_mat_loc(" << location_enum(l) << ", AMS_ROW_PIN, " << pin_enum(l.row) << ", "
              << (l.column_pin ? "AMS_COL_PIN, " + pin_enum(l.column) : "AMS_COL_QUANTITY, " + std::to_string(l.column))
              << ");\n";
        o << "}\n\n"
          << "static const ams_elab_table ams__elab_orvo = {\n"
          << "    {ams__elab_orvo_1, ams__elab_orvo_2, ams__elab_orvo_3, nullptr, nullptr}};\n\n"
          << "static const ams_iter_table ams__each_iter_fct_t = {{ams__each_iter, ams__each_iter_AC, nullptr}};\n\n"
          << "__attribute__((visibility(\"default\"))) extern const ams_descriptor elab_funcs;\n"
          << "const ams_descriptor elab_funcs = {\n"
          << "    elab_desent, nullptr, nullptr, nullptr, &ams__elab_orvo, &ams__each_iter_fct_t};\n\n";
    }

    std::string interface(const std::string &name) const
    {
        std::ostringstream o;
        o << "{\n  \"model\": " << json_string(name) << ",\n  \"pins\": [";
        for (size_t p = 0; p < m_.pins.size(); ++p)
            o << (p ? ",\n" : "\n") << "    { \"name\": " << json_string(m_.pins[p].name)
              << ", \"nature\": " << json_string(m_.pins[p].nature) << " }";
        o << "\n  ],\n  \"generics\": [";
        for (size_t g = 0; g < m_.generics.size(); ++g) {
            o << (g ? ",\n" : "\n") << "    { \"name\": " << json_string(m_.generics[g].name);
            if (m_.generics[g].default_value)
                o << ", \"default\": " << json_number(*m_.generics[g].default_value);
            o << " }";
        }
        o << (m_.generics.empty() ? "],\n" : "\n  ],\n") << "  \"quantities\": [";
        static const char *role[] = {"input", "across", "through", "free"};
        bool first = true;
        for (size_t q = 0; q < m_.quantities.size(); ++q) {
            const ModelQuantity &mq = m_.quantities[q];
            if (mq.role == Role::Free)
                continue;
            o << (first ? "\n" : ",\n") << "    { \"name\": " << json_string(mq.name)
              << ", \"role\": \"" << role[static_cast<int>(mq.role)] << "\"";
            first = false;
            if (mq.plus >= 0)
                o << ", \"plus\": " << json_string(m_.pins[mq.plus].name);
            if (mq.minus >= 0)
                o << ", \"minus\": " << json_string(m_.pins[mq.minus].name);
            o << " }";
        }
        o << "\n  ]";
        if (x_.has_charges())
            o << ",\n  \"services\": [\"charges\"]";
        o << "\n}\n";
        return o.str();
    }
};

} // namespace

GeneratedModel generate_model(const ExplicitModel &model, const std::string &source_name,
                              const std::vector<std::string> &source_lines)
{
    Generator g(model, source_name, source_lines);
    return g.run();
}

} // namespace vhdl
