/*
 * Turns one .meas line into a Measurement and hands it to the builder. The leading tokens fix the
 * analysis, the name and the function, and the function picks the method that reads the rest.
 * These methods share a cursor into the line and two lists that grow together: the measurement's
 * signals and their pending entries. Events refer to signals by index. A measurement reaches the
 * builder only if its line was read without error.
 */
#include "netlist/measure_lines.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "netlist/fields.h"
#include "netlist/signal_expression.h"
#include "netlist/signal_field.h"

namespace ams {

// Four tokens have to be there, par ( text ), so a caller told true may read i + 2 and step past i
// + 3 without further checks.
bool is_par(const Line &l, size_t i)
{
    if (!(i + 3 < l.size() && l[i].is_word("par") && l[i + 1].kind == Token::Kind::Open &&
          l[i + 3].kind == Token::Kind::Close))
        return false;
    const Token &e = l[i + 2]; // par('...'), or par("...") as a quoted name
    return e.kind == Token::Kind::Expression || e.kind == Token::Kind::Raw || (e.is_word() && e.quoted);
}

namespace {

using Kind = Measurement::Kind;

const std::map<std::string, Kind> &range_functions()
{
    static const std::map<std::string, Kind> functions = {
        {"max", Kind::Max}, {"min", Kind::Min},     {"pp", Kind::Pp},         {"avg", Kind::Avg},
        {"rms", Kind::Rms}, {"integ", Kind::Integ}, {"integral", Kind::Integ}};
    return functions;
}

// What ngspice measures and this host does not.
bool unsupported_function(const std::string &lower)
{
    static const std::set<std::string> names = {"min_at", "max_at", "err", "err1", "err2"};
    return names.count(lower) > 0;
}

// Serves a single line: read() moves the measurement and its pending signals out at the end. An
// error return leaves both behind unused, so the methods may fill fields before they know that the
// rest of the line is good.
class MeasureReader {
public:
    MeasureReader(const Line &l, NetlistBuilder &out) : l_(l), out_(out) {}

    Status read()
    {
        if (l_.size() < 2)
            return error_at(l_[0], "too few fields; expected " + l_[0].text + " tran|ac|dc name ...");
        const Token &analysis = l_[1];
        if (analysis.is_word("tran"))
            m_.analysis = Analysis::Kind::Tran;
        else if (analysis.is_word("ac"))
            m_.analysis = Analysis::Kind::Ac;
        else if (analysis.is_word("dc"))
            m_.analysis = Analysis::Kind::Dc;
        else if (analysis.is_word("sp") || analysis.is_word("noise") || analysis.is_word("op"))
            return skipped(analysis, "measurements of " + lower_case(analysis.text) + " analyses are");
        else
            return error_at(analysis, "expected tran, ac or dc");
        // Four tokens are the least: .meas, analysis, name and function. With three the error
        // points at the name, with two at the analysis.
        if (l_.size() < 4 || !l_[2].is_word() || l_[2].quoted)
            return error_at(l_.size() < 3 ? l_[1] : l_[2], "expected a measurement name, then what to measure");
        const Token &name = l_[2];
        m_.name = name.text;
        m_.where = l_[0].where();
        i_ = 3;
        const Token &function = l_[i_++];
        // A function token that is not a word leaves this empty, which matches no branch and so
        // ends in the error below.
        const std::string lower = function.is_word() ? lower_case(function.text) : std::string();
        Status s = ok_status();
        if (lower == "trig")
            s = trig_targ();
        else if (lower == "find")
            s = find();
        else if (lower == "when")
            s = when(Kind::When);
        else if (range_functions().count(lower))
            s = range(range_functions().at(lower));
        else if (lower == "param")
            s = param();
        else if (lower == "deriv" || lower == "derivative")
            s = deriv();
        else if (unsupported_function(lower))
            return skipped(function, "measurement function " + function.text + " is");
        else
            return error_at(function,
                            "unknown measurement (expected TRIG, FIND, WHEN, MAX, MIN, PP, AVG, RMS or INTEG)");
        if (!s)
            return s;
        return out_.add_measurement(std::move(m_), std::move(pending_), name);
    }

private:
    // `what` ends in its verb: "measurement function DERIV is".
    Status skipped(const Token &t, const std::string &what)
    {
        // The key is built from the lower-cased function or analysis, not the measurement's name.
        // Returning ok drops this measurement without making the deck an error.
        out_.note_once(".meas " + lower_case(t.text), t.where(), what + " not supported by ams-host; skipped");
        return ok_status();
    }

    bool at_end() const { return i_ >= l_.size(); }
    bool keyword(const char *lower) const { return !at_end() && l_[i_].is_word(lower); }

    // Adds the signal at the cursor and returns its index in m_.signals. On both paths pending_
    // gains as many entries as m_.signals, so one index fits both lists.
    Expected<int> signal()
    {
        if (at_end())
            return error_at(l_.back(), "expected a signal after this");
        if (is_par(l_, i_))
            return par();
        MeasureSignal::Part part = MeasureSignal::Part::Real;
        Expected<PendingSignal> p = read_signal(l_, i_, &part);
        if (!p)
            return p.error();
        pending_.push_back(std::move(*p));
        MeasureSignal s;
        s.part = part;
        m_.signals.push_back(s);
        return static_cast<int>(m_.signals.size() - 1);
    }

    // KEY=value at i_, the key already known to be there.
    Expected<double> keyed_number()
    {
        const Token &key = l_[i_];
        // The three tokens are key, '=' and value. The cursor moves past them even when the value
        // is no number, so callers must return on error and not read on.
        if (i_ + 2 >= l_.size() || l_[i_ + 1].kind != Token::Kind::Equals)
            return error_at(key, "expected " + key.text + "=value");
        Expected<double> v = number(l_[i_ + 2], "value of " + key.text);
        i_ += 3;
        return v;
    }

    // RISE=, FALL=, CROSS=: a whole number from 1, or LAST.
    Status edge(MeasureEvent &e)
    {
        const Token &key = l_[i_];
        e.edge = key.is_word("rise")   ? MeasureEvent::Edge::Rise
                 : key.is_word("fall") ? MeasureEvent::Edge::Fall
                                       : MeasureEvent::Edge::Cross;
        // LAST is tried first because keyed_number() accepts numbers only. It is stored as count
        // 0, which the check below keeps a written number from producing.
        if (i_ + 2 < l_.size() && l_[i_ + 1].kind == Token::Kind::Equals && l_[i_ + 2].is_word("last")) {
            e.count = 0;
            i_ += 3;
            return ok_status();
        }
        // Taken before keyed_number() moves the cursor, so that a bad count is reported at its own
        // token. The min keeps the index inside a line that ends too early, such as one ending in
        // RISE.
        const Token &value = l_[std::min(i_ + 2, l_.size() - 1)];
        Expected<double> n = keyed_number();
        if (!n)
            return n.error();
        // Written as a negated range so that NaN fails too. RISE=2 passes, RISE=0 and RISE=2.5 do
        // not, and the upper bound keeps the cast to long in range.
        if (!(*n >= 1.0 && *n <= static_cast<double>(LONG_MAX / 2) && std::floor(*n) == *n))
            return error_at(value, key.text + " must be a whole number from 1, or LAST");
        e.count = static_cast<long>(*n);
        return ok_status();
    }

    // Options of an event; with a range, FROM= and TO= too. Stops at TARG.
    Status event_options(MeasureEvent &e, bool range)
    {
        // TARG is left unread for trig_targ(), which checks for it and steps over it. If an option
        // is repeated, the later one wins.
        while (!at_end() && !keyword("targ")) {
            const Token &key = l_[i_];
            if (key.is_word("rise") || key.is_word("fall") || key.is_word("cross")) {
                if (Status s = edge(e); !s)
                    return s;
                continue;
            }
            double *into = key.is_word("td") ? &e.delay : nullptr;
            if (range && key.is_word("from")) {
                into = &m_.from;
                m_.has_from = true;
            } else if (range && key.is_word("to")) {
                into = &m_.to;
                m_.has_to = true;
            }
            if (!into)
                return error_at(key, range ? "expected TD=, FROM=, TO=, RISE=, FALL= or CROSS="
                                           : "expected TD=, RISE=, FALL=, CROSS= or TARG");
            Expected<double> v = keyed_number();
            if (!v)
                return v.error();
            *into = *v;
        }
        return ok_status();
    }

    // AT=x, or sig VAL=level and its options.
    Status trig_event(MeasureEvent &e)
    {
        // An AT= event is complete in itself: it takes no TD= or edge, so after it trig_targ()
        // expects TARG or the end of the line.
        if (keyword("at")) {
            Expected<double> at = keyed_number();
            if (!at)
                return at.error();
            e.at_given = true;
            e.at = *at;
            return ok_status();
        }
        Expected<int> sig = signal();
        if (!sig)
            return sig.error();
        e.signal = *sig;
        if (!keyword("val"))
            return error_at(at_end() ? l_.back() : l_[i_], "expected VAL=level after the signal");
        Expected<double> level = keyed_number();
        if (!level)
            return level.error();
        e.level = *level;
        return event_options(e, false);
    }

    // par('expression'): its V() and I() become signals of their own, the
    // expression computed from them at each point.
    Expected<int> par()
    {
        const Token &e = l_[i_ + 2];
        // The count of signals so far goes in because the expression names its inputs by their
        // place in m_.signals. In a measurement's first signal, par('v(a)-v(b)'), the inputs take
        // 0 and 1 and the result 2; a par() after it would start at 3.
        Expected<SplitExpression> split = split_signal_expression(e, m_.signals.size());
        if (!split)
            return split.error();
        MeasureSignal s;
        // The inputs go in before the result, since an expression may only use signals that stand
        // before it.
        for (PendingSignal &p : split->signals) {
            pending_.push_back(std::move(p));
            m_.signals.push_back(MeasureSignal{});
        }
        s.expression = split->expression;
        // The result is computed, not read from a node or branch, but still needs an entry here to
        // keep pending_ in step with m_.signals.
        pending_.push_back(PendingSignal{'e', {}, "", "par('" + e.text + "')"});
        m_.signals.push_back(s);
        i_ += 4;
        return static_cast<int>(m_.signals.size() - 1);
    }

    // DERIV sig AT=x
    Status deriv()
    {
        m_.kind = Kind::DerivAt;
        Expected<int> target = signal();
        if (!target)
            return target.error();
        m_.target = *target;
        if (!keyword("at"))
            return error_at(at_end() ? l_.back() : l_[i_], "expected AT=value after DERIV's signal");
        Expected<double> at = keyed_number();
        if (!at)
            return at.error();
        // The point shares the field that FIND ... AT uses; kind tells the two apart.
        m_.when.at_given = true;
        m_.when.at = *at;
        return no_more(l_, i_);
    }

    // PARAM='expression' (or {expression}), left unevaluated by the
    // expansion: its names are measurements, known only after the analysis.
    Status param()
    {
        m_.kind = Kind::Param;
        // The cursor stands just after PARAM, so l_[i_ - 1] is that word and the error can point
        // at it even when nothing follows.
        if (at_end() || l_[i_].kind != Token::Kind::Equals || i_ + 1 >= l_.size() ||
            (l_[i_ + 1].kind != Token::Kind::Raw && l_[i_ + 1].kind != Token::Kind::Expression))
            return error_at(l_[i_ - 1], "expected PARAM='expression'");
        const Token &e = l_[i_ + 1];
        m_.expression = e.text;
        // One column on from the token's start skips the opening quote or brace, so the place is
        // that of the expression's first character.
        m_.expression_where = SourceLocation{e.file, e.line, e.column + 1};
        i_ += 2;
        return no_more(l_, i_);
    }

    // The TRIG event goes into m_.when and the TARG event into m_.targ. Both may add signals, the
    // second event's following the first's.
    Status trig_targ()
    {
        m_.kind = Kind::TrigTarg;
        if (Status s = trig_event(m_.when); !s)
            return s;
        if (!keyword("targ"))
            return error_at(at_end() ? l_.back() : l_[i_], "expected TARG after the TRIG event");
        ++i_;
        if (Status s = trig_event(m_.targ); !s)
            return s;
        return no_more(l_, i_);
    }

    // sig=level or sig=sig2, then the options.
    Status when(Kind kind)
    {
        m_.kind = kind;
        Expected<int> sig = signal();
        if (!sig)
            return sig.error();
        m_.when.signal = *sig;
        if (at_end() || l_[i_].kind != Token::Kind::Equals)
            return error_at(at_end() ? l_.back() : l_[i_], "expected signal=level after WHEN");
        ++i_;
        if (at_end())
            return error_at(l_.back(), "expected a level or a signal after '='");
        // A plain number is tried first and anything else is read as a signal. WHEN v(a)=0.5 sets
        // level, while WHEN v(a)=v(b) sets level_signal to 1 and leaves level unused.
        if (std::optional<double> level = token_number(l_[i_])) {
            m_.when.level = *level;
            ++i_;
        } else {
            Expected<int> other = signal();
            if (!other)
                return other.error();
            m_.when.level_signal = *other;
        }
        if (Status s = event_options(m_.when, true); !s)
            return s;
        return no_more(l_, i_);
    }

    // The measured signal is read first, so it comes before those of the event: in FIND v(out)
    // WHEN v(in)=0.5 the target is 0 and the event's signal 1.
    Status find()
    {
        Expected<int> target = signal();
        if (!target)
            return target.error();
        m_.target = *target;
        if (keyword("when")) {
            ++i_;
            // when() sets the kind and reads to the end of the line, so nothing may follow it
            // here.
            return when(Kind::FindWhen);
        }
        if (!keyword("at"))
            return error_at(at_end() ? l_.back() : l_[i_], "expected AT=value or WHEN after FIND's signal");
        m_.kind = Kind::FindAt;
        Expected<double> at = keyed_number();
        if (!at)
            return at.error();
        m_.when.at_given = true;
        m_.when.at = *at;
        return no_more(l_, i_);
    }

    // The options may come in any order, so TD= and the check of the limits wait until the loop
    // has read the whole line.
    Status range(Kind kind)
    {
        m_.kind = kind;
        Expected<int> target = signal();
        if (!target)
            return target.error();
        m_.target = *target;
        bool has_delay = false;
        double delay = 0.0;
        while (!at_end()) {
            const Token &key = l_[i_];
            double *into = key.is_word("from") ? &m_.from : key.is_word("to") ? &m_.to : nullptr;
            // For a key that is none of the three this points at has_to, but the test of into
            // returns before it is written through.
            bool *given = key.is_word("from") ? &m_.has_from : &m_.has_to;
            if (key.is_word("td")) {
                into = &delay;
                given = &has_delay;
            }
            if (!into)
                return error_at(key, "expected FROM=, TO= or TD=");
            *given = true;
            Expected<double> v = keyed_number();
            if (!v)
                return v.error();
            *into = *v;
        }
        // TD= holds the range back, as a later FROM= would.
        if (has_delay) {
            // The later of the two starts wins: FROM=2n TD=5n gives 5n, and FROM=5n TD=2n also
            // gives 5n.
            m_.from = m_.has_from ? std::max(m_.from, delay) : delay;
            m_.has_from = true;
        }
        // Compared after TD= is applied, so TD=5n TO=3n is refused even though no FROM= was
        // written. Equal limits pass.
        if (m_.has_from && m_.has_to && m_.to < m_.from)
            return error_at(l_[0], "TO= lies before FROM=");
        return ok_status();
    }

    const Line &l_;
    NetlistBuilder &out_;
    // The next token to read. Each method leaves it just past what it has taken.
    size_t i_ = 0;
    Measurement m_;
    // Entry i belongs to m_.signals[i]; whatever adds to one list must add to the other.
    std::vector<PendingSignal> pending_;
};

} // namespace

Status read_measure(const Line &l, NetlistBuilder &out) { return MeasureReader(l, out).read(); }

} // namespace ams
