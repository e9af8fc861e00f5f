// The times at which a behavioural expression has a corner known in
// advance: where an argument of u, uramp, limit, a table, a comparison,
// min, max, abs or sign that depends on time alone, and linearly, crosses
// the point where its piece ends. A transient lands on them instead of
// stepping over the corner and cutting its step back.
#ifndef AMS_SIM_BEHAVIOURAL_CORNERS_H
#define AMS_SIM_BEHAVIOURAL_CORNERS_H

#include <vector>

#include "symbolic/expr.h"

namespace ams {

// Ascending, each once, all > 0.
std::vector<double> time_corners(const symbolic::Expr &e, const symbolic::Expr &time);

} // namespace ams

#endif
