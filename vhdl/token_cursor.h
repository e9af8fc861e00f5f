// The parser's view of a design file's tokens: where it is, what comes
// next, and the first error met, which the parse then returns.
#ifndef AMS_VHDL_TOKEN_CURSOR_H
#define AMS_VHDL_TOKEN_CURSOR_H

#include <algorithm>
#include <string>
#include <vector>

#include "lexer.h"
#include "syntax.h"

namespace vhdl {

bool is_reserved_word(const std::string &lower_case_word);

// Base of the parser classes. The token list must not be empty and must finish with a Tok::End
// token: cur() indexes without a check, and next() stays in range only because it refuses to step
// past that token.
class TokenCursor {
public:
    explicit TokenCursor(std::vector<Token> tokens) : t_(std::move(tokens)) {}

protected:
    std::vector<Token> t_;
    size_t i_ = 0;
    Diagnostic error_;
    bool failed_ = false;
    int nesting_ = 0;

    const Token &cur() const { return t_[i_]; }
    // Clamped to the last token, so looking beyond the end yields that token and callers need no
    // length check.
    const Token &ahead(size_t n) const { return t_[std::min(i_ + n, t_.size() - 1)]; }
    bool at_end() const { return cur().kind == Tok::End; }
    void next()
    {
        if (!at_end())
            ++i_;
    }
    // An extended identifier never matches, even if its text equals a keyword.
    bool word(const char *w) const { return cur().kind == Tok::Identifier && !cur().extended && cur().text == w; }
    bool symbol(const char *s) const { return cur().kind == Tok::Symbol && cur().text == s; }
    bool accept(const char *s)
    {
        if (!symbol(s))
            return false;
        next();
        return true;
    }
    bool accept_word(const char *w)
    {
        if (!word(w))
            return false;
        next();
        return true;
    }

    static std::string describe(const Token &t)
    {
        switch (t.kind) {
        case Tok::End:
            return "the end of the file";
        case Tok::Integer:
        case Tok::Real:
            return "number " + t.text;
        case Tok::String:
            return "a string";
        case Tok::Tick:
            return "'''";
        default:
            return quoted(t.text);
        }
    }

    // Later calls change nothing, so while a failure unwinds, outer functions may report again
    // without hiding the original cause. It always returns false, which lets a bool function
    // report and fail in one return statement.
    bool set_error(Location at, std::string message)
    {
        if (!failed_) {
            failed_ = true;
            error_ = Diagnostic{at, std::move(message)};
        }
        return false;
    }
    Diagnostic fail() const { return error_; }
    // Returns the stored error, which is an earlier one if the parse had already failed.
    Diagnostic error_here(const std::string &what)
    {
        set_error(cur().at, what + ", found " + describe(cur()));
        return error_;
    }
    Diagnostic unsupported(const std::string &what)
    {
        set_error(cur().at, what);
        return error_;
    }
    // On failure the cursor stays on the unexpected token, which is the one the message names.
    bool expect(const char *s)
    {
        if (accept(s))
            return true;
        error_here(std::string("expected '") + s + "'");
        return false;
    }
    bool expect_word(const char *w)
    {
        if (accept_word(w))
            return true;
        error_here(std::string("expected '") + w + "'");
        return false;
    }
    // Looks at the text but not the kind, so callers test for Tok::Identifier first.
    bool is_reserved(const Token &t) const { return !t.extended && is_reserved_word(t.text); }

    // On failure out is left as it was and no token is consumed.
    bool name(Named &out, const char *what)
    {
        if (cur().kind != Tok::Identifier || is_reserved(cur())) {
            error_here(std::string("expected ") + what);
            return false;
        }
        out = {cur().text, cur().at};
        next();
        return true;
    }

    // Needs at least one name, and one after every comma: 'a, b' appends two, while 'a,' fails
    // after a has already been added to out.
    bool name_list(std::vector<Named> &out, const char *what)
    {
        do {
            Named n;
            if (!name(n, what))
                return false;
            out.push_back(n);
        } while (accept(","));
        return true;
    }

    static std::string quoted(const std::string &s) { return "'" + s + "'"; }

    // Deeper trees than any model needs would only exhaust the stack of the
    // stages that walk them.
    static constexpr int kMaxDepth = 200;

    // Counts the expressions and if statements being parsed inside each other.
    struct Nesting {
        TokenCursor &p;
        // The constructor counts before too_deep() is asked, so the 200th level still passes and
        // the 201st fails. The destructor takes the level back on every return path, so constructs
        // that follow one another do not add up.
        explicit Nesting(TokenCursor &parser) : p(parser) { ++p.nesting_; }
        ~Nesting() { --p.nesting_; }
        bool too_deep() const
        {
            if (p.nesting_ <= kMaxDepth)
                return false;
            p.set_error(p.cur().at, "nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
            return true;
        }
    };
};

} // namespace vhdl

#endif
