/*
 * Lets an expression over node voltages and source currents be computed by the ordinary expression
 * evaluator. split_signal_expression cuts the V() and I() calls out of the text and leaves names
 * such as _s0 in their place; check_signal_expression then tries the result once with made-up
 * values, to report mistakes at their place in the deck; SignalExpression::value computes it with
 * real ones. The numbering from `first` ties the steps together, since a name's number is also its
 * index in the values passed later.
 */
#include "netlist/signal_expression.h"

#include <cctype>
#include <cmath>
#include <algorithm>

namespace ams {

namespace {

// _s<digits>, the index; `none` for any other name.
size_t signal_index(const std::string &name, size_t none)
{
    // At most ten digits are let through, so stoull can't overflow.
    if (name.size() < 3 || name.size() > 12 || name.compare(0, 2, "_s") != 0 ||
        name.find_first_not_of("0123456789", 2) != std::string::npos)
        return none;
    return static_cast<size_t>(std::stoull(name.substr(2)));
}

// The signals' values at a point.
class PointValues : public ExpressionContext {
public:
    PointValues(const std::vector<double> &values, const std::map<std::string, double> &parameters)
        : values_(values), parameters_(parameters)
    {
    }
    bool has_parameter(const std::string &name) override
    {
        // The size of the values serves as `none`, which is out of range by definition, so one
        // comparison rejects both other names and numbers too high.
        return signal_index(name, values_.size()) < values_.size() || parameters_.count(name);
    }
    Expected<double> parameter(const std::string &name, size_t) override
    {
        const size_t k = signal_index(name, values_.size());
        // Signals are looked up before parameters, so a parameter called _s0 is hidden while
        // values[0] exists.
        if (k < values_.size())
            return values_[k];
        if (auto p = parameters_.find(name); p != parameters_.end())
            return p->second;
        return Error{"unknown name '" + name + "'"};
    }
    Error fault(size_t, const std::string &message, const std::string &culprit) override
    {
        // The message carries no location because value() turns an error into NaN and drops the
        // text.
        return Error{message + ": '" + culprit + "'"};
    }

private:
    const std::vector<double> &values_;
    const std::map<std::string, double> &parameters_;
};

// Every signal 1, the faults located in the text as written.
class CheckValues : public ExpressionContext {
public:
    CheckValues(const Token &e, const SplitExpression &split, const std::map<std::string, double> &parameters)
        : e_(e), split_(split), parameters_(parameters)
    {
    }
    bool has_parameter(const std::string &name) override { return known(name) || parameters_.count(name); }
    Expected<double> parameter(const std::string &name, size_t offset) override
    {
        if (known(name))
            return 1.0;
        if (auto p = parameters_.find(name); p != parameters_.end())
            return p->second;
        return fault(offset, "unknown name (par() takes V(), I(), parameters, numbers and functions)", name);
    }
    Error fault(size_t offset, const std::string &message, const std::string &culprit) override
    {
        // Kept aside so that check_signal_expression can tell a fault of the trial values from a
        // fault of the expression.
        not_finite = message == ExpressionEvaluator::kNotFinite;
        // Maps an offset in the rewritten expression back to the text. A fault at the very end may
        // lie past the last character and is clamped to it; an empty expression has no origins and
        // points to the start.
        const size_t at = split_.origin.empty() ? 0 : split_.origin[std::min(offset, split_.origin.size() - 1)];
        // The added 1 steps over the opening quote. When the whole expression is to blame, the
        // user's text is shown instead of the one with _s names.
        return error_at(SourceLocation{e_.file, e_.line, e_.column + 1 + static_cast<int>(at)}, message,
                        culprit == split_.expression ? e_.text : culprit);
    }
    bool not_finite = false;

private:
    bool known(const std::string &name) const
    {
        const size_t k = signal_index(name, static_cast<size_t>(-1));
        // Accepts only numbers given out by this split: with first 3 and two signals, _s3 and _s4.
        // The largest size_t, standing for no index, fails the second test.
        return k >= split_.first && k - split_.first < split_.signals.size();
    }
    const Token &e_;
    const SplitExpression &split_;
    const std::map<std::string, double> &parameters_;
};

} // namespace

// With `first` 3, "V(a)-I(v1)" becomes "_s3-_s4" with origins 0 0 0 4 5 5 5. A signal written
// twice gets two numbers.
Expected<SplitExpression> split_signal_expression(const Token &e, size_t first)
{
    SplitExpression out;
    out.first = first;
    const std::string &t = e.text;
    auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto at = [&](size_t k) { return SourceLocation{e.file, e.line, e.column + 1 + static_cast<int>(k)}; };
    for (size_t k = 0; k < t.size();) {
        // A letter inside a longer name doesn't count, so the v( in "inv(2)" is left for the
        // evaluator as part of a function name.
        const bool starts = name_char(t[k]) && (k == 0 || !name_char(t[k - 1]));
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(t[k])));
        if (starts && (lower == 'v' || lower == 'i') && k + 1 < t.size() && t[k + 1] == '(') {
            const size_t close = t.find(')', k);
            if (close == std::string::npos)
                return error_at(at(k), "missing ')'", t.substr(k));
            PendingSignal p{lower, {}, "", ""};
            for (size_t a = k + 2; a < close;) {
                while (a < close && (t[a] == ' ' || t[a] == ','))
                    ++a;
                size_t b = a;
                while (b < close && t[b] != ' ' && t[b] != ',')
                    ++b;
                if (b > a) {
                    // Copying the whole token keeps file and line; with its own column, a later
                    // error about a node can point at that node rather than at the expression.
                    Token ref = e;
                    ref.kind = Token::Kind::Word;
                    ref.text = t.substr(a, b - a);
                    ref.column = e.column + 1 + static_cast<int>(a);
                    p.refs.push_back(ref);
                }
                a = b;
            }
            const size_t count = p.refs.size();
            if (lower == 'v' ? (count < 1 || count > 2) : count != 1)
                return error_at(at(k), lower == 'v' ? "V() takes one or two nodes" : "I() takes one voltage source",
                                t.substr(k, close + 1 - k));
            const std::string name = "_s" + std::to_string(first + out.signals.size());
            out.expression += name;
            out.origin.insert(out.origin.end(), name.size(), k);
            out.signals.push_back(std::move(p));
            k = close + 1;
            continue;
        }
        out.expression += t[k];
        out.origin.push_back(k++);
    }
    return out;
}

Status check_signal_expression(const Token &e, const SplitExpression &split,
                               const std::map<std::string, double> &parameters)
{
    CheckValues check(e, split, parameters);
    Expected<double> v = ExpressionEvaluator().evaluate(split.expression, check);
    // With all signals at 1, a divisor such as V(a)-V(b) becomes 0 although real values may
    // differ, so a result that isn't finite proves nothing and passes.
    if (v || check.not_finite)
        return ok_status();
    return v.error();
}

// `values` is indexed by the full number in the name, so it must be the whole list that `first`
// counted into, not just this expression's share.
double SignalExpression::value(const std::string &expression, const std::vector<double> &values,
                               const std::map<std::string, double> &parameters) const
{
    PointValues point(values, parameters);
    Expected<double> v = evaluator_.evaluate(expression, point);
    return v ? *v : std::nan("");
}

} // namespace ams
