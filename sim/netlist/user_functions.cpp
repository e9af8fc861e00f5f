/*
 * Parses a .func line by walking one index through its raw text: name, argument list, optional
 * '=', then body. Each stage starts where the last one stopped. An error points at the offending
 * character or, for a missing name or body, at the command. The body is kept as text with its own
 * source position and is not evaluated here.
 */
#include "netlist/user_functions.h"

#include <cctype>

namespace ams {

namespace {

// The cast is needed because isspace and isalnum are undefined for negative values other than EOF,
// and a plain char may be negative.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

} // namespace

Expected<UserFunction> parse_function(const Line &l)
{
    const char *usage = "expected .func name(arg, ...) {expression}";
    if (l.size() < 2)
        return error_at(l[0], usage);
    const Token &raw = l[1];
    const std::string &s = raw.text;
    auto at = [&](size_t offset) { return SourceLocation{raw.file, raw.line, raw.column + static_cast<int>(offset)}; };
    size_t i = 0;
    while (i < s.size() && is_space(s[i]))
        ++i;
    const size_t name_begin = i;
    while (i < s.size() && is_name_char(s[i]))
        ++i;
    if (i == name_begin || std::isdigit(static_cast<unsigned char>(s[name_begin])))
        return error_at(l[0], usage);
    UserFunction f;
    f.name_token = raw;
    f.name_token.text = s.substr(name_begin, i - name_begin);
    f.name_token.column = at(name_begin).column;
    f.name_token.kind = Token::Kind::Word;
    f.name = lower_case(f.name_token.text);
    while (i < s.size() && is_space(s[i]))
        ++i;
    if (i == s.size() || s[i] != '(')
        return error_at(at(i), "expected '(' and the arguments after the function's name", s.substr(i));
    ++i;
    for (;;) {
        // Commas and spaces separate arguments in any mix, so (a b) and (a,,b) each give two, and
        // () gives none.
        while (i < s.size() && (is_space(s[i]) || s[i] == ','))
            ++i;
        if (i < s.size() && s[i] == ')') {
            ++i;
            break;
        }
        const size_t b = i;
        while (i < s.size() && is_name_char(s[i]))
            ++i;
        if (i == b)
            return error_at(at(b), "expected an argument name or ')'", s.substr(b));
        // Lowering the case before the comparison makes f(a, A) a duplicate.
        const std::string arg = lower_case(s.substr(b, i - b));
        for (const std::string &p : f.params)
            if (p == arg)
                return error_at(at(b), "argument given twice", arg);
        f.params.push_back(arg);
    }
    while (i < s.size() && is_space(s[i]))
        ++i;
    if (i < s.size() && s[i] == '=')
        ++i;
    while (i < s.size() && is_space(s[i]))
        ++i;
    size_t begin = i, end = s.size();
    if (i < s.size() && (s[i] == '{' || s[i] == '\'')) {
        const char close = s[i] == '{' ? '}' : '\'';
        end = s.rfind(close);
        if (end == i)
            return error_at(at(i),
                            close == '}' ? "missing '}' at the end of the expression"
                                         : "missing closing quote of the expression",
                            s.substr(i));
        begin = i + 1;
    }
    while (end > begin && is_space(s[end - 1]))
        --end;
    if (end == begin)
        return error_at(l[0], "the function has no body; " + std::string(usage));
    // For f(a, b) = {a+b}, begin is 11 and end is 14, so the text is a+b; with the token at column
    // 7, the body's column is 18.
    f.body.text = s.substr(begin, end - begin);
    f.body.file = raw.file;
    f.body.segments.push_back({0, raw.line, at(begin).column});
    return f;
}

} // namespace ams
