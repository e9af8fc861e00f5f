// Simultaneous statements: simple ones, if ... use with its branches, null;
// and the statements that introduce what models here cannot use.
#ifndef AMS_VHDL_STATEMENT_PARSER_H
#define AMS_VHDL_STATEMENT_PARSER_H

#include <functional>

#include "expression_parser.h"

namespace vhdl {

class StatementParser : public ExpressionParser {
public:
    using ExpressionParser::ExpressionParser;

protected:
    // Statements until `stop` says the list ends.
    bool statements(StatementList &out, const std::function<bool()> &stop);
    // A tolerance group names a tolerance the host does not use; accepted and dropped.
    bool tolerance();

private:
    bool statement(Statement &s);
    bool if_use(Statement &s, const std::string &label);
};

} // namespace vhdl

#endif
