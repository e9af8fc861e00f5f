// Each runtime operation timed three ways on the same operands: the
// runtime's own, the C library's counterpart and the floor of its formula.
// All three are out-of-line calls made the same way, so their ratios show
// what the runtime adds to the unavoidable cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "ac_functions.h"
#include "c_library_counterparts.h"
#include "runtime_floors.h"
#include "split_mix64.h"

namespace {

constexpr size_t OPERAND_COUNT = 4096; // a power of two: the index wraps by mask

// The operands are drawn before timing and kept in one array per type, so a timed call only loads
// the arrays that its parameter types select.
struct OperandPool {
    ac_complex first[OPERAND_COUNT];
    ac_complex second[OPERAND_COUNT];
    double real[OPERAND_COUNT];
    int64_t integer[OPERAND_COUNT];
};

// Magnitudes spread evenly over 1e-2 .. 1e2: every formula takes its main
// path, and a few operands pass the bounds at 40 and 50.
double magnitude(SplitMix64 &rng) { return std::pow(10.0, 4.0 * rng.unit() - 2.0); }
// One draw decides the sign by its lowest bit and a second one gives the magnitude, so each signed
// value uses up two numbers of the generator.
double signed_magnitude(SplitMix64 &rng) { return (rng.next() & 1) ? magnitude(rng) : -magnitude(rng); }

const OperandPool &operands()
{
    // Built on first use and never freed, so the reference stays valid until the program ends. The
    // fixed seed and the left-to-right evaluation inside braces give the same operands in every
    // run, and all roles walk through the same pool.
    static const OperandPool *pool = [] {
        auto *p = new OperandPool;
        SplitMix64 rng{20240611};
        for (size_t i = 0; i < OPERAND_COUNT; ++i) {
            p->first[i] = {signed_magnitude(rng), signed_magnitude(rng)};
            p->second[i] = {signed_magnitude(rng), signed_magnitude(rng)};
            p->real[i] = magnitude(rng); // positive: real bases take the formula
            // The range is 1 to 16, so neither a zero exponent nor a zero integer base is ever
            // drawn.
            p->integer[i] = static_cast<int64_t>(1 + rng.next() % 16);
        }
        return p;
    }();
    return *pool;
}

// Declared without a definition, so an operation with a parameter type that has no specialisation
// below fails to compile.
template <typename T>
struct Draw;
template <>
struct Draw<ac_complex> {
    static ac_complex at(const OperandPool &p, size_t position, size_t i)
    {
        // The position is that of the parameter in the whole signature, not among the complex
        // ones. ac_pow gets first[i] and second[i], while real_ac_pow, whose complex parameter
        // comes second, gets real[i] and second[i].
        return position == 0 ? p.first[i] : p.second[i];
    }
};
// The position is ignored, so two real parameters in one signature would receive the same value.
template <>
struct Draw<double> {
    static double at(const OperandPool &p, size_t, size_t i) { return p.real[i]; }
};
template <>
struct Draw<int64_t> {
    static int64_t at(const OperandPool &p, size_t, size_t i) { return p.integer[i]; }
};

// Parameter types and positions expand in step, one pool access for each parameter. For ac_div
// this becomes fn(first[i], second[i]).
template <typename R, typename... A, size_t... K>
inline R call_on(R (*fn)(A...), const OperandPool &p, size_t i, std::index_sequence<K...>)
{
    return fn(Draw<A>::at(p, K, i)...);
}

template <typename R, typename... A>
inline R call_on(R (*fn)(A...), const OperandPool &p, size_t i)
{
    return call_on(fn, p, i, std::index_sequence_for<A...>{});
}

// The function is a template argument, so each one gets its own loop with the target known at
// compile time and no pointer to load in between.
template <auto Fn>
void time_calls(benchmark::State &state)
{
    // Fetched ahead of the loop, so that building the pool on first use is not timed.
    const OperandPool &p = operands();
    size_t i = 0;
    for (auto _ : state) {
        ac_complex r = call_on(Fn, p, i);
        // Makes the result count as used; otherwise a call whose body is visible could be dropped.
        benchmark::DoNotOptimize(r);
        // The index does not depend on the result, so successive calls need not wait for each
        // other and the time is closer to throughput than to latency.
        i = (i + 1) & (OPERAND_COUNT - 1);
    }
}

// The three roles of one operation; the report pairs them by name.
template <auto Ours, auto CLibrary, auto Floor>
void add(const char *name)
{
    // Equal pointer types mean that the same Draw specialisations and positions apply, so at any
    // index the three roles receive identical operands.
    static_assert(std::is_same_v<decltype(Ours), decltype(CLibrary)> && std::is_same_v<decltype(Ours), decltype(Floor)>,
                  "the three roles take the same operands");
    const std::string base(name);
    benchmark::RegisterBenchmark((base + "/ours").c_str(), time_calls<Ours>);
    benchmark::RegisterBenchmark((base + "/clib").c_str(), time_calls<CLibrary>);
    benchmark::RegisterBenchmark((base + "/floor").c_str(), time_calls<Floor>);
}

// The initialiser runs during static initialisation, which registers every operation before main
// starts; the bool exists only to trigger it.
const bool registered = [] {
    add<real2complex, clib_real2complex, floor_real2complex>("real2complex");
    add<ac_plus, clib_ac_plus, floor_ac_plus>("ac_plus");
    add<ac_minus, clib_ac_minus, floor_ac_minus>("ac_minus");
    add<real_ac_add, clib_real_ac_add, floor_real_ac_add>("real_ac_add");
    add<ac_real_add, clib_ac_real_add, floor_ac_real_add>("ac_real_add");
    add<ac_add, clib_ac_add, floor_ac_add>("ac_add");
    add<real_ac_sub, clib_real_ac_sub, floor_real_ac_sub>("real_ac_sub");
    add<ac_real_sub, clib_ac_real_sub, floor_ac_real_sub>("ac_real_sub");
    add<ac_sub, clib_ac_sub, floor_ac_sub>("ac_sub");
    add<real_ac_mul, clib_real_ac_mul, floor_real_ac_mul>("real_ac_mul");
    add<ac_real_mul, clib_ac_real_mul, floor_ac_real_mul>("ac_real_mul");
    add<ac_mul, clib_ac_mul, floor_ac_mul>("ac_mul");
    add<real_ac_div, clib_real_ac_div, floor_real_ac_div>("real_ac_div");
    add<ac_real_div, clib_ac_real_div, floor_ac_real_div>("ac_real_div");
    add<ac_div, clib_ac_div, floor_ac_div>("ac_div");

    add<ac_sqrt, clib_ac_sqrt, floor_ac_sqrt>("ac_sqrt");
    add<ac_exp, clib_ac_exp, floor_ac_exp>("ac_exp");
    add<ac_log_n, clib_ac_log_n, floor_ac_log_n>("ac_log_n");

    add<ac_int_pow, clib_ac_int_pow, floor_ac_int_pow>("ac_int_pow");
    // The jac_ variants are timed against the same counterpart and floor as the plain power. Their
    // own names give them separate rows, so the two can be compared directly.
    add<jac_ac_int_pow, clib_ac_int_pow, floor_ac_int_pow>("jac_ac_int_pow");
    add<int_ac_pow, clib_int_ac_pow, floor_int_ac_pow>("int_ac_pow");
    add<jac_int_ac_pow, clib_int_ac_pow, floor_int_ac_pow>("jac_int_ac_pow");
    add<real_ac_pow, clib_real_ac_pow, floor_real_ac_pow>("real_ac_pow");
    add<jac_real_ac_pow, clib_real_ac_pow, floor_real_ac_pow>("jac_real_ac_pow");
    // The real exponents come from the same array as the real bases, so they are positive and lie
    // between 0.01 and 100.
    add<ac_real_pow, clib_ac_real_pow, floor_ac_real_pow>("ac_real_pow");
    add<jac_ac_real_pow, clib_ac_real_pow, floor_ac_real_pow>("jac_ac_real_pow");
    add<ac_pow, clib_ac_pow, floor_ac_pow>("ac_pow");
    add<jac_ac_pow, clib_ac_pow, floor_ac_pow>("jac_ac_pow");

    add<ac_sin, clib_ac_sin, floor_ac_sin>("ac_sin");
    add<ac_cos, clib_ac_cos, floor_ac_cos>("ac_cos");
    add<ac_tan, clib_ac_tan, floor_ac_tan>("ac_tan");
    add<ac_sh, clib_ac_sh, floor_ac_sh>("ac_sh");
    add<ac_ch, clib_ac_ch, floor_ac_ch>("ac_ch");
    add<ac_th, clib_ac_th, floor_ac_th>("ac_th");
    add<ac_ash, clib_ac_ash, floor_ac_ash>("ac_ash");
    add<ac_ach, clib_ac_ach, floor_ac_ach>("ac_ach");
    add<ac_ath, clib_ac_ath, floor_ac_ath>("ac_ath");
    add<ac_asin, clib_ac_asin, floor_ac_asin>("ac_asin");
    add<ac_acos, clib_ac_acos, floor_ac_acos>("ac_acos");
    add<ac_atan, clib_ac_atan, floor_ac_atan>("ac_atan");
    return true;
}();

} // namespace
