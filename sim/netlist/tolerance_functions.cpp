/*
 * Gives expressions their random tolerance functions, whose lambdas all hold a pointer to the
 * caller's one RandomDraws. Each draw advances that stream, so a value depends on how many draws
 * came before it, and adding or reordering calls changes the later values of a run.
 */
#include "netlist/tolerance_functions.h"

#include <cmath>
#include <cstring>

namespace ams {

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr double kTwoPi = 6.28318530717958647692;

uint64_t mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t bits_of(double v)
{
    if (v == 0.0)
        v = 0.0; // run -0 is run 0
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

RandomDraws::RandomDraws(long long seed, double run)
    : state_(mix(mix(static_cast<uint64_t>(seed) + kGolden) ^ bits_of(run)))
{
}

uint64_t RandomDraws::next() { return mix(state_ += kGolden); }

// Dropping 11 of the 64 bits leaves 53, which a double holds exactly, so the largest result is 1 -
// 2^-53.
double RandomDraws::uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

double RandomDraws::normal()
{
    // The smallest u1 is 2^-53, which bounds the result's size to about 8.57.
    const double u1 = 1.0 - uniform(); // (0, 1]: the logarithm stays finite
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

void define_tolerance_functions(ExpressionEvaluator &evaluator, RandomDraws &draws)
{
    using F2 = ExpressionEvaluator::Function2;
    using F3 = ExpressionEvaluator::Function3;
    RandomDraws *d = &draws;
    evaluator.define("gauss",
                     F3([d](double nom, double rel, double sigma) { return nom + nom * rel / sigma * d->normal(); }));
    evaluator.define("agauss",
                     F3([d](double nom, double abs, double sigma) { return nom + abs / sigma * d->normal(); }));
    // A draw of 0.75 maps to 2 * 0.75 - 1 = 0.5, so unif(100, 0.05) gives 100 + 5 * 0.5 = 102.5.
    evaluator.define("unif", F2([d](double nom, double rel) { return nom + nom * rel * (2.0 * d->uniform() - 1.0); }));
    evaluator.define("aunif", F2([d](double nom, double abs) { return nom + abs * (2.0 * d->uniform() - 1.0); }));
    evaluator.define("limit", F2([d](double nom, double dev) { return d->uniform() < 0.5 ? nom - dev : nom + dev; }));
}

} // namespace ams
