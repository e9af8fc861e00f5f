/*
 * Turns a stream of analysis points into one result per measurement. begin() matches signal names
 * to columns, add() feeds each row to the measures, and end() collects the results, some of which
 * are settled only once no more points can come. A measure reduces a row to real numbers, keeps
 * just the current and the previous row, and hands the segment between them to its crossing
 * finders or window statistics, or interpolates in it itself. Expressions over other measurements
 * get their value in end(), from the results ahead of them.
 */
#include "measure/measurements.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "common/names.h"
#include "measure/crossing_finder.h"
#include "measure/measured_params.h"
#include "measure/window_stats.h"
#include "netlist/lexer.h"
#include "netlist/signal_expression.h"
#include "common/number_text.h"

namespace ams {

namespace {

using Part = MeasureSignal::Part;
using Kind = Measurement::Kind;

// A real value is treated as a complex one with no imaginary part: its phase is 0 when positive
// and pi when negative, in radians. Decibels of zero come out as minus infinity.
double part_of(double v, Part part)
{
    switch (part) {
    case Part::Real:
        return v;
    case Part::Imaginary:
        return 0.0;
    case Part::Magnitude:
        return std::fabs(v);
    case Part::Decibels:
        return 20.0 * std::log10(std::fabs(v));
    case Part::Phase:
        return std::atan2(0.0, v);
    }
    return v;
}

double part_of(const std::complex<double> &v, Part part)
{
    switch (part) {
    case Part::Real:
        return v.real();
    case Part::Imaginary:
        return v.imag();
    case Part::Magnitude:
        return std::abs(v);
    case Part::Decibels:
        return 20.0 * std::log10(std::abs(v));
    case Part::Phase:
        return std::arg(v);
    }
    return v.real();
}

// The signal as a deck would write it: V(out), VDB(out), db(N1.through).
std::string shown(const MeasureSignal &s)
{
    // Both tables are indexed by the numeric value of the part, so their order must follow that of
    // the enumeration.
    static const char *const suffix[] = {"", "I", "M", "DB", "P"};
    static const char *const function[] = {"", "im", "mag", "db", "ph"};
    const int p = static_cast<int>(s.part);
    if (s.part == Part::Real)
        return s.name;
    // A parenthesis as second character marks the V(out) form, where the suffix goes after the
    // first letter: V(out) in decibels becomes VDB(out). Other names are wrapped in a function
    // instead.
    if (s.name.size() > 1 && s.name[1] == '(')
        return s.name.substr(0, 1) + suffix[p] + s.name.substr(1);
    return std::string(function[p]) + "(" + s.name + ")";
}

} // namespace

class MeasurementSink::Measure {
public:
    explicit Measure(const Measurement &m) : m_(m)
    {
        // With a fixed AT there is nothing to search for, so when_ stays null and result() takes
        // the AT value itself.
        if (m.kind == Kind::FindWhen || m.kind == Kind::When || (m.kind == Kind::TrigTarg && !m.when.at_given))
            when_ = std::make_unique<CrossingFinder>(m.when, m.has_from, m.from, m.has_to, m.to);
        if (m.kind == Kind::TrigTarg && !m.targ.at_given)
            targ_ = std::make_unique<CrossingFinder>(m.targ, false, 0.0, false, 0.0);
        // A negative target means no target signal. The three kinds excluded here need their
        // target at one place only, not over a window.
        if (m.target >= 0 && m.kind != Kind::FindAt && m.kind != Kind::FindWhen && m.kind != Kind::DerivAt)
            window_ = std::make_unique<WindowStats>(m.has_from, m.from, m.has_to, m.to);
    }

    const Measurement &measurement() const { return m_; }

    // Fixes the column of each signal once, so that point() need not compare names. columns_ runs
    // parallel to the measurement's signals; the first column with a matching name is used, and a
    // name the analysis lacks is an error that names the measurement.
    Status bind(const ResultShape &shape)
    {
        columns_.clear();
        for (const MeasureSignal &s : m_.signals) {
            if (!s.expression.empty()) {
                columns_.push_back(kComputed);
                continue;
            }
            size_t k = 0;
            while (k < shape.signals.size() && !same_name(shape.signals[k].name, s.name))
                ++k;
            if (k == shape.signals.size())
                return Error{note_at(m_.where, "measurement " + m_.name + ": the analysis does not give " + s.name)};
            columns_.push_back(k);
        }
        cur_.assign(columns_.size(), 0.0);
        return ok_status();
    }

    template <class T>
    void point(double x, bool new_run, const std::vector<T> &row)
    {
        // The order matters: computed() reads cur_ while it is being filled, so the signals an
        // expression uses must stand before it.
        for (size_t k = 0; k < columns_.size(); ++k)
            cur_[k] = columns_[k] == kComputed ? computed(k) : part_of(row[columns_[k]], m_.signals[k].part);
        if (!any_)
            first_x_ = x;
        any_ = true;
        last_x_ = x;
        // The first point of a run has no segment behind it. Joining it to the last point of the
        // run before would give a crossing or an area where the sweep merely jumped back to its
        // start.
        if (new_run || prev_.empty())
            run_start(x);
        else
            segment(x);
        prev_ = cur_;
        prev_x_ = x;
    }

    MeasureResult result();

private:
    // The largest size_t, which cannot be the index of a real column.
    static constexpr size_t kComputed = static_cast<size_t>(-1); // a par() signal

    // par('expression') from the signals before it at this point.
    double computed(size_t k) { return expression_.value(m_.signals[k].expression, cur_); }

    // The level may itself move: with a level signal it is that signal's value in the same row, so
    // a crossing is where the two curves meet.
    double level(const MeasureEvent &e, const std::vector<double> &v) const
    {
        return e.level_signal >= 0 ? v[static_cast<size_t>(e.level_signal)] : e.level;
    }
    double distance(const MeasureEvent &e, const std::vector<double> &v) const
    {
        return v[static_cast<size_t>(e.signal)] - level(e, v);
    }
    double target(const std::vector<double> &v) const { return v[static_cast<size_t>(m_.target)]; }

    void run_start(double x)
    {
        // Tests for AT exactly, since a run of a single point never reaches segment().
        if (m_.kind == Kind::FindAt && !found_ && x == m_.when.at) {
            found_ = true;
            value_ = target(cur_);
        }
        if (window_)
            window_->first(x, target(cur_));
    }

    void segment(double x)
    {
        const double x0 = prev_x_;
        // The product is negative when AT lies inside the segment and zero when it is at an end,
        // whichever way the sweep goes. For AT=2 between 1 and 4 it is 1 * -2, and w becomes 1/3.
        // Points with equal x are skipped because w would divide by zero.
        if (m_.kind == Kind::FindAt && !found_ && x != x0 && (m_.when.at - x0) * (m_.when.at - x) <= 0.0) {
            const double w = (m_.when.at - x0) / (x - x0);
            found_ = true;
            value_ = target(prev_) + w * (target(cur_) - target(prev_));
        }
        // The slope of the segment around AT; at a point, the mean of the
        // two segments that meet there.
        if (m_.kind == Kind::DerivAt && !found_ && x != x0 && (m_.when.at - x0) * (m_.when.at - x) <= 0.0) {
            const double slope = (target(cur_) - target(prev_)) / (x - x0);
            // When AT is the end of this segment, the slope is only put aside and the search stays
            // open. The next segment starts at AT, passes the same test and finishes it: slopes 2
            // and 4 give 3. When AT is inside the segment, or is the first point, the single slope
            // is final at once.
            found_ = !(m_.when.at == x && !left_slope_);
            value_ = left_slope_ ? 0.5 * (*left_slope_ + slope) : slope;
            if (!found_)
                left_slope_ = slope;
        }
        // The finder has to see every segment whatever the kind, or its count would be wrong, so
        // the kind is tested after the call. The target is then read at the same fraction of the
        // segment as the crossing; for a LAST event a later crossing overwrites the value.
        if (when_ && when_->segment(x0, distance(m_.when, prev_), x, distance(m_.when, cur_)) &&
            m_.kind == Kind::FindWhen)
            value_ = target(prev_) + when_->fraction() * (target(cur_) - target(prev_));
        if (targ_)
            targ_->segment(x0, distance(m_.targ, prev_), x, distance(m_.targ, cur_));
        if (window_)
            window_->next(x0, target(prev_), x, target(cur_));
    }

    // Builds the reason from the crossings that passed delay and range, for example "V(out)
    // crosses 5 rising only 1 time, not 3". The second form is reached only with a non-zero count,
    // since with count 0 a single crossing is already a find.
    std::string missed(const CrossingFinder &f, const MeasureEvent &e) const
    {
        const std::string what = shown(m_.signals[static_cast<size_t>(e.signal)]);
        const std::string level =
            e.level_signal >= 0 ? shown(m_.signals[static_cast<size_t>(e.level_signal)]) : format_number(e.level);
        std::string edge = f.edge_word();
        if (!edge.empty())
            edge = " " + edge;
        if (f.crossings() == 0)
            return what + " never crosses " + level + edge;
        return what + " crosses " + level + edge + " only " + std::to_string(f.crossings()) +
               (f.crossings() == 1 ? " time" : " times") + ", not " + std::to_string(f.wanted());
    }

    Measurement m_;
    std::vector<size_t> columns_;
    std::vector<double> prev_, cur_;
    double prev_x_ = 0.0;
    bool any_ = false;
    double first_x_ = 0.0, last_x_ = 0.0;
    std::unique_ptr<CrossingFinder> when_, targ_;
    std::unique_ptr<WindowStats> window_;
    SignalExpression expression_;
    bool found_ = false;               // FIND ... AT, DERIV ... AT
    std::optional<double> left_slope_; // DERIV at a point: the segment that ends there
    double value_ = 0.0;               // FIND's value
};

// Called once the points have ended. A failure returns early with made still false and the reason
// filled in; only the way through the whole switch sets made.
MeasureResult MeasurementSink::Measure::result()
{
    MeasureResult r;
    r.name = m_.name;
    r.where = m_.where;
    auto fail = [&](const std::string &why) {
        r.why_not = why;
        return r;
    };
    if (!any_)
        return fail("the analysis has no points");
    switch (m_.kind) {
    case Kind::FindAt:
    case Kind::DerivAt:
        // No segment followed to complete the mean, so the slope on the left stands alone.
        if (!found_ && left_slope_) { // AT is the last point
            found_ = true;
            value_ = *left_slope_;
        }
        if (!found_)
            return fail("AT=" + format_number(m_.when.at) + " lies outside the sweep (" + format_number(first_x_) +
                        " to " + format_number(last_x_) + ")");
        r.value = value_;
        break;
    case Kind::FindWhen:
    case Kind::When:
        if (!when_->found())
            return fail(missed(*when_, m_.when));
        r.value = m_.kind == Kind::When ? when_->x() : value_;
        break;
    case Kind::TrigTarg: {
        if (when_ && !when_->found())
            return fail("TRIG: " + missed(*when_, m_.when));
        if (targ_ && !targ_->found())
            return fail("TARG: " + missed(*targ_, m_.targ));
        // A null finder means the event was given as a fixed AT. The difference is signed: a
        // target at 1 and a trigger at 3 give -2.
        const double trig = when_ ? when_->x() : m_.when.at;
        const double targ = targ_ ? targ_->x() : m_.targ.at;
        r.value = targ - trig;
        r.details = {{"targ", targ}, {"trig", trig}};
        break;
    }
    case Kind::Param: // made by measured_param
        return fail("not a measurement of the points");
    case Kind::Max:
    case Kind::Min:
    case Kind::Pp:
    case Kind::Avg:
    case Kind::Rms:
    case Kind::Integ: {
        WindowStats &w = *window_;
        if (w.empty())
            return fail("no point of the sweep lies in the range FROM=" +
                        (m_.has_from ? format_number(m_.from) : std::string("start")) +
                        " TO=" + (m_.has_to ? format_number(m_.to) : std::string("end")));
        // Both divide by the span, which is zero for one point or for points that end where they
        // began. The extremes and the integral are still defined there.
        if ((m_.kind == Kind::Avg || m_.kind == Kind::Rms) && !w.spans())
            return fail("its range holds a single point");
        const bool at = m_.kind == Kind::Max || m_.kind == Kind::Min;
        r.value = m_.kind == Kind::Max   ? w.high()
                  : m_.kind == Kind::Min ? w.low()
                  : m_.kind == Kind::Pp  ? w.high() - w.low()
                  : m_.kind == Kind::Avg ? w.trapezoidal() / w.span()
                  : m_.kind == Kind::Rms ? std::sqrt(w.integral_of_square() / w.span())
                                         : w.integral();
        if (at)
            r.details = {{"at", m_.kind == Kind::Max ? w.high_at() : w.low_at()}};
        else
            r.details = {{"from", w.first_x()}, {"to", w.last_x()}};
        break;
    }
    }
    r.made = true;
    return r;
}

MeasurementSink::MeasurementSink(const std::vector<Measurement> &all, Analysis::Kind kind)
{
    // Each measure copies its measurement, so the list passed in need not outlive the sink. Deck
    // order is kept, and end() relies on it.
    for (const Measurement &m : all)
        if (m.analysis == kind)
            measures_.push_back(std::make_unique<Measure>(m));
}

// Defined here because destroying the measures needs their complete type, which the header only
// declares.
MeasurementSink::~MeasurementSink() = default;

// Signals given by an expression are left out, as they have no column of their own. A name used by
// several measurements appears once for each use.
std::vector<std::string> MeasurementSink::watched() const
{
    std::vector<std::string> names;
    for (const auto &m : measures_)
        for (const MeasureSignal &s : m->measurement().signals)
            if (s.expression.empty())
                names.push_back(s.name);
    return names;
}

Status MeasurementSink::begin(const ResultShape &shape)
{
    results_.clear();
    outer_known_ = false;
    for (auto &m : measures_)
        if (Status s = m->bind(shape); !s)
            return s;
    return ok_status();
}

// Shared by both add() overloads, which instantiate it for real and for complex rows.
template <class T>
Status MeasurementSink::point(double scale, double outer, const std::vector<T> &values)
{
    // A nested .dc starts its sweep again at each outer value: a new run.
    const bool new_run = outer_known_ && outer != outer_;
    outer_ = outer;
    outer_known_ = true;
    for (auto &m : measures_)
        m->point(scale, new_run, values);
    return ok_status();
}

Status MeasurementSink::add(double scale, double outer, const std::vector<double> &values)
{
    return point(scale, outer, values);
}

Status MeasurementSink::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    return point(scale, outer, values);
}

Status MeasurementSink::end()
{
    results_.clear();
    // results_ is passed while it grows, so an expression sees only the measurements written
    // before it. Its own result is complete before it is appended.
    for (auto &m : measures_)
        results_.push_back(m->measurement().kind == Kind::Param ? measured_param(m->measurement(), results_)
                                                                : m->result());
    return ok_status();
}

std::string measurement_line(const MeasureResult &r)
{
    auto scientific = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%e", v);
        return std::string(buf);
    };
    std::string line = r.name;
    // Pads short names to 20 characters so the equals signs line up; a longer name is kept whole
    // rather than cut.
    if (line.size() < 20)
        line.resize(20, ' ');
    line += "=  " + scientific(r.value);
    for (const auto &[key, value] : r.details)
        line += " " + key + "=  " + scientific(value);
    return line;
}

std::string measurement_note(const MeasureResult &r)
{
    return note_at(r.where, "measurement " + r.name + " not made: " + r.why_not);
}

} // namespace ams
