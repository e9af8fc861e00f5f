/*
 * Holds the table of reserved words and the lookup in it, by which the parser tells keywords from
 * names a design may declare.
 */
#include "token_cursor.h"

#include <set>

namespace vhdl {

namespace {

// Words listed here cannot serve as plain names: TokenCursor::name() refuses them, and
// StatementParser does not take them as labels. That covers words such as 'across', 'quantity' and
// 'tolerance' as well as those of statements the parser rejects. A word not in the table, such as
// 'real', passes as an ordinary name, so adding an entry makes designs that use it as a name fail
// to parse.
const std::set<std::string> kReserved = {"abs",       "access",     "across",       "after",     "alias",
                                         "all",       "and",        "architecture", "array",     "assert",
                                         "attribute", "begin",      "block",        "body",      "break",
                                         "buffer",    "bus",        "case",         "component", "configuration",
                                         "constant",  "disconnect", "downto",       "else",      "elsif",
                                         "end",       "entity",     "exit",         "file",      "for",
                                         "function",  "generate",   "generic",      "group",     "guarded",
                                         "if",        "impure",     "in",           "inertial",  "inout",
                                         "is",        "label",      "library",      "limit",     "linkage",
                                         "literal",   "loop",       "map",          "mod",       "nand",
                                         "nature",    "new",        "next",         "noise",     "nor",
                                         "not",       "null",       "of",           "on",        "open",
                                         "or",        "others",     "out",          "package",   "port",
                                         "postponed", "procedural", "procedure",    "process",   "pure",
                                         "quantity",  "range",      "record",       "reference", "register",
                                         "reject",    "rem",        "report",       "return",    "rol",
                                         "ror",       "select",     "severity",     "signal",    "shared",
                                         "sla",       "sll",        "spectrum",     "sra",       "srl",
                                         "subnature", "subtype",    "terminal",     "then",      "through",
                                         "to",        "tolerance",  "transport",    "type",      "unaffected",
                                         "units",     "until",      "use",          "variable",  "wait",
                                         "when",      "while",      "with",         "xnor",      "xor"};

} // namespace

// The match is exact and the table is in lower case, so 'end' is found but 'END' is not. Extended
// identifiers have to be ruled out by the caller, as TokenCursor::is_reserved() does.
bool is_reserved_word(const std::string &word) { return kReserved.count(word) != 0; }

} // namespace vhdl
