// Expressions by the language's precedence: logical, relational, adding
// and multiplying operators, factors, primaries with their attributes.
#ifndef AMS_VHDL_EXPRESSION_PARSER_H
#define AMS_VHDL_EXPRESSION_PARSER_H

#include "syntax.h"
#include "token_cursor.h"

namespace vhdl {

class ExpressionParser : public TokenCursor {
public:
    using TokenCursor::TokenCursor;

protected:
    SyntaxPtr expression(); // null after an error

private:
    SyntaxPtr make(SyntaxExpr::Kind kind, Location at, std::string text, std::vector<SyntaxPtr> args = {});
    bool logical_op() const;
    SyntaxPtr relation();
    SyntaxPtr simple();
    SyntaxPtr term();
    SyntaxPtr factor();
    SyntaxPtr attributes(SyntaxPtr prefix);
    SyntaxPtr primary();
};

} // namespace vhdl

#endif
