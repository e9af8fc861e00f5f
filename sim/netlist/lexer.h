// Tokens of a deck line and the located messages that point at them.
#ifndef AMS_SIM_NETLIST_LEXER_H
#define AMS_SIM_NETLIST_LEXER_H

#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/names.h"
#include "netlist/netlist.h"

namespace ams {

// '(' ')' '=' stand alone; {expr} and 'expr' are one Expression token whose
// text is the inside; Raw is the unsplit rest of a physical line, for lines
// that take free-form expressions (.param).
struct Token {
    enum class Kind : unsigned char { Word, Open, Close, Equals, Expression, Raw };
    // Laid out to fill 64 bytes: a deck of a million lines holds millions.
    std::string text;
    FileName file;
    // Expression: its value once evaluated in the line's parameter scope.
    double value = 0.0;
    int line = 0;
    int column = 0;
    Kind kind = Kind::Word;
    bool quoted = false;
    // A comma with no blank before it joins this token to the previous one,
    // as in "0,8": a decimal comma the user probably meant.
    bool glued_by_comma = false;
    bool evaluated = false;

    bool is_word() const { return kind == Kind::Word; }
    bool is_word(const char *lower_text) const { return is_word() && !quoted && same_name(text, lower_text); }
    SourceLocation where() const { return SourceLocation{file, line, column}; }
};

// One logical line: a physical line and its '+' continuations.
using Line = std::vector<Token>;

// "file:line:col: error: message: 'token'"
// "file:line:col", as located messages lead with it.
std::string location_text(const SourceLocation &where);
Error error_at(const Token &t, const std::string &message);
Error error_at(const SourceLocation &where, const std::string &message, const std::string &culprit);
std::string note_at(const SourceLocation &where, const std::string &message);

// The offending text as it can be shown on one terminal line.
std::string printable(const std::string &text);

struct LexedLine {
    bool blank = true;         // comment or empty: nothing to read
    bool continuation = false; // began with '+'
    Line tokens;
};

// Cuts one physical line into tokens. Commas separate like blanks, as SPICE
// lets PULSE(0,1,...) and V(a,b) be written either way; ';' and a lone '$'
// start a comment.
Expected<LexedLine> lex_line(std::string_view text, const FileName &file, int line_no);

// The same line kept whole after its first word (or after the '+' of a
// continuation), comments cut, as one Raw token.
LexedLine lex_raw_line(std::string_view text, const FileName &file, int line_no);

} // namespace ams

#endif
