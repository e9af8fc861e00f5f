/*
 * Cuts physical deck lines into tokens and formats located messages. Both entry points first call
 * line_start() to pass blanks and a leading '+', then comment_start() to find the end of the
 * readable part. lex_line() splits that part fully and can fail on an unclosed quote or brace;
 * lex_raw_line() takes at most a first word and keeps the rest whole, so it has no failure to
 * report. Columns count from 1.
 */
#include "netlist/lexer.h"

#include <cstdio>

namespace ams {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The characters that end a word, looked up by byte: a large deck tests
// every character of it.
struct WordEnds {
    bool ends[256] = {};
    constexpr WordEnds()
    {
        const char enders[] = " \t\r\f\v,()=;\"{";
        // sizeof includes the terminating zero, which k + 1 leaves out; otherwise a zero byte
        // would end a word.
        for (size_t k = 0; k + 1 < sizeof enders; ++k)
            ends[static_cast<unsigned char>(enders[k])] = true;
    }
};
constexpr WordEnds kWordEnds;

bool ends_word(char c) { return kWordEnds.ends[static_cast<unsigned char>(c)]; }

// Where an inline comment starts: ';' anywhere, '$' standing alone between
// blanks (inside a name such as a$b it is no comment).
size_t comment_start(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';')
            return i;
        // In "1k $ load" the comment starts at the '$'; in "1k $load" it does not, as no blank
        // follows.
        if (c == '$' && (i == 0 || is_space(text[i - 1])) && (i + 1 == text.size() || is_space(text[i + 1])))
            return i;
    }
    return text.size();
}

void set_token(Token &t, Token::Kind kind, std::string_view text, const FileName &file, int line_no, size_t at)
{
    t.kind = kind;
    t.text.assign(text.data(), text.size());
    t.file = file;
    t.line = line_no;
    t.column = static_cast<int>(at) + 1;
}

Token make_token(Token::Kind kind, std::string_view text, const FileName &file, int line_no, size_t at)
{
    Token t;
    set_token(t, kind, text, file, line_no, at);
    return t;
}

// The next token of the line, made in place.
Token &add_token(Line &tokens, Token::Kind kind, std::string_view text, const FileName &file, int line_no, size_t at)
{
    // The reference holds only until the next token is added, since the vector may then move its
    // elements.
    Token &t = tokens.emplace_back();
    set_token(t, kind, text, file, line_no, at);
    return t;
}

// Skips blanks; a '+' first on the line marks a continuation. Returns the
// first position to read, or npos for a comment or blank line.
size_t line_start(std::string_view text, bool &continuation)
{
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    // '*' marks a comment only as the first non-blank character. Lines starting with ';' pass
    // here, but comment_start() then leaves nothing to read.
    if (i == text.size() || text[i] == '*')
        return std::string::npos;
    continuation = text[i] == '+';
    return continuation ? i + 1 : i;
}

} // namespace

std::string printable(const std::string &text)
{
    constexpr size_t kMax = 60;
    std::string out;
    // The limit counts input bytes, so escapes can make the result longer: a tab becomes the four
    // characters \x09. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
    for (size_t i = 0; i < text.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMax)
        out += "...";
    return out;
}

std::string location_text(const SourceLocation &where)
{
    return where.file.str() + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
}

Error error_at(const SourceLocation &where, const std::string &message, const std::string &culprit)
{
    return Error{location_text(where) + ": error: " + message + ": '" + printable(culprit) + "'"};
}

Error error_at(const Token &t, const std::string &message)
{
    std::string shown = t.text;
    // The token text lacks its delimiters, so braces are put back, also for an expression written
    // in single quotes.
    if (t.kind == Token::Kind::Expression)
        shown = "{" + shown + "}";
    return error_at(t.where(), message, shown);
}

std::string note_at(const SourceLocation &where, const std::string &message)
{
    return location_text(where) + ": note: " + message;
}

Expected<LexedLine> lex_line(std::string_view text, const FileName &file, int line_no)
{
    LexedLine out;
    size_t i = line_start(text, out.continuation);
    if (i == std::string::npos)
        return out;
    const size_t n = comment_start(text, i);
    out.tokens.reserve(4); // an element line's usual count
    while (i < n) {
        const char c = text[i];
        if (is_space(c) || c == ',') {
            ++i;
            continue;
        }
        // True for the 8 in "0,8", but not in "0, 8", "0 ,8" or "0,,8": the comma must touch this
        // token and a preceding character that is neither blank nor comma.
        const bool glued = i > 0 && text[i - 1] == ',' && i >= 2 && !is_space(text[i - 2]) && text[i - 2] != ',';
        const size_t begin = i;
        if (c == '(' || c == ')' || c == '=') {
            add_token(out.tokens,
                      c == '('   ? Token::Kind::Open
                      : c == ')' ? Token::Kind::Close
                                 : Token::Kind::Equals,
                      text.substr(i, 1), file, line_no, i);
            ++i;
        } else if (c == '"' || c == '{' || (c == '\'' && (i == 0 || ends_word(text[i - 1]) || text[i - 1] == '='))) {
            const char close = c == '{' ? '}' : c;
            // The first closing mark ends the token, so braces do not nest.
            const size_t end = text.find(close, i + 1);
            // A closing mark at or beyond n lies in the comment and does not count.
            if (end == std::string::npos || end >= n) {
                const char *what = c == '"'   ? "unterminated quoted name"
                                   : c == '{' ? "missing '}' at the end of the expression"
                                              : "missing closing quote of the expression";
                return error_at(make_token(Token::Kind::Word, text.substr(i, n - i), file, line_no, i), what);
            }
            Token &t = add_token(out.tokens, c == '"' ? Token::Kind::Word : Token::Kind::Expression,
                                 text.substr(i + 1, end - i - 1), file, line_no, i);
            // Keeps a quoted name from being read as a keyword or a number.
            t.quoted = c == '"';
            i = end + 1;
        } else {
            // Takes at least one character, because each word-ending character is handled by a
            // branch above or stops the line at n. A character added to WordEnds needs such a
            // branch too, or this loop would stand still.
            while (i < n && !ends_word(text[i]))
                ++i;
            add_token(out.tokens, Token::Kind::Word, text.substr(begin, i - begin), file, line_no, begin);
        }
        // Each branch above has added exactly one token, so back() is the one that began at
        // `begin`.
        out.tokens.back().glued_by_comma = glued;
    }
    out.blank = out.tokens.empty();
    return out;
}

LexedLine lex_raw_line(std::string_view text, const FileName &file, int line_no)
{
    LexedLine out;
    size_t i = line_start(text, out.continuation);
    if (i == std::string::npos)
        return out;
    const size_t n = comment_start(text, i);
    // ".param a = 2*b ; note" gives the Word ".param" and the Raw "a = 2*b"; the continuation "+
    // c=3" gives only the Raw "c=3".
    if (!out.continuation) {
        const size_t head = i;
        // Only a blank ends the first word here, not the parentheses or '=' that end one in
        // lex_line().
        while (i < n && !is_space(text[i]))
            ++i;
        add_token(out.tokens, Token::Kind::Word, text.substr(head, i - head), file, line_no, head);
    }
    while (i < n && is_space(text[i]))
        ++i;
    size_t end = n;
    while (end > i && is_space(text[end - 1]))
        --end;
    // A line with nothing after its first word gets no Raw token, rather than an empty one.
    if (end > i)
        add_token(out.tokens, Token::Kind::Raw, text.substr(i, end - i), file, line_no, i);
    out.blank = out.tokens.empty();
    return out;
}

} // namespace ams
