// Cost of the runtime operations a compiled model calls most in AC mode.
#include <benchmark/benchmark.h>

#include "ac_functions.h"

namespace {

// The third and fourth operands exceed 1e150 in the real and the imaginary part, so both scaled
// branches of the modulus and the division run; the 5 in the loops must match this count.
const ac_complex kOperands[] = {{1.0, 2.0}, {-3.5, 0.25}, {1e200, 3.0}, {0.0, 1e160}, {7.0, -7.0}};

template <ac_complex (*Op)(ac_complex, ac_complex)>
void BM_Binary(benchmark::State &state)
{
    size_t n = 0;
    for (auto _ : state) {
        // At n = 4 the last operand is paired with the first.
        const ac_complex x = kOperands[n % 5], y = kOperands[(n + 1) % 5];
        benchmark::DoNotOptimize(Op(x, y));
        ++n;
    }
}

template <ac_complex (*Op)(ac_complex)>
void BM_Unary(benchmark::State &state)
{
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Op(kOperands[n % 5]));
        ++n;
    }
}

BENCHMARK_TEMPLATE(BM_Binary, ac_mul);
BENCHMARK_TEMPLATE(BM_Binary, ac_div);
BENCHMARK_TEMPLATE(BM_Binary, ac_pow);
BENCHMARK_TEMPLATE(BM_Unary, ac_sqrt);
BENCHMARK_TEMPLATE(BM_Unary, ac_exp);
BENCHMARK_TEMPLATE(BM_Unary, ac_log_n);
BENCHMARK_TEMPLATE(BM_Unary, ac_tan);
BENCHMARK_TEMPLATE(BM_Unary, ac_atan);

} // namespace
