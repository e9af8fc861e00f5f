/*
 * Turns design file text into a syntax tree by recursive descent. The text is cut into tokens
 * first, and one parser object then walks them with a cursor it shares with its base class, which
 * reads expressions and statements. Library, use, entity and architecture units may come in any
 * order and are collected into separate lists. Names are stored with their locations and not
 * looked up here; that is left to the resolver. A method that fails returns false at once, and the
 * callers pass this up until file() turns it into the error result.
 */
#include "parser.h"

#include <set>

#include "lexer.h"
#include "statement_parser.h"

namespace vhdl {

namespace {

// Reserved words that begin declarations outside the supported part of the language.
// Reserved words that introduce constructs outside the supported part of
// the language; met where a declaration or a statement begins.
const std::set<std::string> kUnsupportedDeclarations = {"signal",  "function",  "procedure", "component", "type",
                                                        "subtype", "attribute", "nature",    "subnature", "alias",
                                                        "shared",  "variable",  "file",      "group",     "disconnect",
                                                        "limit",   "spectrum",  "noise",     "impure",    "pure"};

// Adds the design unit and declaration level to the inherited statement parser. entity() and
// architecture() rely on the caller having seen their keyword: they skip one token without testing
// it.
class DesignParser : public StatementParser {
public:
    using StatementParser::StatementParser;

    Result<DesignFile> file()
    {
        DesignFile f;
        while (!at_end()) {
            if (word("library")) {
                next();
                do {
                    Named n;
                    if (!name(n, "a library name"))
                        return fail();
                    f.libraries.push_back(n);
                } while (accept(","));
                if (!expect(";"))
                    return fail();
            } else if (word("use")) {
                next();
                do {
                    // One clause may list several paths, each becoming its own UseClause: "use
                    // ieee.math_real.all" gives the path ieee, math_real, all. The inner loop
                    // stores at least one part before it looks for a dot, so a path is never
                    // empty, and the resolver indexes its first part on that ground.
                    UseClause u;
                    do {
                        Named n;
                        if (word("all")) {
                            // The word 'all' is stored as an ordinary path part, because the
                            // resolver compares the third part with this text.
                            n = {"all", cur().at};
                            next();
                        } else if (!name(n, "a package name"))
                            return fail();
                        u.path.push_back(n);
                    } while (accept("."));
                    f.uses.push_back(u);
                } while (accept(","));
                if (!expect(";"))
                    return fail();
            } else if (word("entity")) {
                if (!entity(f))
                    return fail();
            } else if (word("architecture")) {
                if (!architecture(f))
                    return fail();
            } else if (word("package") || word("configuration") || word("context")) {
                return unsupported(cur().text + " declarations are not supported");
            } else {
                return error_here("expected 'library', 'use', 'entity' or 'architecture'");
            }
        }
        return f;
    }

private:
    // end [keyword] [label] ;  — the label, if any, must repeat the unit's name.
    bool end_of(const char *keyword, const Named &id)
    {
        // Both the keyword and the label are optional, so for an entity rc the endings "end;",
        // "end entity;", "end rc;" and "end entity rc;" are all taken.
        if (!expect_word("end"))
            return false;
        accept_word(keyword);
        // A reserved word is not read as a label; it stays current and fails the test for ';'
        // below.
        if (cur().kind == Tok::Identifier && !is_reserved(cur())) {
            if (cur().text != id.name)
                return set_error(cur().at, std::string("end label ") + quoted(cur().text) + " does not match " +
                                               keyword + " " + quoted(id.name));
            next();
        }
        return expect(";");
    }

    bool entity(DesignFile &f)
    {
        next();
        EntityDecl e;
        if (!name(e.id, "an entity name") || !expect_word("is"))
            return false;
        if (accept_word("generic")) {
            if (!expect("("))
                return false;
            do {
                std::vector<Named> ids;
                accept_word("constant");
                if (!name_list(ids, "a generic name") || !expect(":"))
                    return false;
                Named type;
                if (!name(type, "a type name"))
                    return false;
                // Stays null when there is no ':=', which is how the resolver tells a generic
                // without a default.
                SyntaxPtr def;
                if (accept(":=") && !(def = expression()))
                    return false;
                // A list is split into one entry per name: "r1, r2 : real := 1.0" gives two
                // generics with the same type and the same default expression.
                for (const Named &id : ids)
                    e.generics.push_back({id, type, def});
            } while (accept(";"));
            if (!expect(")") || !expect(";"))
                return false;
        }
        if (accept_word("port")) {
            if (!expect("("))
                return false;
            do {
                if (accept_word("terminal")) {
                    std::vector<Named> ids;
                    Named nature;
                    if (!name_list(ids, "a terminal name") || !expect(":") || !name(nature, "a nature name"))
                        return false;
                    for (const Named &id : ids)
                        e.terminals.push_back({id, nature});
                } else if (accept_word("quantity")) {
                    std::vector<Named> ids;
                    if (!name_list(ids, "a quantity name") || !expect(":"))
                        return false;
                    // Without a written mode the port counts as 'in'. The location is that of the
                    // current token, so it is already right when that token turns out to be the
                    // mode word.
                    Named mode{"in", cur().at};
                    if (word("in") || word("out")) {
                        mode.name = cur().text;
                        next();
                    }
                    if (mode.name == "out")
                        return set_error(mode.at, "quantity ports of mode out are not supported");
                    Named type;
                    if (!name(type, "a type name"))
                        return false;
                    // Tested by hand so that the message names the construct; otherwise the ':='
                    // would fail as a missing ')'.
                    if (symbol(":="))
                        return set_error(cur().at, "default values of quantity ports are not supported");
                    for (const Named &id : ids)
                        e.quantities.push_back({id, mode, type});
                } else if (word("signal")) {
                    return set_error(cur().at, "signal ports are not supported");
                } else {
                    error_here("expected 'terminal' or 'quantity'");
                    return false;
                }
            } while (accept(";"));
            if (!expect(")") || !expect(";"))
                return false;
        }
        if (word("begin"))
            return set_error(cur().at, "entity statements are not supported");
        if (!end_of("entity", e.id))
            return false;
        // Reached only after the end label matched, so the list holds complete entities.
        f.entities.push_back(std::move(e));
        return true;
    }

    bool architecture(DesignFile &f)
    {
        next();
        ArchitectureDecl a;
        if (!name(a.id, "an architecture name") || !expect_word("of") || !name(a.entity, "an entity name") ||
            !expect_word("is"))
            return false;
        while (!word("begin")) {
            // Without this test a text that stops among the declarations would be reported as a
            // faulty declaration instead of a missing 'begin'.
            if (at_end()) {
                error_here("expected 'begin'");
                return false;
            }
            if (!declaration(a))
                return false;
        }
        next();
        // The predicate ends the statement list at 'end', which must stay unread because end_of()
        // expects it next.
        if (!statements(a.statements, [this] { return word("end"); }))
            return false;
        if (!end_of("architecture", a.id))
            return false;
        f.architectures.push_back(std::move(a));
        return true;
    }

    bool declaration(ArchitectureDecl &a)
    {
        // Comes before the other cases so that the error names the construct. An extended
        // identifier spelled like one of these words is not taken for the keyword.
        if (cur().kind == Tok::Identifier && !cur().extended && kUnsupportedDeclarations.count(cur().text))
            return set_error(cur().at, cur().text + " declarations are not supported");
        if (accept_word("constant")) {
            std::vector<Named> ids;
            Named type;
            if (!name_list(ids, "a constant name") || !expect(":") || !name(type, "a type name") || !expect(":="))
                return false;
            SyntaxPtr value = expression();
            if (!value || !expect(";"))
                return false;
            for (const Named &id : ids)
                a.constants.push_back({id, type, value});
            return true;
        }
        if (!expect_word("quantity"))
            return false;
        // The names come before the token that tells what they are: ':' makes them free
        // quantities, 'across' or 'through' the quantities of a branch.
        std::vector<Named> first;
        if (!name_list(first, "a quantity name"))
            return false;
        if (accept(":")) {
            Named type;
            if (!name(type, "a type name"))
                return false;
            if (accept(":=") && !expression()) // an initial value; an explicit model needs none
                return false;
            if (!tolerance())
                return false;
            for (const Named &id : first)
                a.free_quantities.push_back({id, type});
            return expect(";");
        }
        BranchDecl b;
        if (accept_word("across")) {
            b.across = first;
            if (!tolerance())
                return false;
            // Either "across t1 [, t2] through ..." or "across p [to m]".
            size_t save = i_;
            // Only the token after the list shows what it held. In "v across i through p to m" the
            // list is i, and 'through' follows, so i is a through quantity and p is read next.
            std::vector<Named> names;
            if (!name_list(names, "a quantity or terminal name"))
                return false;
            if (accept_word("through")) {
                b.through = names;
                if (!tolerance())
                    return false;
                if (!name(b.plus, "a terminal name"))
                    return false;
            } else {
                // In "v across p to m" the list was the plus terminal itself, so the cursor goes
                // back and p is read again as a single name. A second name after a comma is then
                // left over and fails at the final ';'.
                i_ = save;
                if (!name(b.plus, "a terminal name"))
                    return false;
            }
        } else if (accept_word("through")) {
            b.through = first;
            if (!tolerance())
                return false;
            if (!name(b.plus, "a terminal name"))
                return false;
        } else {
            error_here("expected ':', 'across' or 'through'");
            return false;
        }
        // Without 'to' the minus name stays empty, and the resolver takes that as a branch with no
        // second terminal.
        if (accept_word("to") && !name(b.minus, "a terminal name"))
            return false;
        a.branches.push_back(std::move(b));
        return expect(";");
    }
};

} // namespace

// A lexical error anywhere in the text is returned before parsing starts, so it hides syntax
// errors that come earlier in the file.
Result<DesignFile> parse_design_file(const std::string &source)
{
    Result<std::vector<Token>> tokens = tokenize(source);
    if (!tokens)
        return tokens.error();
    DesignParser p(std::move(tokens.value()));
    return p.file();
}

} // namespace vhdl
