/*
 * Finds a wanted crossing one segment at a time: the signs of the distances at its ends decide
 * whether it crosses, linear interpolation places it, and only a place within delay and range is
 * counted.
 */
#include "measure/crossing_finder.h"

#include <limits>

namespace ams {

CrossingFinder::CrossingFinder(const MeasureEvent &event, bool has_from, double from, bool has_to, double to)
    : event_(event), lo_(has_from ? from : -std::numeric_limits<double>::infinity()),
      hi_(has_to ? to : std::numeric_limits<double>::infinity())
{
}

const char *CrossingFinder::edge_word() const
{
    switch (event_.edge) {
    case MeasureEvent::Edge::Rise:
        return "rising";
    case MeasureEvent::Edge::Fall:
        return "falling";
    case MeasureEvent::Edge::Cross:
        break;
    }
    return "";
}

bool CrossingFinder::segment(double x0, double d0, double x1, double d1)
{
    // A count of 0 keeps looking, so a later match replaces the place and the last one stands.
    if (found_ && event_.count != 0)
        return false;
    // A touch of the level from one side counts once, at the point that
    // reaches it.
    const bool rise = d0 < 0.0 && d1 >= 0.0;
    const bool fall = d0 > 0.0 && d1 <= 0.0;
    const bool wanted = event_.edge == MeasureEvent::Edge::Rise   ? rise
                        : event_.edge == MeasureEvent::Edge::Fall ? fall
                                                                  : rise || fall;
    if (!wanted)
        return false;
    // The ends lie on opposite sides or d1 is zero, so the divisor is not zero: d0 = -1 and d1 = 3
    // give w = 0.25.
    const double w = -d0 / (d1 - d0);
    const double x = x0 + (x1 - x0) * w;
    if (x < event_.delay || x < lo_ || x > hi_)
        return false;
    ++counted_;
    if (event_.count != 0 && counted_ != event_.count)
        return false;
    found_ = true;
    x_ = x;
    fraction_ = w;
    return true;
}

} // namespace ams
