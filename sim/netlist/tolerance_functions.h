// Expression functions that draw a component value within its tolerance,
// for tolerance (Monte Carlo) studies:
//   gauss(nom, rel, sigma)  nom + nom*rel/sigma * N(0,1)
//   agauss(nom, abs, sigma) nom + abs/sigma * N(0,1)
//   unif(nom, rel)          nom + nom*rel * U(-1,1)
//   aunif(nom, abs)         nom + abs * U(-1,1)
//   limit(nom, dev)         nom - dev or nom + dev, each with probability 1/2
// The draws of a run come from one stream keyed by the seed and the run
// number only, so a run draws the same values whether it runs alone, beside
// others or on another machine.
#ifndef AMS_SIM_NETLIST_TOLERANCE_FUNCTIONS_H
#define AMS_SIM_NETLIST_TOLERANCE_FUNCTIONS_H

#include <cstdint>

#include "netlist/expression.h"

namespace ams {

// SplitMix64 started from mix(mix(seed + G) ^ bits(run)), G its increment
// and bits(run) the binary64 pattern of the run number (zero for -0).
// uniform() takes the top 53 bits of the next output; normal() is
// Box-Muller on two uniforms, sqrt(-2 ln(1 - u1)) cos(2 pi u2).
class RandomDraws {
public:
    RandomDraws(long long seed, double run);

    uint64_t next();
    double uniform(); // [0, 1)
    double normal();  // mean 0, standard deviation 1

private:
    uint64_t state_;
};

// Registers the functions above, drawing from `draws`, which must outlive
// the evaluator's use.
void define_tolerance_functions(ExpressionEvaluator &evaluator, RandomDraws &draws);

} // namespace ams

#endif
