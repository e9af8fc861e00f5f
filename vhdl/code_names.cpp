/*
 * Turns a model's generics, quantities, pins and Jacobian entries into the spellings the generated
 * C++ uses. The constructor fixes field names and host numbers once, and the methods build
 * variable texts, enum names and source comments from those tables, so writers sharing one
 * CodeNames agree on the spelling. The model, the Jacobian and the source lines are held by
 * reference and must outlive the object.
 */
#include "code_names.h"

#include <cctype>
#include <set>

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

const std::set<std::string> kCppWords = {
    "alignas",   "alignof",  "asm",       "auto",     "bool",          "catch",    "char",    "class",        "const",
    "constexpr", "continue", "decltype",  "default",  "delete",        "do",       "double",  "dynamic_cast", "enum",
    "explicit",  "export",   "extern",    "false",    "float",         "friend",   "goto",    "inline",       "int",
    "long",      "mutable",  "namespace", "noexcept", "nullptr",       "operator", "private", "protected",    "public",
    "short",     "signed",   "sizeof",    "static",   "static_assert", "struct",   "switch",  "template",     "this",
    "throw",     "true",     "try",       "typedef",  "typeid",        "typename", "union",   "unsigned",     "using",
    "virtual",   "void",     "volatile",  "char16_t", "char32_t",      "wchar_t",  "int8_t",  "int32_t"};

// A C++ identifier for a VHDL one: extended identifiers lose what C++
// cannot spell, C++ words get a trailing underscore, and clashes a number.
class Names {
public:
    std::string make(const std::string &vhdl_name)
    {
        std::string s;
        for (char c : vhdl_name)
            s += std::isalnum(static_cast<unsigned char>(c))
                     ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                     : '_';
        // A C++ identifier cannot start with a digit: 2x becomes q_2x, and an empty name becomes
        // q_.
        if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
            s = "q_" + s;
        if (kCppWords.count(s) || s.rfind("__", 0) == 0)
            s += "_";
        std::string name = s;
        // insert() fails while the name is taken, so numbering starts at 2 and also skips numbered
        // names already handed out: with r and r_2 used, another r becomes r_3.
        for (int n = 2; !used_.insert(name).second; ++n)
            name = s + "_" + std::to_string(n);
        return name;
    }

private:
    std::set<std::string> used_;
};

} // namespace

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

CodeNames::CodeNames(const ExplicitModel &model, const ModelJacobian &jacobian, std::string source_name,
                     const std::vector<std::string> &source_lines)
    : x(model), m(model.model), jac(jacobian), source_(std::move(source_name)), lines_(source_lines)
{
    // One Names serves both lists because generics and quantities become fields of the same Values
    // struct; generics come first and so keep the unnumbered name in a clash.
    Names names;
    for (const ModelGeneric &g : m.generics)
        generic_field.push_back(names.make(g.name));
    for (const ModelQuantity &q : m.quantities)
        quantity_field.push_back(names.make(q.name));
    // Free quantities get -1 and do not advance the count: across, free, through gives 0, -1, 1.
    int host = 0;
    for (const ModelQuantity &q : m.quantities) {
        host_index.push_back(q.role == Role::Free ? -1 : host);
        host += q.role != Role::Free;
    }
}

std::string CodeNames::variable_text(const sym::Expr &v) const
{
    // Variable numbers run through the generics, then the quantities, with placeholders from
    // kPlaceholderBase up. With 2 generics, number 3 is quantity 1. The placeholder test comes
    // first, as such a number would index past both lists.
    const size_t i = v.variable_index();
    if (i >= ModelJacobian::kPlaceholderBase) {
        const ModelJacobian::Placeholder &p = jac.placeholder(i);
        return (p.charge ? "q_" + quantity_field[p.quantity] : "d." + quantity_field[p.quantity]) + ".d[" +
               std::to_string(p.base) + "]";
    }
    if (i < generic_field.size())
        return "v." + generic_field[i];
    return "v." + quantity_field[i - generic_field.size()];
}

std::string CodeNames::dual_text(const sym::Expr &v) const
{
    const std::string field = variable_text(v);
    return "d" + field.substr(1);
}

// The field names are lower case and distinct, so upper-casing keeps them distinct.
std::string CodeNames::enum_of(int q) const { return "Q_" + upper(quantity_field[q]); }

std::string CodeNames::pin_enum(int p) const { return "PIN_" + upper(m.pins[p].name); }

std::string CodeNames::location_enum(const JacobianEntry &l) const
{
    const std::string column = l.column_pin ? m.pins[l.column].name : quantity_field[jac.inputs()[l.column]];
    return "LOC_" + upper(m.pins[l.row].name) + "_" + upper(column);
}

std::string CodeNames::source_comment(Location at) const
{
    // A line number outside the source gives an empty text instead of an out-of-range read.
    std::string line = at.line >= 1 && at.line <= static_cast<int>(lines_.size()) ? lines_[at.line - 1] : "";
    const size_t b = line.find_first_not_of(" \t");
    line = b == std::string::npos ? "" : line.substr(b);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return "// " + source_ + ":" + std::to_string(at.line) + ": " + line;
}

} // namespace vhdl
