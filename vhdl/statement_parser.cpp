/*
 * Turns tokens into statement nodes by recursive descent. statements() calls statement() until its
 * stop test holds; statement() picks a form by looking at most two tokens ahead, and an if goes to
 * if_use(), which calls statements() again for each branch body. A false result is passed straight
 * up, with no attempt to resume after an error.
 */
#include "statement_parser.h"

#include <set>

namespace vhdl {

namespace {

// Reserved words that begin statements outside the supported part of the language.
const std::set<std::string> kUnsupported = {
    "process",  "procedural", "break", "assert",    "case",   "block",         "report", "wait", "for",
    "generate", "postponed",  "with",  "component", "entity", "configuration", "while",  "loop", "return"};

} // namespace

bool StatementParser::tolerance()
{
    if (!accept_word("tolerance"))
        return true;
    if (cur().kind != Tok::String) {
        error_here("expected a tolerance string");
        return false;
    }
    next();
    return true;
}

// The stop test runs before each statement, so an empty list is valid and the stopping token is
// left for the caller to consume.
bool StatementParser::statements(StatementList &out, const std::function<bool()> &stop)
{
    while (!stop()) {
        if (at_end()) {
            error_here("expected 'end'");
            return false;
        }
        Statement s;
        if (!statement(s))
            return false;
        out.push_back(std::move(s));
    }
    return true;
}

bool StatementParser::statement(Statement &s)
{
    s.at = cur().at;
    std::string label;
    // In 'a : if' the colon makes a a label; in 'a == b' it starts an expression. The label is not
    // stored in s and serves only to check the end label in if_use().
    if (cur().kind == Tok::Identifier && !is_reserved(cur()) && ahead(1).kind == Tok::Symbol && ahead(1).text == ":") {
        label = cur().text;
        next();
        next();
        if (cur().kind == Tok::Identifier && !is_reserved(cur()))
            return set_error(cur().at, "component instantiations are not supported");
    }
    if (cur().kind == Tok::Identifier && !cur().extended && kUnsupported.count(cur().text))
        return set_error(cur().at, cur().text + " statements are not supported");
    if (accept_word("null")) {
        s.kind = Statement::Kind::Null;
        return expect(";");
    }
    if (word("if")) {
        s.kind = Statement::Kind::If;
        return if_use(s, label);
    }
    // In VHDL '<=' is also the less-or-equal operator, so this test has to come before
    // expression() gets the tokens.
    if (cur().kind == Tok::Identifier && ahead(1).kind == Tok::Symbol && ahead(1).text == "<=")
        return set_error(ahead(1).at, "signal assignments are not supported");
    s.kind = Statement::Kind::Simple;
    if (!(s.lhs = expression()))
        return false;
    if (!expect("=="))
        return false;
    if (!(s.rhs = expression()))
        return false;
    if (!tolerance())
        return false;
    return expect(";");
}

bool StatementParser::if_use(Statement &s, const std::string &label)
{
    Nesting nest(*this);
    if (nest.too_deep())
        return false;
    const auto branch_end = [this] { return word("elsif") || word("else") || word("end"); };
    do {
        UseBranch b;
        b.at = cur().at;
        next(); // if / elsif
        if (!(b.condition = expression()))
            return false;
        // Tested ahead of expect_word(), because only the first error is kept and the general
        // message would displace this one.
        if (word("then"))
            return set_error(cur().at, "if ... then is a sequential statement; simultaneous if uses 'use'");
        if (!expect_word("use") || !statements(b.body, branch_end))
            return false;
        s.branches.push_back(std::move(b));
    } while (word("elsif"));
    if (word("else")) {
        UseBranch b;
        b.at = cur().at;
        next();
        if (!statements(b.body, [this] { return word("end"); }))
            return false;
        s.branches.push_back(std::move(b));
    }
    if (!expect_word("end") || !expect_word("use"))
        return false;
    if (cur().kind == Tok::Identifier && !is_reserved(cur())) {
        // The end label is optional. An unlabelled if has an empty label here, so any name after
        // 'end use' fails the comparison.
        if (cur().text != label)
            return set_error(
                cur().at, "end label " + quoted(cur().text) +
                              (label.empty() ? " on an unlabelled if statement" : " does not match " + quoted(label)));
        next();
    }
    return expect(";");
}

} // namespace vhdl
