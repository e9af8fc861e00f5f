#include "parser.h"

#include <algorithm>
#include <set>

#include "lexer.h"

namespace vhdl {

namespace {

// Reserved words that introduce constructs outside the supported part of
// the language; met where a declaration or a statement begins.
const std::set<std::string> kUnsupportedDeclarations = {
    "signal", "function", "procedure", "component", "type", "subtype", "attribute", "nature", "subnature",
    "alias", "shared", "variable", "file", "group", "disconnect", "limit", "spectrum", "noise", "impure", "pure"};
const std::set<std::string> kUnsupportedStatements = {
    "process", "procedural", "break", "assert", "case", "block", "report", "wait", "for", "generate",
    "postponed", "with", "component", "entity", "configuration", "while", "loop", "return"};
const std::set<std::string> kReserved = {
    "abs", "access", "across", "after", "alias", "all", "and", "architecture", "array", "assert", "attribute",
    "begin", "block", "body", "break", "buffer", "bus", "case", "component", "configuration", "constant",
    "disconnect", "downto", "else", "elsif", "end", "entity", "exit", "file", "for", "function", "generate",
    "generic", "group", "guarded", "if", "impure", "in", "inertial", "inout", "is", "label", "library",
    "limit", "linkage", "literal", "loop", "map", "mod", "nand", "nature", "new", "next", "noise", "nor",
    "not", "null", "of", "on", "open", "or", "others", "out", "package", "port", "postponed", "procedural",
    "procedure", "process", "pure", "quantity", "range", "record", "reference", "register", "reject", "rem",
    "report", "return", "rol", "ror", "select", "severity", "signal", "shared", "sla", "sll", "spectrum",
    "sra", "srl", "subnature", "subtype", "terminal", "then", "through", "to", "tolerance", "transport",
    "type", "unaffected", "units", "until", "use", "variable", "wait", "when", "while", "with", "xnor", "xor"};

std::string quoted(const std::string &s) { return "'" + s + "'"; }

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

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
                    UseClause u;
                    do {
                        Named n;
                        if (word("all")) {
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
    std::vector<Token> t_;
    size_t i_ = 0;
    Diagnostic error_;
    bool failed_ = false;
    int nesting_ = 0;

    const Token &cur() const { return t_[i_]; }
    const Token &ahead(size_t n) const { return t_[std::min(i_ + n, t_.size() - 1)]; }
    bool at_end() const { return cur().kind == Tok::End; }
    void next()
    {
        if (!at_end())
            ++i_;
    }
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
        case Tok::End: return "the end of the file";
        case Tok::Integer:
        case Tok::Real: return "number " + t.text;
        case Tok::String: return "a string";
        case Tok::Tick: return "'''";
        default: return quoted(t.text);
        }
    }

    bool set_error(Location at, std::string message)
    {
        if (!failed_) {
            failed_ = true;
            error_ = Diagnostic{at, std::move(message)};
        }
        return false;
    }
    Diagnostic fail() const { return error_; }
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
    bool is_reserved(const Token &t) const { return !t.extended && kReserved.count(t.text); }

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

    // end [keyword] [label] ;  — the label, if any, must repeat the unit's name.
    bool end_of(const char *keyword, const Named &id)
    {
        if (!expect_word("end"))
            return false;
        accept_word(keyword);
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
                SyntaxPtr def;
                if (accept(":=") && !(def = expression()))
                    return false;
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
            if (at_end()) {
                error_here("expected 'begin'");
                return false;
            }
            if (!declaration(a))
                return false;
        }
        next();
        if (!statements(a.statements, [this] { return word("end"); }))
            return false;
        if (!end_of("architecture", a.id))
            return false;
        f.architectures.push_back(std::move(a));
        return true;
    }

    bool declaration(ArchitectureDecl &a)
    {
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
        if (accept_word("to") && !name(b.minus, "a terminal name"))
            return false;
        a.branches.push_back(std::move(b));
        return expect(";");
    }

    // A tolerance group names a tolerance the host does not use; accepted and dropped.
    bool tolerance()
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

    template <class Stop> bool statements(StatementList &out, Stop stop)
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

    bool statement(Statement &s)
    {
        s.at = cur().at;
        std::string label;
        if (cur().kind == Tok::Identifier && !is_reserved(cur()) && ahead(1).kind == Tok::Symbol &&
            ahead(1).text == ":") {
            label = cur().text;
            next();
            next();
            if (cur().kind == Tok::Identifier && !is_reserved(cur()))
                return set_error(cur().at, "component instantiations are not supported");
        }
        if (cur().kind == Tok::Identifier && !cur().extended && kUnsupportedStatements.count(cur().text))
            return set_error(cur().at, cur().text + " statements are not supported");
        if (accept_word("null")) {
            s.kind = Statement::Kind::Null;
            return expect(";");
        }
        if (word("if")) {
            s.kind = Statement::Kind::If;
            return if_use(s, label);
        }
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

    bool if_use(Statement &s, const std::string &label)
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
            if (cur().text != label)
                return set_error(cur().at, "end label " + quoted(cur().text) +
                                               (label.empty() ? " on an unlabelled if statement"
                                                              : " does not match " + quoted(label)));
            next();
        }
        return expect(";");
    }

    // ---- expressions, by the language's precedence ----

    // Deeper trees than any model needs would only exhaust the stack of the
    // stages that walk them.
    static constexpr int kMaxDepth = 200;

    SyntaxPtr make(SyntaxExpr::Kind kind, Location at, std::string text, std::vector<SyntaxPtr> args = {})
    {
        auto e = std::make_shared<SyntaxExpr>();
        e->kind = kind;
        e->at = at;
        e->text = std::move(text);
        e->args = std::move(args);
        for (const SyntaxPtr &a : e->args)
            e->depth = std::max(e->depth, a->depth + 1);
        if (e->depth > kMaxDepth) {
            set_error(at, "expression nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
            return nullptr;
        }
        return e;
    }

    bool logical_op() const
    {
        return word("and") || word("or") || word("nand") || word("nor") || word("xor") || word("xnor");
    }

    // Counts the expressions and if statements being parsed inside each other.
    struct Nesting {
        Parser &p;
        explicit Nesting(Parser &parser) : p(parser) { ++p.nesting_; }
        ~Nesting() { --p.nesting_; }
        bool too_deep() const
        {
            if (p.nesting_ <= kMaxDepth)
                return false;
            p.set_error(p.cur().at, "nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
            return true;
        }
    };

    SyntaxPtr expression()
    {
        Nesting nest(*this);
        if (nest.too_deep())
            return nullptr;
        SyntaxPtr left = relation();
        if (!left)
            return nullptr;
        std::string op;
        while (logical_op()) {
            const Token t = cur();
            if (t.text != "and" && t.text != "or") {
                set_error(t.at, "operator " + quoted(t.text) + " is not supported");
                return nullptr;
            }
            if (!op.empty() && op != t.text) {
                set_error(t.at, "mixing 'and' and 'or' needs parentheses");
                return nullptr;
            }
            op = t.text;
            next();
            SyntaxPtr right = relation();
            if (!right)
                return nullptr;
            left = make(SyntaxExpr::Kind::Binary, t.at, op, {left, right});
            if (!left)
                return nullptr;
        }
        return left;
    }

    SyntaxPtr relation()
    {
        SyntaxPtr left = simple();
        if (!left)
            return nullptr;
        static const char *const ops[] = {"=", "/=", "<", "<=", ">", ">="};
        for (const char *op : ops)
            if (symbol(op)) {
                const Token t = cur();
                next();
                SyntaxPtr right = simple();
                if (!right)
                    return nullptr;
                return make(SyntaxExpr::Kind::Binary, t.at, op, {left, right});
            }
        return left;
    }

    SyntaxPtr simple()
    {
        SyntaxPtr left;
        if (symbol("-") || symbol("+")) {
            const Token t = cur();
            next();
            SyntaxPtr operand = term();
            if (!operand)
                return nullptr;
            left = make(SyntaxExpr::Kind::Unary, t.at, t.text, {operand});
            if (!left)
                return nullptr;
        } else if (!(left = term()))
            return nullptr;
        while (symbol("+") || symbol("-") || symbol("&")) {
            const Token t = cur();
            if (t.text == "&") {
                set_error(t.at, "operator '&' is not supported");
                return nullptr;
            }
            next();
            SyntaxPtr right = term();
            if (!right)
                return nullptr;
            left = make(SyntaxExpr::Kind::Binary, t.at, t.text, {left, right});
            if (!left)
                return nullptr;
        }
        return left;
    }

    SyntaxPtr term()
    {
        SyntaxPtr left = factor();
        if (!left)
            return nullptr;
        while (symbol("*") || symbol("/") || word("mod") || word("rem")) {
            const Token t = cur();
            next();
            SyntaxPtr right = factor();
            if (!right)
                return nullptr;
            left = make(SyntaxExpr::Kind::Binary, t.at, t.text, {left, right});
            if (!left)
                return nullptr;
        }
        return left;
    }

    SyntaxPtr factor()
    {
        if (word("abs") || word("not")) {
            const Token t = cur();
            next();
            SyntaxPtr operand = primary();
            return operand ? make(SyntaxExpr::Kind::Unary, t.at, t.text, {operand}) : nullptr;
        }
        SyntaxPtr base = primary();
        if (!base)
            return nullptr;
        if (symbol("**")) {
            const Token t = cur();
            next();
            SyntaxPtr exponent = primary();
            return exponent ? make(SyntaxExpr::Kind::Binary, t.at, "**", {base, exponent}) : nullptr;
        }
        return base;
    }

    SyntaxPtr attributes(SyntaxPtr prefix)
    {
        while (prefix && cur().kind == Tok::Tick) {
            next();
            if (cur().kind != Tok::Identifier) {
                error_here("expected an attribute name");
                return nullptr;
            }
            const Token t = cur();
            if (t.text != "dot") {
                set_error(t.at, "attribute '" + t.text + " is not supported");
                return nullptr;
            }
            next();
            prefix = make(SyntaxExpr::Kind::Attribute, t.at, t.text, {prefix});
        }
        return prefix;
    }

    SyntaxPtr primary()
    {
        const Token t = cur();
        if (t.kind == Tok::Integer || t.kind == Tok::Real) {
            next();
            auto e = std::make_shared<SyntaxExpr>();
            e->kind = t.kind == Tok::Integer ? SyntaxExpr::Kind::Integer : SyntaxExpr::Kind::Real;
            e->at = t.at;
            e->text = t.text;
            e->number = t.number;
            return e;
        }
        if (accept("(")) {
            SyntaxPtr inner = expression();
            if (!inner || !expect(")"))
                return nullptr;
            return attributes(inner);
        }
        if (t.kind == Tok::Identifier && !is_reserved(t)) {
            next();
            if (accept("(")) {
                std::vector<SyntaxPtr> args;
                do {
                    SyntaxPtr a = expression();
                    if (!a)
                        return nullptr;
                    if (symbol("=>")) {
                        set_error(cur().at, "named association is not supported");
                        return nullptr;
                    }
                    args.push_back(a);
                } while (accept(","));
                if (!expect(")"))
                    return nullptr;
                return attributes(make(SyntaxExpr::Kind::Call, t.at, t.text, std::move(args)));
            }
            return attributes(make(SyntaxExpr::Kind::Name, t.at, t.text));
        }
        if (t.kind == Tok::String) {
            set_error(t.at, "string values are not supported here");
            return nullptr;
        }
        error_here("expected an expression");
        return nullptr;
    }
};

} // namespace

Result<DesignFile> parse_design_file(const std::string &source)
{
    Result<std::vector<Token>> tokens = tokenize(source);
    if (!tokens)
        return tokens.error();
    Parser p(std::move(tokens.value()));
    return p.file();
}

} // namespace vhdl
