/*
 * Splits name=value lists into assignments and evaluates their expressions on demand in nested
 * scopes. Each piece of expression text carries segments that map an offset back to its line and
 * column, which gives faults a place. A ParameterScope computes an entry when it is first asked
 * for: the evaluator calls back through a Context, which asks the scope for names and functions,
 * so a definition may use one that comes later. A computed value is kept until the name is defined
 * or set anew, and names a scope lacks are sought in its outer scopes.
 */
#include "netlist/parameters.h"

#include <cctype>

#include "netlist/user_functions.h"

namespace ams {

namespace {

// The cast matters: the character functions are undefined for negative char values.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// Length of "name =" starting at i (not "name =="), 0 if there is none.
size_t assignment_head(const std::string &s, size_t i)
{
    if (i >= s.size() || !is_name_start(s[i]))
        return 0;
    size_t j = i;
    while (j < s.size() && is_name_char(s[j]))
        ++j;
    while (j < s.size() && is_space(s[j]))
        ++j;
    // "w = 5" gives 3, the offset just past the equals sign, and "w == 5" gives 0, so a comparison
    // inside a value is not taken for the next assignment.
    if (j < s.size() && s[j] == '=' && (j + 1 == s.size() || s[j + 1] != '='))
        return j + 1 - i;
    return 0;
}

// End of a bare value starting at i: the end of the text, a ',' or the
// blank before the next "name =", outside parentheses.
size_t bare_value_end(const std::string &s, size_t i)
{
    // Separators count only outside parentheses, so the comma in max(a, b) does not end a value. A
    // surplus ')' takes the depth below zero, which counts as outside too.
    int depth = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth <= 0 && c == ',')
            return i;
        else if (depth <= 0 && is_space(c)) {
            // Looks past the whole run of blanks before deciding. In "a + b c=3" the blank after a
            // is followed by no assignment and belongs to the value; the one before c=3 ends it,
            // at 5. Blanks at the end of the text are left out of the value.
            size_t j = i;
            while (j < s.size() && is_space(s[j]))
                ++j;
            if (j == s.size() || assignment_head(s, j))
                return i;
        }
    }
    return i;
}

} // namespace

SourceLocation ExpressionSource::at(size_t offset) const
{
    if (segments.empty())
        return SourceLocation{file, 0, 0};
    // Takes the last segment that starts at or before the offset, which relies on segments being
    // in ascending order. With segments at offset 0, column 8 and offset 4, column 20, offset 6
    // lies in column 22.
    const Segment *seg = &segments.front();
    for (const Segment &s : segments)
        if (s.offset <= offset)
            seg = &s;
    return SourceLocation{file, seg->line, seg->column + static_cast<int>(offset - seg->offset)};
}

ExpressionSource ExpressionSource::of(const Token &t)
{
    ExpressionSource e;
    e.text = t.text;
    e.file = t.file;
    // The text of {expr} and 'expr' starts after the opening character.
    e.segments.push_back({0, t.line, t.column + (t.kind == Token::Kind::Expression ? 1 : 0)});
    return e;
}

ExpressionSource ExpressionSource::slice(size_t begin, size_t end) const
{
    ExpressionSource out;
    out.text = text.substr(begin, end - begin);
    out.file = file;
    // `begin` may fall inside a segment, so its place is worked out afresh. Later segments are
    // rebased: slicing from 6, one at offset 10 moves to 4.
    const SourceLocation first = at(begin);
    out.segments.push_back({0, first.line, first.column});
    for (const Segment &seg : segments)
        if (seg.offset > begin && seg.offset < end)
            out.segments.push_back({seg.offset - begin, seg.line, seg.column});
    return out;
}

ExpressionSource ExpressionSource::joined(const Line &l, size_t first)
{
    ExpressionSource all;
    all.file = l[0].file;
    for (size_t k = first; k < l.size(); ++k) {
        // The blank keeps neighbouring tokens from running together and is added before the offset
        // is recorded, so each segment starts at its token's first character.
        if (!all.text.empty())
            all.text += ' ';
        all.segments.push_back({all.text.size(), l[k].line, l[k].column});
        all.text += l[k].text;
    }
    return all;
}

Expected<std::vector<Assignment>> parse_assignments(const Line &l)
{
    // Token 0 is left out of the text and serves only to locate the error when nothing follows it.
    const ExpressionSource all = ExpressionSource::joined(l, 1);
    if (all.text.empty())
        return error_at(l[0], "too few fields; expected name=value");
    auto fault = [&](size_t at, const std::string &message, const std::string &culprit) {
        return error_at(all.at(at), message, culprit);
    };
    std::vector<Assignment> out;
    const std::string &s = all.text;
    size_t i = 0;
    while (true) {
        // Blanks and commas separate assignments alike, and any number of them may stand in a row.
        while (i < s.size() && (is_space(s[i]) || s[i] == ','))
            ++i;
        if (i == s.size())
            break;
        const size_t head = assignment_head(s, i);
        if (!head) {
            // The text shown in the message runs up to the next blank.
            size_t e = i;
            while (e < s.size() && !is_space(s[e]))
                ++e;
            return fault(i, "expected name=value", s.substr(i, e - i));
        }
        Assignment a;
        size_t name_end = i;
        // Needs no bounds check: assignment_head found an equals sign further on, which is not a
        // name character.
        while (is_name_char(s[name_end]))
            ++name_end;
        // The lower-case name is the one to look up; name_token keeps the written spelling and its
        // place for messages.
        a.name = lower_case(s.substr(i, name_end - i));
        a.name_token.text = s.substr(i, name_end - i);
        a.name_token.file = l[0].file;
        const SourceLocation name_at = all.at(i);
        a.name_token.line = name_at.line;
        a.name_token.column = name_at.column;
        i += head;
        while (i < s.size() && is_space(s[i]))
            ++i;
        if (i == s.size() || s[i] == ',')
            return error_at(name_at, "missing value after '='", a.name_token.text);
        size_t begin = i, end;
        if (s[i] == '{' || s[i] == '\'') {
            const char close = s[i] == '{' ? '}' : '\'';
            // The first closing character ends the value, so braces do not nest. The slice leaves
            // out both delimiters, while i moves past the closing one.
            end = s.find(close, i + 1);
            if (end == std::string::npos)
                return fault(i,
                             close == '}' ? "missing '}' at the end of the expression"
                                          : "missing closing quote of the expression",
                             s.substr(i));
            begin = i + 1;
            i = end + 1;
        } else {
            end = bare_value_end(s, i);
            i = end;
        }
        a.value = all.slice(begin, end);
        out.push_back(std::move(a));
    }
    return out;
}

// Resolves the names of one expression in a scope and locates its faults.
class ParameterScope::Context : public ExpressionContext {
public:
    // Keeps references only, so the scope and the source must outlive the evaluation it is made
    // for.
    Context(ParameterScope &scope, const ExpressionSource &source) : scope_(scope), source_(source) {}

    bool has_parameter(const std::string &name) override { return scope_.visible(name); }
    Expected<double> parameter(const std::string &name, size_t offset) override
    {
        // Recorded before the value is computed, so a name counts as used even when its definition
        // fails.
        scope_.note_use(name);
        return scope_.value(name, source_.at(offset));
    }
    Error fault(size_t offset, const std::string &message, const std::string &culprit) override
    {
        return error_at(source_.at(offset), message, culprit);
    }
    bool has_function(const std::string &name) override { return scope_.function(name) != nullptr; }
    Expected<double> call_function(const std::string &name, const std::vector<double> &args, size_t offset) override
    {
        return scope_.call(name, args, source_.at(offset));
    }

private:
    ParameterScope &scope_;
    const ExpressionSource &source_;
};

// A function's body: its arguments first, then the names of the scope that
// calls it; faults located in the .func line.
class ParameterScope::CallContext : public Context {
public:
    CallContext(ParameterScope &scope, const UserFunction &f, const std::vector<double> &args)
        : Context(scope, f.body), scope_(scope), f_(f), args_(args)
    {
    }
    // Arguments come first here and in parameter(), so an argument hides a parameter of the same
    // name.
    bool has_parameter(const std::string &name) override { return arg(name) || scope_.visible(name); }
    Expected<double> parameter(const std::string &name, size_t offset) override
    {
        if (const double *v = arg(name))
            return *v;
        return Context::parameter(name, offset);
    }

private:
    const double *arg(const std::string &name) const
    {
        // The index into params is used for args_ as well; call() has checked that both have the
        // same length.
        for (size_t k = 0; k < f_.params.size(); ++k)
            if (f_.params[k] == name)
                return &args_[k];
        return nullptr;
    }
    ParameterScope &scope_;
    const UserFunction &f_;
    const std::vector<double> &args_;
};

// Only the address is kept, so the function must outlive the scope. A second definition of a name
// replaces the first.
void ParameterScope::define_function(const UserFunction &f) { functions_[f.name] = &f; }

std::map<std::string, double> ParameterScope::known_values() const
{
    // Covers this scope alone: values of outer scopes and entries not yet computed are left out.
    std::map<std::string, double> values;
    for (const auto &[name, entry] : entries_)
        if (entry.known)
            values[name] = entry.value;
    return values;
}

const UserFunction *ParameterScope::function(const std::string &name) const
{
    auto it = functions_.find(name);
    // The innermost definition wins; outer scopes are asked only for names missing here.
    if (it != functions_.end())
        return it->second;
    return outer_ ? outer_->function(name) : nullptr;
}

Expected<double> ParameterScope::call(const std::string &name, const std::vector<double> &args,
                                      const SourceLocation &used_at)
{
    // The result is used unchecked, so callers must first make sure, through has_function, that
    // the name exists.
    const UserFunction *f = function(name);
    if (f->params.size() != args.size())
        return error_at(used_at,
                        "function " + f->name + " takes " + std::to_string(f->params.size()) + " argument" +
                            (f->params.size() == 1 ? "" : "s") + ", got " + std::to_string(args.size()),
                        name);
    // A function that calls itself would never end.
    static thread_local size_t depth = 0;
    // The counter is shared by all scopes on a thread, so it also limits functions that call each
    // other in turn.
    constexpr size_t kMaxDepth = 1000;
    if (depth >= kMaxDepth)
        return error_at(used_at, "function calls nest deeper than " + std::to_string(kMaxDepth) + " levels", name);
    ++depth;
    CallContext context(*this, *f, args);
    Expected<double> v = evaluator_.evaluate(f->body.text, context);
    // Reached on failure too, since errors come back as values; otherwise each failed call would
    // use up a level for good.
    --depth;
    return v;
}

ParameterScope::ParameterScope(const ExpressionEvaluator &evaluator, ParameterScope *outer)
    : evaluator_(evaluator), outer_(outer)
{
}

void ParameterScope::define(const std::string &name, ExpressionSource value)
{
    Entry &e = entries_[name];
    e.source = std::move(value);
    // Discards a value computed from an earlier definition. Entries already computed from that
    // value keep theirs, so definitions belong before evaluation.
    e.known = false;
}

void ParameterScope::set(const std::string &name, double value)
{
    Entry &e = entries_[name];
    // Marked as known, the entry is never evaluated, whatever source it has. A later define() of
    // the name would undo this.
    e.known = true;
    e.value = value;
}

bool ParameterScope::visible(const std::string &name) const
{
    return declares(name) || (outer_ && outer_->visible(name));
}

void ParameterScope::note_use(const std::string &name)
{
    // The use is marked in the nearest scope that declares the name, the same one that supplies
    // its value.
    for (ParameterScope *s = this; s; s = s->outer_)
        if (s->declares(name)) {
            s->used_.insert(name);
            return;
        }
}

Expected<std::optional<double>> ParameterScope::lookup(const std::string &name, const SourceLocation &used_at)
{
    // An empty optional means the name is not visible here, which is not an error; one that is
    // visible but cannot be computed gives the error.
    if (!visible(name))
        return std::optional<double>();
    note_use(name);
    Expected<double> v = value(name, used_at);
    if (!v)
        return v.error();
    return std::optional<double>(*v);
}

Expected<double> ParameterScope::value(const std::string &name, const SourceLocation &used_at)
{
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        // The outer scope evaluates its own entry, so that definition sees the outer names and not
        // those of the scope that asked.
        if (outer_)
            return outer_->value(name, used_at);
        return error_at(used_at, "undefined parameter", name);
    }
    Entry &e = it->second;
    if (e.known)
        return e.value;
    if (e.busy) {
        std::string cycle;
        bool in = false;
        // Lists the chain only from the repeated name on: with a using b, b using c and c using b,
        // the chain is a, b, c and the message shows b -> c -> b.
        for (const std::string &n : busy_chain_) {
            in = in || n == name;
            if (in)
                cycle += n + " -> ";
        }
        return error_at(used_at, "circular parameter definition (" + cycle + name + ")", name);
    }
    // Each level recurses; ngspice gives up at the same depth.
    constexpr size_t kMaxDepth = 1000;
    if (busy_chain_.size() >= kMaxDepth)
        return error_at(used_at, "parameter definitions nest deeper than " + std::to_string(kMaxDepth) + " levels",
                        name);
    e.busy = true;
    busy_chain_.push_back(name);
    Expected<double> v = evaluate(e.source);
    // Both marks are taken back before the result is looked at, so a failed entry is not mistaken
    // for a circular one when asked again.
    busy_chain_.pop_back();
    e.busy = false; // map entries stay put while others are added
    if (!v)
        return v;
    // Only success is stored; a failed definition is evaluated again on the next request.
    e.known = true;
    e.value = *v;
    return v;
}

Expected<double> ParameterScope::evaluate(const ExpressionSource &e)
{
    Context context(*this, e);
    return evaluator_.evaluate(e.text, context);
}

Status ParameterScope::evaluate_all()
{
    // Goes in name order, which does not matter, as value() computes whatever an entry depends on
    // first. This finds faults in definitions nothing refers to, and asking for an entry here does
    // not mark it as used.
    for (const auto &[name, entry] : entries_) {
        if (entry.known)
            continue;
        Expected<double> v = value(name, entry.source.at(0));
        if (!v)
            return v.error();
    }
    return ok_status();
}

Status ParameterScope::evaluate_tokens(Line &l)
{
    for (Token &t : l) {
        if (t.kind != Token::Kind::Expression)
            continue;
        Expected<double> v = evaluate(ExpressionSource::of(t));
        if (!v)
            return v.error();
        // The token keeps its kind and text and gains the number. If a later expression fails, the
        // tokens before it stay evaluated.
        t.evaluated = true;
        t.value = *v;
    }
    return ok_status();
}

} // namespace ams
