// The thermal tools' costs: Foster fits of 10,000-point curves (exact and
// with 0.1 % noise, the number of terms chosen), the 10-term conversions
// both ways, and a structure function through the time-constant spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "thermal/foster_fit.h"
#include "thermal/ladder_conversion.h"
#include "thermal/structure_function.h"

namespace {

using namespace ams::thermal;

Foster terms(int n)
{
    if (n == 4)
        return {{0.2, 1e-4}, {0.5, 1e-2}, {1.0, 0.3}, {2.0, 10.0}};
    Foster f;
    for (int i = 0; i < n; ++i)
        f.push_back({0.05 * (i + 1), 1e-5 * std::pow(10.0, 8.0 * i / (n - 1.0))});
    return f;
}

// 10,000 log-spaced points from two decades below the shortest tau to two
// above the longest.
Curve curve_of(const Foster &f, double noise)
{
    const double t0 = f.front().tau / 100, t1 = f.back().tau * 100;
    const double per_decade = 9999 / std::log10(t1 / t0);
    Curve c = step_response(f, log_grid(t0, t1, static_cast<int>(std::ceil(per_decade))));
    std::mt19937_64 rng(1);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (double &z : c.zth)
        z *= 1.0 + noise * gauss(rng);
    return c;
}

void fit(benchmark::State &state)
{
    const Foster f = terms(static_cast<int>(state.range(0)));
    const Curve c = curve_of(f, state.range(1) * 1e-3);
    size_t found = 0;
    for (auto _ : state) {
        auto r = fit_foster(c, {});
        if (!r) {
            state.SkipWithError(r.error().message.c_str());
            return;
        }
        found = r->foster.size();
        benchmark::DoNotOptimize(r->foster.data());
    }
    state.counters["points"] = static_cast<double>(c.t.size());
    state.counters["terms"] = static_cast<double>(found);
}
// {terms, noise in units of 0.1 %}
BENCHMARK(fit)
    ->ArgNames({"terms", "noise_permille"})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

void foster_to_cauer_10(benchmark::State &state)
{
    const Foster f = terms(10);
    for (auto _ : state) {
        auto c = foster_to_cauer(f);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(foster_to_cauer_10)->Unit(benchmark::kMillisecond);

void cauer_to_foster_10(benchmark::State &state)
{
    const Cauer c = *foster_to_cauer(terms(10));
    for (auto _ : state) {
        auto f = cauer_to_foster(c);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(cauer_to_foster_10)->Unit(benchmark::kMillisecond);

void structure_of_curve(benchmark::State &state)
{
    const Curve c = curve_of(terms(4), 0.0);
    for (auto _ : state) {
        auto sf = structure_function(c);
        benchmark::DoNotOptimize(sf);
    }
}
BENCHMARK(structure_of_curve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
