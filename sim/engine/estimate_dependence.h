// Where a Newton iteration's system depends on its estimate: the unknowns
// that plug-ins and behavioural sources read, and the right-hand-side rows
// they (and the held nodes) write. Every other row is the built-in
// elements' alone, the same at every iteration of a point, so two
// iterations' systems differ only in these rows, and the estimate matters
// only at these unknowns.
#ifndef AMS_SIM_ENGINE_ESTIMATE_DEPENDENCE_H
#define AMS_SIM_ENGINE_ESTIMATE_DEPENDENCE_H

#include <vector>

namespace ams {

class Circuit;

struct EstimateDependence {
    std::vector<int> reads; // unknowns, ascending, each once
    std::vector<int> rows;  // rows, ascending, each once
};

EstimateDependence estimate_dependence(const Circuit &c);

} // namespace ams

#endif
