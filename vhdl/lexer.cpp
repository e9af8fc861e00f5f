/*
 * Turns source text into tokens in a single pass, stopping at the first error with its location.
 * The loop in run skips blanks and comments, notes the position, then picks a rule by the first
 * character; number literals have a method of their own. All the rules advance the shared pos, and
 * line breaks must go through newline so that locations stay right. On success the list ends with
 * an End token, so a reader can look ahead without testing for an empty list.
 */
#include "lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vhdl {

namespace {

// Holds a reference to the source, which must outlive the object; tokens copy their text and do
// not depend on it.
struct Lexer {
    const std::string &src;
    size_t pos = 0;
    int line = 1;
    size_t line_start = 0;

    // Columns count bytes from 1, so a tab or one byte of a multibyte character counts as one.
    Location here() const { return {line, static_cast<int>(pos - line_start) + 1}; }
    // Gives a zero byte past the end, so callers can look ahead without checking the length first.
    char peek(size_t ahead = 0) const { return pos + ahead < src.size() ? src[pos + ahead] : '\0'; }

    // Call it after pos has moved past the line break, as the new line starts at pos.
    void newline()
    {
        ++line;
        line_start = pos;
    }

    void skip_blank()
    {
        while (pos < src.size()) {
            const char c = src[pos];
            if (c == '\n') {
                ++pos;
                newline();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == '-' && peek(1) == '-') {
                // Stops before the line break and leaves it to the outer loop, which counts the
                // line.
                while (pos < src.size() && src[pos] != '\n')
                    ++pos;
            } else {
                return;
            }
        }
    }

    // Digits with single underscores between them, appended to out.
    bool digits(std::string &out, bool hex_ok)
    {
        bool any = false;
        while (true) {
            const char c = peek();
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (hex_ok && std::isxdigit(static_cast<unsigned char>(c)))) {
                out += c;
                ++pos;
                // An underscore is dropped when it follows a digit and precedes a letter or digit:
                // 1_000 is collected as 1000. The result tells whether at least one digit was
                // read.
                any = true;
            } else if (c == '_' && any && std::isalnum(static_cast<unsigned char>(peek(1)))) {
                ++pos;
            } else {
                return any;
            }
        }
    }

    Result<Token> number(Location at)
    {
        Token t;
        t.at = at;
        std::string text;
        digits(text, false);
        if (peek() == '#') {
            // Based integer, e.g. 16#ff#.
            const long base = std::strtol(text.c_str(), nullptr, 10);
            // strtol clamps a value too large for long, so an overlong base also lands outside
            // this range and is refused.
            if (base < 2 || base > 16)
                return Diagnostic{at, "the base of a based literal must be 2 to 16"};
            ++pos;
            std::string value;
            // Reads hexadecimal digits whatever the base is; the loop below then rejects those too
            // large for it, such as the 9 in 8#9#.
            if (!digits(value, true) || peek() != '#')
                return Diagnostic{at, "malformed based literal"};
            ++pos;
            double v = 0.0;
            for (char c : value) {
                const int d = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
                if (d >= base)
                    return Diagnostic{at, std::string("digit '") + c + "' is not one of base " + std::to_string(base)};
                // For 16#ff# this gives 15 and then 15 * 16 + 15 = 255.
                v = v * static_cast<double>(base) + d;
            }
            // This limit is 2 to the power 53, up to which a double holds each integer exactly.
            // Decimal integers meet the same limit below.
            if (v > 9007199254740992.0)
                return Diagnostic{at, "integer literal out of range"};
            t.kind = Tok::Integer;
            t.number = v;
            t.text = text + "#" + value + "#";
            return t;
        }
        bool real = false;
        // The point belongs to the literal only when a digit follows it; otherwise it is left to
        // become a symbol.
        if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
            ++pos;
            text += '.';
            digits(text, false);
            real = true;
        }
        if (peek() == 'e' || peek() == 'E') {
            // When no digits follow, the position returns to the e, and the letter test below
            // reports the error there.
            const size_t save = pos;
            std::string exp = "e";
            ++pos;
            if (peek() == '+' || peek() == '-')
                exp += src[pos++];
            if (!digits(exp, false))
                pos = save;
            else {
                // 1e3 is the integer 1000 and 1.0e-3 is a real, but 1e-3 is refused.
                if (!real && exp[1] == '-')
                    return Diagnostic{at, "an integer literal cannot have a negative exponent"};
                text += exp;
            }
        }
        // Catches a word run into a number, as in 10ms, which would otherwise split silently into
        // two tokens.
        if (std::isalpha(static_cast<unsigned char>(peek())))
            return Diagnostic{here(), "a literal must be followed by a space or an operator"};
        t.kind = real ? Tok::Real : Tok::Integer;
        t.text = text;
        t.number = std::strtod(text.c_str(), nullptr);
        // strtod gives infinity on overflow, so this also refuses a real such as 1.0e999.
        if (!std::isfinite(t.number) || (!real && t.number > 9007199254740992.0))
            return Diagnostic{at, "literal " + text + " out of range"};
        return t;
    }

    Result<std::vector<Token>> run()
    {
        std::vector<Token> out;
        while (true) {
            skip_blank();
            const Location at = here();
            if (pos >= src.size()) {
                // A default Token has the kind End; it carries the location just past the last
                // character.
                Token end;
                end.at = at;
                out.push_back(end);
                return out;
            }
            // Unsigned, because the character tests are undefined for negative values and the hex
            // digits below are taken by shifting.
            const unsigned char c = static_cast<unsigned char>(src[pos]);
            Token t;
            t.at = at;
            if (std::isalpha(c)) {
                std::string word;
                while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') {
                    // Refuses a doubled or trailing underscore, with the location at the
                    // underscore itself.
                    if (peek() == '_' && (peek(1) == '_' || !std::isalnum(static_cast<unsigned char>(peek(1)))))
                        return Diagnostic{here(), "an underscore must stand between letters or digits"};
                    word += static_cast<char>(std::tolower(static_cast<unsigned char>(src[pos++])));
                }
                t.kind = Tok::Identifier;
                t.text = word;
            } else if (c == '\\') {
                ++pos;
                std::string word;
                while (true) {
                    if (pos >= src.size() || src[pos] == '\n')
                        return Diagnostic{at, "extended identifier without its closing backslash"};
                    // A doubled backslash stands for one in the name and a single one closes it.
                    // Case is kept here, and the extended flag tells the name from an ordinary
                    // identifier with the same text.
                    if (src[pos] == '\\') {
                        if (peek(1) == '\\') {
                            word += '\\';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    word += src[pos++];
                }
                if (word.empty())
                    return Diagnostic{at, "empty extended identifier"};
                t.kind = Tok::Identifier;
                t.text = word;
                t.extended = true;
            } else if (std::isdigit(c)) {
                Result<Token> n = number(at);
                if (!n)
                    return n.error();
                t = n.value();
            } else if (c == '"') {
                ++pos;
                std::string s;
                while (true) {
                    if (pos >= src.size() || src[pos] == '\n')
                        return Diagnostic{at, "string literal without its closing quote"};
                    if (src[pos] == '"') {
                        // A doubled quote stands for one quote inside the string.
                        if (peek(1) == '"') {
                            s += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    s += src[pos++];
                }
                t.kind = Tok::String;
                t.text = s;
            } else if (c == '\'') {
                ++pos;
                t.kind = Tok::Tick;
                t.text = "'";
            } else {
                static const char *const two[] = {"==", ":=", "<=", ">=", "/=", "=>", "**", "<>"};
                t.kind = Tok::Symbol;
                // Pairs are tried before single characters, or := would come out as a colon and an
                // equals sign. At the end of the source the comparison sees one character and
                // matches no pair.
                for (const char *s : two)
                    if (src.compare(pos, 2, s) == 0) {
                        t.text = s;
                        break;
                    }
                if (t.text.empty()) {
                    static const std::string one = "()+-*/&;:,.=<>|";
                    if (one.find(static_cast<char>(c)) == std::string::npos) {
                        if (!std::isprint(c)) {
                            static const char hex[] = "0123456789abcdef";
                            return Diagnostic{at, std::string("unexpected byte 0x") + hex[c >> 4] + hex[c & 15]};
                        }
                        return Diagnostic{at, std::string("unexpected character '") + static_cast<char>(c) + "'"};
                    }
                    t.text = std::string(1, static_cast<char>(c));
                }
                // The text of a symbol is exactly what was read, so its length is the distance to
                // move.
                pos += t.text.size();
            }
            out.push_back(t);
        }
    }
};

} // namespace

Result<std::vector<Token>> tokenize(const std::string &source)
{
    Lexer lx{source};
    return lx.run();
}

} // namespace vhdl
