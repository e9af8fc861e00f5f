/*
 * Turns single tokens into numbers or node names and checks the field count of a line, with errors
 * located at the offending token. The line helpers rest on the token helpers, and each stops at
 * the first fault.
 */
#include "netlist/fields.h"

#include "netlist/netlist_builder.h"
#include "netlist/spice_number.h"

namespace ams {

std::optional<double> token_number(const Token &t)
{
    // An expression not yet evaluated yields no number, so evaluation must come first. A quoted
    // word is a name even when it reads "10".
    if (t.kind == Token::Kind::Expression)
        return t.evaluated ? std::optional<double>(t.value) : std::nullopt;
    if (!t.is_word() || t.quoted)
        return std::nullopt;
    return parse_spice_number(t.text);
}

Expected<double> number(const Token &t, std::string_view what)
{
    if (std::optional<double> v = token_number(t))
        return *v;
    // The second parse only fetches the reason. Parentheses, quoted words and unevaluated
    // expressions keep NoDigits and get the plain message.
    NumberFault fault = NumberFault::NoDigits;
    if (t.is_word() && !t.quoted)
        parse_spice_number(t.text, &fault);
    if (fault == NumberFault::NoDigits)
        return error_at(t, "invalid " + std::string(what));
    return error_at(t, "invalid " + std::string(what) + " (" + describe(fault) + ")");
}

Status check_node_field(const Token &t)
{
    if (!t.is_word())
        return error_at(t, "expected a node name");
    if (t.text.empty())
        return error_at(t, "a node name must not be empty");
    return ok_status();
}

Expected<std::string> node_field(const Token &t)
{
    if (Status s = check_node_field(t); !s)
        return s.error();
    return node_key(t.text);
}

Error unexpected_field(const Line &l, size_t i)
{
    const Token &t = l[i];
    // "0,8" arrives as the tokens 0 and 8; the error then points at the 0 and suggests 0.8.
    if (i > 0 && t.glued_by_comma && is_number(l[i - 1]) && t.is_word() && !t.text.empty() && t.text[0] >= '0' &&
        t.text[0] <= '9') {
        const std::string joined = l[i - 1].text + "," + t.text;
        return error_at(l[i - 1].where(),
                        "a decimal comma is not a number (write " + l[i - 1].text + "." + t.text + ")", joined);
    }
    return error_at(t, "unexpected field");
}

Status no_more(const Line &l, size_t i)
{
    if (i < l.size())
        return unexpected_field(l, i);
    return ok_status();
}

Status expect_nodes(const Line &l, size_t count, std::string_view usage)
{
    // Field 0 is the element's own name, so l must not be empty. Extra fields pass here; no_more()
    // catches those.
    for (size_t i = 1; i <= count; ++i) {
        if (i >= l.size())
            return error_at(l[0], "too few fields; expected " + std::string(usage));
        if (Status s = check_node_field(l[i]); !s)
            return s;
    }
    return ok_status();
}

Status numbers(const Line &l, size_t first, size_t count, const char *const *what, double *const *out)
{
    // The caller must have checked that the line reaches first + count. After a fault, outputs
    // before the bad field are already written.
    for (size_t k = 0; k < count; ++k) {
        Expected<double> v = number(l[first + k], what[k]);
        if (!v)
            return v.error();
        *out[k] = *v;
    }
    return ok_status();
}

} // namespace ams
