/*
 * Writes a model's description as JSON text, built by hand in one string stream: name, pins,
 * generics, bound quantities and, where there are charges, the service they need. Names pass
 * through json_string and defaults through json_number, so that the result stays valid JSON. The
 * output order follows the model's own vectors.
 */
#include "interface_file.h"

#include <cstdio>
#include <sstream>

#include "cpp_printer.h"

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

// Bytes from 0x20 up, including those of multibyte characters, pass through unchanged apart from
// the backslash put before quotes and backslashes.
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
    // Drops a trailing ".0", so "5.0" is written as 5; the length test keeps at least one
    // character in front of it.
    std::string s = cpp_double(v);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

} // namespace

std::string interface_file(const ExplicitModel &x, const std::string &name)
{
    const Model &m = x.model;
    std::ostringstream o;
    o << "{\n  \"model\": " << json_string(name) << ",\n  \"pins\": [";
    for (size_t p = 0; p < m.pins.size(); ++p)
        o << (p ? ",\n" : "\n") << "    { \"name\": " << json_string(m.pins[p].name)
          << ", \"nature\": " << json_string(m.pins[p].nature) << " }";
    o << "\n  ],\n  \"generics\": [";
    for (size_t g = 0; g < m.generics.size(); ++g) {
        o << (g ? ",\n" : "\n") << "    { \"name\": " << json_string(m.generics[g].name);
        if (m.generics[g].default_value)
            o << ", \"default\": " << json_number(*m.generics[g].default_value);
        o << " }";
    }
    o << (m.generics.empty() ? "],\n" : "\n  ],\n") << "  \"quantities\": [";
    // Indexed by the value of Role, so the strings must stay in the order of its enumerators.
    static const char *role[] = {"input", "across", "through", "free"};
    // Free quantities are skipped, so the index q cannot tell whether a comma is due.
    bool first = true;
    for (size_t q = 0; q < m.quantities.size(); ++q) {
        const ModelQuantity &mq = m.quantities[q];
        if (mq.role == Role::Free)
            continue;
        o << (first ? "\n" : ",\n") << "    { \"name\": " << json_string(mq.name) << ", \"role\": \""
          << role[static_cast<int>(mq.role)] << "\"";
        first = false;
        // A negative index means that the quantity has no pin at that end, and the key is left
        // out.
        if (mq.plus >= 0)
            o << ", \"plus\": " << json_string(m.pins[mq.plus].name);
        if (mq.minus >= 0)
            o << ", \"minus\": " << json_string(m.pins[mq.minus].name);
        o << " }";
    }
    o << "\n  ]";
    if (x.has_charges())
        o << ",\n  \"services\": [\"charges\"]";
    o << "\n}\n";
    return o.str();
}

} // namespace vhdl
