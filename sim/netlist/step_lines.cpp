/*
 * Turns one .step line into a target and the full list of its points. read_step_line takes the
 * fields from left to right: an optional spacing word, what is stepped, then either a list or a
 * range that linear() or logarithmic() expands into sweep.values. Both work out the number of
 * points as a double and compare it with the limit before storing a point, so a huge range is
 * refused before the cast to long or the allocation. Temperatures are checked at the end, on the
 * finished values.
 */
#include "netlist/step_lines.h"

#include <cctype>
#include <cmath>

#include "netlist/fields.h"

namespace ams {

namespace {

enum class Spacing { Lin, Dec, Oct };

const char *const kUsage = "expected .step [lin|dec|oct] param NAME start stop step, .step param NAME list "
                           "value..., or a V/I source or temp in place of param NAME";

bool is_name(const std::string &s)
{
    // The casts to unsigned char are needed because the cctype functions are undefined for
    // negative char values.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

Error too_many(const Token &t) { return error_at(t, "too many points in one .step (at most 10000000)"); }

// start stop step, the values from start toward stop, stop included when
// the steps reach it (within rounding).
Status linear(const Line &l, size_t at, std::vector<double> &out)
{
    double start = 0, stop = 0, step = 0;
    const char *what[] = {"start value", "stop value", "step"};
    double *into[] = {&start, &stop, &step};
    if (Status s = numbers(l, at, 3, what, into); !s)
        return s;
    // When start equals stop there is one point and the step is not looked at, so it may even be
    // zero.
    double count = 1.0;
    if (start != stop) {
        if (step == 0.0)
            return error_at(l[at + 2], "step must not be zero");
        const double ratio = (stop - start) / step;
        // The sign of the ratio shows the direction: 5 to 1 by -1 gives 4, while 5 to 1 by 1 gives
        // -4 and is refused.
        if (ratio < 0.0)
            return error_at(l[at + 2], "step points away from the stop value");
        // The small margin makes up for rounding. For 0 to 0.3 by 0.1 the division gives slightly
        // less than 3; with the margin the floor is 3 and there are 4 points, without it the stop
        // value would be lost.
        count = std::floor(ratio + 1e-9) + 1.0;
    }
    if (!(count <= kMaxStudyPoints))
        return too_many(l[at + 2]);
    // Each point is computed from start, not from the point before, so rounding errors do not add
    // up over a long sweep.
    for (long k = 0; k < static_cast<long>(count); ++k) // count is at most kMaxStudyPoints: in range
        out.push_back(start + static_cast<double>(k) * step);
    return no_more(l, at + 3);
}

// start stop n: n points per decade (base 10) or octave (base 2).
Status logarithmic(const Line &l, size_t at, double base, std::vector<double> &out)
{
    double start = 0, stop = 0, n = 0;
    const char *what[] = {"start value", "stop value", "number of points"};
    double *into[] = {&start, &stop, &n};
    if (Status s = numbers(l, at, 3, what, into); !s)
        return s;
    // The ratio and logarithm below need a positive start; the next check then makes stop positive
    // too.
    if (!(start > 0.0))
        return error_at(l[at], "start value must be positive in a dec or oct .step");
    if (!(stop >= start))
        return error_at(l[at + 1], "stop value is below the start value");
    if (!(n >= 1.0 && n <= kMaxStudyPoints && std::floor(n) == n))
        return error_at(l[at + 2], "number of points must be a whole number from 1 to 10000000");
    // The number of steps from start to stop. From 1 to 1000 at 10 per decade it is 30, so 31
    // points. From 1 to 5 it is about 6.99, so 7 points, the last near 3.98 and not at stop.
    const double span = std::log(stop / start) / std::log(base) * n;
    if (!(span < kMaxStudyPoints))
        return too_many(l[at + 2]);
    const long count = static_cast<long>(std::floor(span + 1e-9)) + 1; // span < kMaxStudyPoints: in range
    for (long k = 0; k < count; ++k)
        out.push_back(start * std::pow(base, static_cast<double>(k) / n));
    return no_more(l, at + 3);
}

} // namespace

Expected<StepSweep> read_step_line(const Line &l)
{
    size_t i = 1;
    Spacing spacing = Spacing::Lin;
    bool spacing_given = false;
    if (i < l.size() && (l[i].is_word("lin") || l[i].is_word("dec") || l[i].is_word("oct"))) {
        spacing = l[i].is_word("lin") ? Spacing::Lin : l[i].is_word("dec") ? Spacing::Dec : Spacing::Oct;
        spacing_given = true;
        ++i;
    }
    if (i >= l.size())
        return error_at(l[0], std::string("too few fields; ") + kUsage);
    StepSweep sweep;
    if (l[i].is_word("param")) {
        ++i;
        if (i >= l.size())
            return error_at(l[i - 1], "expected a parameter name after param");
        if (!l[i].is_word() || l[i].quoted || !is_name(l[i].text))
            return error_at(l[i], "expected a parameter name");
        sweep.target = StepSweep::Target::Parameter;
        // read_study_plan and step_notes compare this name with a plain ==, so it has to be in
        // lower case from here on.
        sweep.name = lower_case(l[i].text);
    } else if (l[i].is_word("temp")) {
        sweep.target = StepSweep::Target::Temperature;
        sweep.name = "temp";
    } else {
        if (!l[i].is_word() || l[i].quoted || l[i].text.empty())
            return error_at(l[i], kUsage);
        // The first letter alone decides that this is a source; whether the deck has such an
        // element is not checked here.
        const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(l[i].text[0])));
        if (kind != 'v' && kind != 'i')
            return error_at(l[i], "only parameters (param NAME), V and I sources and temp can be stepped");
        sweep.target = StepSweep::Target::Source;
        sweep.name = l[i].text;
    }
    const Token &name = l[i];
    sweep.where = name.where();
    ++i;
    if (i < l.size() && l[i].is_word("list")) {
        if (spacing_given)
            return error_at(l[i], "a list takes no lin, dec or oct");
        if (i + 1 >= l.size())
            return error_at(l[i], "expected the values after list");
        for (size_t k = i + 1; k < l.size(); ++k) {
            Expected<double> v = number(l[k], "value");
            if (!v)
                return v.error();
            sweep.values.push_back(*v);
        }
        if (!(static_cast<double>(sweep.values.size()) <= kMaxStudyPoints))
            return too_many(l[i]);
    } else {
        // Three fields must remain, since the range readers point their errors at l[at] to l[at +
        // 2].
        if (i + 3 > l.size())
            return error_at(l[0], std::string("too few fields; ") + kUsage);
        Status s = spacing == Spacing::Lin   ? linear(l, i, sweep.values)
                   : spacing == Spacing::Dec ? logarithmic(l, i, 10.0, sweep.values)
                                             : logarithmic(l, i, 2.0, sweep.values);
        if (!s)
            return s.error();
    }
    // Every value is checked, not just the first, because a sweep can start in range and step
    // below the limit, as 0 to -300 by -100 does at its last point.
    if (sweep.target == StepSweep::Target::Temperature)
        for (size_t k = 0; k < sweep.values.size(); ++k)
            if (!(sweep.values[k] > -273.15))
                return error_at(name, "temperature must be above absolute zero (-273.15 degrees Celsius)");
    // There is at least one value here: a list must have one, and both range readers count from 1.
    // read_study_plan relies on this when it takes values.front().
    return sweep;
}

} // namespace ams
