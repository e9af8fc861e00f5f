/*
 * Turns a B, E or G line whose value is an expression into a behavioural element of the netlist. A
 * test on the physical line comes first, so that the deck reader can have such a line lexed raw.
 * The reading step then joins the raw tokens into one text and moves a cursor through it: two
 * nodes, a keyword, the expression, and for a table the points. Each step starts where the one
 * before left the cursor, so their order is the grammar. The element goes to the builder only
 * after the whole line has been accepted.
 */
#include "netlist/behavioural_lines.h"

#include <cctype>

#include "netlist/behavioural_expression.h"
#include "netlist/element_lines.h"
#include "netlist/fields.h"
#include "netlist/spice_number.h"

namespace ams {

namespace {

// std::isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes,
// hence the cast.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The keyword of an E or G line that makes it behavioural: "value",
// "table", "vol" or "cur", cut at '=', '{' or a quote.
std::string keyword_of(const std::string &field)
{
    // Without a stop character find_first_of gives npos and the whole word is kept; "VALUE={V(1)}"
    // gives "value".
    const size_t cut = field.find_first_of("={'");
    return lower_case(field.substr(0, cut));
}

// Resolves the names of one expression in the scope of the line that holds it. Scope and name map
// are held by reference and must outlive the object; read_behavioural keeps it on the stack for a
// single parse.
class ScopeNames : public BehaviouralNames {
public:
    ScopeNames(ParameterScope &scope, const NameMap &names, const FileName &file)
        : scope_(scope), names_(names), file_(file)
    {
    }
    Expected<std::optional<double>> parameter(const std::string &name, const SourceLocation &at) override
    {
        return scope_.lookup(name, at);
    }
    Expected<std::string> node(const std::string &written, const SourceLocation &at) override
    {
        // NameMap::node takes a token, so one is built from the bare name. Line and column come
        // from `at`, but the file is the one given to the constructor.
        Token t;
        t.text = written;
        t.file = file_;
        t.line = at.line;
        t.column = at.column;
        return names_.node(t);
    }
    std::string element(const std::string &written) override { return names_.control(written); }
    const UserFunction *function(const std::string &name) override { return scope_.function(name); }

private:
    ParameterScope &scope_;
    const NameMap &names_;
    FileName file_;
};

// Reads the fields of the joined text one at a time.
class Fields {
public:
    explicit Fields(const ExpressionSource &all) : all_(all), s_(all.text) {}

    void skip()
    {
        while (i_ < s_.size() && is_space(s_[i_]))
            ++i_;
    }
    bool at_end()
    {
        skip();
        return i_ >= s_.size();
    }
    size_t pos() const { return i_; }
    // Moves the cursor past blanks before looking, and gives '\0' at the end of the text.
    char peek() { return at_end() ? '\0' : s_[i_]; }
    bool take(char c)
    {
        // Blanks before the cursor are consumed even when the character does not match.
        if (peek() != c)
            return false;
        ++i_;
        return true;
    }
    // A blank-separated word, also ended by '=', '{', '(', a quote and
    // the characters of `also`.
    Token word(const std::string &also = "")
    {
        // The result is empty when a stop character comes next, and the cursor then stays on it;
        // callers must test for that. From "V={2}" this takes "V" and leaves "={2}".
        skip();
        const size_t b = i_;
        const std::string stops = "={('" + also;
        while (i_ < s_.size() && !is_space(s_[i_]) && stops.find(s_[i_]) == std::string::npos)
            ++i_;
        return token(b, i_);
    }
    Token token(size_t b, size_t e) const
    {
        Token t;
        t.text = s_.substr(b, e - b);
        // Maps the offset in the joined text back to the line and column it came from, so errors
        // on continuation lines point to the right place.
        const SourceLocation at = all_.at(b);
        t.file = all_.file;
        t.line = at.line;
        t.column = at.column;
        return t;
    }
    // {expr}, 'expr', or when `bare_to_end` the text up to the end.
    Expected<ExpressionSource> expression(const Token &key, const char *usage, bool bare_to_end)
    {
        skip();
        if (i_ >= s_.size())
            return error_at(key, std::string("missing expression; expected ") + usage);
        const char open = s_[i_];
        if (open == '{' || open == '\'') {
            const char close = open == '{' ? '}' : '\'';
            // The first closing character ends the expression; inner braces are not counted. The
            // slice leaves the delimiters out and the cursor moves past the closing one.
            const size_t end = s_.find(close, i_ + 1);
            if (end == std::string::npos)
                return error_at(all_.at(i_),
                                open == '{' ? "missing '}' at the end of the expression"
                                            : "missing closing quote of the expression",
                                s_.substr(i_));
            ExpressionSource e = all_.slice(i_ + 1, end);
            i_ = end + 1;
            return e;
        }
        if (!bare_to_end)
            return error_at(all_.at(i_), std::string("expected the expression in {braces} or 'quotes'; ") + usage,
                            s_.substr(i_));
        // Trailing blanks are left out of a bare expression. skip() has put i_ on a non-blank
        // character, so the slice cannot be empty.
        size_t end = s_.size();
        while (end > i_ && is_space(s_[end - 1]))
            --end;
        ExpressionSource e = all_.slice(i_, end);
        i_ = s_.size();
        return e;
    }
    std::string rest() const { return s_.substr(i_); }
    const ExpressionSource &all() const { return all_; }

private:
    // Both references point into the caller's source, which must outlive this cursor.
    const ExpressionSource &all_;
    const std::string &s_;
    size_t i_ = 0;
};

// (x1,y1) (x2,y2) ... or x1 y1 x2 y2 ..., each a number or {expression}.
Status table_points(Fields &f, ParameterScope &scope, const Token &key, std::vector<double> &xs,
                    std::vector<double> &ys)
{
    std::vector<double> values;
    Token last;
    while (!f.at_end()) {
        const char c = f.peek();
        // Parentheses and commas only separate values, so "(0,0) (1,5)" and "0 0 1 5" both collect
        // 0, 0, 1, 5, which become xs 0, 1 and ys 0, 5.
        if (c == '(' || c == ')' || c == ',') {
            f.take(c);
            continue;
        }
        if (c == '{' || c == '\'') {
            last = f.token(f.pos(), f.pos() + 1);
            Expected<ExpressionSource> e = f.expression(last, "", false);
            if (!e)
                return e.error();
            // A point must reduce to a number now, from parameters alone, unlike the expression in
            // front of the table.
            Expected<double> v = scope.evaluate(*e);
            if (!v)
                return v.error();
            values.push_back(*v);
            continue;
        }
        last = f.word(",)");
        // Only '=' can end the word at once here, as the other stop characters were handled above.
        if (last.text.empty())
            return error_at(last, "expected a table point");
        NumberFault why = NumberFault::NoDigits;
        std::optional<double> v = parse_spice_number(last.text, &why);
        if (!v)
            return error_at(last, std::string("invalid table point (") + describe(why) + ")");
        values.push_back(*v);
    }
    // No value means `last` was never set, so this error is placed at the keyword instead.
    if (values.empty())
        return error_at(key, "a TABLE needs at least one (x,y) point");
    if (values.size() % 2 != 0)
        return error_at(last, "a TABLE point has an x but no y");
    for (size_t k = 0; k < values.size(); k += 2) {
        xs.push_back(values[k]);
        ys.push_back(values[k + 1]);
    }
    return ok_status();
}

Error unexpected_text(Fields &f)
{
    return error_at(f.token(f.pos(), f.all().text.size()), "unexpected text after the expression");
}

} // namespace

bool is_behavioural_line(std::string_view physical)
{
    // Blank-separated words, as a stream reads them.
    size_t i = 0;
    auto next_word = [&](std::string_view &word) {
        while (i < physical.size() && is_space(physical[i]))
            ++i;
        const size_t start = i;
        while (i < physical.size() && !is_space(physical[i]))
            ++i;
        word = physical.substr(start, i - start);
        return !word.empty();
    };
    std::string_view name, plus, minus, keyword;
    if (!next_word(name))
        return false;
    // next_word returned true, so the name has at least one character.
    const char type = lower_char(name[0]);
    if (type == 'b')
        return true;
    if (type != 'e' && type != 'g')
        return false;
    if (!next_word(plus) || !next_word(minus) || !next_word(keyword))
        return false;
    // The fourth word decides: "E1 3 0 VALUE={V(1)}" is behavioural, while "E1 3 0 1 0 10" has "1"
    // there and is lexed the ordinary way.
    const std::string k = keyword_of(std::string(keyword));
    return k == "value" || k == "table" || k == "vol" || k == "cur";
}

Status read_behavioural(const Line &l, ParameterScope &scope, const NameMap &names, NetlistBuilder &out)
{
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(l[0].text[0])));
    const char *usage = type == 'B'   ? "B<name> n+ n- V={expr} or I={expr}"
                        : type == 'E' ? "E<name> n+ n- VALUE={expr}, vol={expr} or TABLE {expr} = (x,y) ..."
                                      : "G<name> n+ n- VALUE={expr}, cur={expr} or TABLE {expr} = (x,y) ...";
    const ExpressionSource all = ExpressionSource::joined(l, 1);
    Fields f(all);
    // E and G lines are also made as 'B' elements; the code below writes through e.behavioural and
    // relies on this call having set it.
    Element e = element_named(l, 'B', names);
    for (int k = 0; k < 2; ++k) {
        const Token node = f.word();
        if (node.text.empty())
            return error_at(f.at_end() ? l[0] : f.token(f.pos(), f.pos() + 1),
                            std::string("too few fields; expected ") + usage);
        Expected<std::string> flat = names.node(node);
        if (!flat)
            return flat.error();
        e.nodes.push_back(std::move(*flat));
    }
    const Token key = f.word();
    const std::string k = lower_case(key.text);
    bool table = false;
    // The keyword must suit the letter. is_behavioural_line lets an E line with "cur" or a G line
    // with "vol" through, and they are refused here with the usage text.
    if (type == 'B' && (k == "v" || k == "i")) {
        e.behavioural->voltage = k == "v";
    } else if (type != 'B' &&
               (k == "value" || k == "table" || (k == "vol" && type == 'E') || (k == "cur" && type == 'G'))) {
        e.behavioural->voltage = type == 'E';
        table = k == "table";
    } else {
        return error_at(key.text.empty() ? l[0] : key, std::string("expected ") + usage);
    }
    // Only B lines insist on '='; "VALUE {expr}" and "TABLE {expr}" are accepted without it.
    const bool equals = f.take('=');
    if (!equals && !table && type == 'B')
        return error_at(key, std::string("expected '=' after ") + key.text + "; " + usage);
    // A table expression must be delimited, since bare text would run to the end of the line and
    // swallow the points.
    Expected<ExpressionSource> text = f.expression(key, usage, !table);
    if (!text)
        return text.error();
    ScopeNames scope_names(scope, names, l[0].file);
    Behavioural &b = *e.behavioural;
    if (Status s = parse_behavioural(*text, scope_names, b); !s)
        return s;
    if (table) {
        f.take('=');
        std::vector<double> xs, ys;
        if (Status s = table_points(f, scope, key, xs, ys); !s)
            return s;
        // The parsed expression becomes the x input of the table, and the table replaces it as the
        // element's value. The builder's error carries no position, so it is reported at the
        // keyword.
        auto t = symbolic::make_table(b.value, std::move(xs), std::move(ys));
        if (!t)
            return error_at(key, t.error().message);
        b.value = *t;
    } else if (!f.at_end()) {
        return unexpected_text(f);
    }
    return out.add_element(std::move(e), l[0]);
}

} // namespace ams
