// Tokens of a design file. Identifiers are folded to lower case (the
// language ignores their case); extended identifiers (\like this\) keep
// their text and are compared as written.
#ifndef AMS_VHDL_LEXER_H
#define AMS_VHDL_LEXER_H

#include <string>
#include <vector>

#include "diagnostic.h"

namespace vhdl {

enum class Tok {
    Identifier, // text lower-cased; extended ones as written, without backslashes
    Integer,    // decimal or based literal without a point
    Real,       // literal with a point
    String,
    Symbol, // operators and punctuation, text as written (":=", "==", "**", ...)
    Tick,   // the apostrophe before an attribute name
    End,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    double number = 0.0;
    bool extended = false; // an extended identifier: never a reserved word
    Location at;
};

Result<std::vector<Token>> tokenize(const std::string &source);

} // namespace vhdl

#endif
