// An AC sweep's complex factorisations and solves on an RC ladder's matrix,
// four systems side by side against one at a time through the library's
// refactorisation, in process and alternating:
// build/bench/complex_lanes [stages] [frequencies] [rounds] [shuffled].
// The solutions must be the same to the bit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bench_numbers.h"
#include "ladder_pattern.h"
#include "linear/sparse_solver.h"

namespace {

using Clock = std::chrono::steady_clock;
using Values = std::vector<std::complex<double>>;

// Node k to k + 1 through 1k, node k to ground through 1n; node 0 driven
// through 1 ohm.
Values ladder_values(const ams::SparsePattern &p, const std::vector<int> &node, double omega)
{
    Values v(static_cast<size_t>(p.nonzeros()));
    const int n = p.size();
    // Translates stage numbers to matrix indices through node, so shuffling changes where values
    // land but not the circuit.
    auto at = [&](int i, int j) -> std::complex<double> & {
        return v[static_cast<size_t>(p.position(node[static_cast<size_t>(i)], node[static_cast<size_t>(j)]))];
    };
    // Only diagonal entries get the capacitor's susceptance: at 1 GHz omega * 1e-9 is about 6.28.
    // Off-diagonal entries stay real.
    bench::ladder_conductances(n, [&](int i, int j, double g) { at(i, j) = {g, i == j ? omega * 1e-9 : 0.0}; });
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int frequencies = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    // "shuffled": the stages numbered at random, as a netlist may number
    // them, so that the factors' order is not the matrix's.
    const bool shuffled = argc > 4 && std::strcmp(argv[4], "shuffled") == 0;
    // node[k] is the matrix index of stage k, the identity unless shuffled.
    std::vector<int> node(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        node[static_cast<size_t>(k)] = k;
    if (shuffled) {
        // A fixed seed makes every run use the same permutation, so timings can be compared
        // between runs.
        uint64_t state = 12345;
        for (int k = n - 1; k > 0; --k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // Swaps with an index from 0 to k. The shift drops the low bits, which repeat with
            // short periods in a generator modulo 2^64.
            std::swap(node[static_cast<size_t>(k)], node[static_cast<size_t>((state >> 33) % static_cast<uint64_t>(k + 1))]);
        }
    }
    // One pattern serves every frequency; only the values differ.
    const ams::SparsePattern pattern = bench::ladder_pattern(node);
    std::vector<Values> systems;
    // Spaces the frequencies logarithmically from 10 Hz to 1 GHz. The max avoids dividing by zero
    // when there is a single frequency.
    for (int f = 0; f < frequencies; ++f)
        systems.push_back(
            ladder_values(pattern, node, 2 * M_PI * std::pow(10.0, 1.0 + 8.0 * f / std::max(1, frequencies - 1))));
    Values rhs(static_cast<size_t>(n));
    rhs[static_cast<size_t>(node[0])] = 1.0;

    ams::SparseLu one(pattern, nullptr), lanes(pattern, nullptr);
    one.set_reuse(false);
    lanes.set_reuse(false);
    // Both solvers start from the same first system, so they work with the same pivots, and this
    // factorisation stays outside the timings.
    if (!one.factor_with_first_pivots(systems[0]) || !lanes.factor_with_first_pivots(systems[0])) {
        std::fprintf(stderr, "factorisation failed\n");
        return 1;
    }
    constexpr int kBatch = ams::SparseLu::kComplexLanes;
    std::vector<Values> values(kBatch), b1(kBatch), b2(kBatch);
    std::vector<double> one_s, lanes_s;
    bool same = true, solved = true;
    for (int round = 0; round < rounds; ++round) {
        double one_t = 0.0, lanes_t = 0.0;
        // Only full batches run: with 10 frequencies and four lanes, f takes 0 and 4, and the last
        // two systems are left out.
        for (int f = 0; f + kBatch <= frequencies; f += kBatch) {
            for (int l = 0; l < kBatch; ++l) {
                values[static_cast<size_t>(l)] = systems[static_cast<size_t>(f + l)];
                // The solves overwrite their right-hand sides, so each batch starts from fresh
                // copies, made before the clock is read.
                b1[static_cast<size_t>(l)] = rhs;
                b2[static_cast<size_t>(l)] = rhs;
            }
            auto t0 = Clock::now();
            // After a first failure the && skips the remaining work, so the times mean nothing and
            // the report says FAILED.
            for (int l = 0; l < kBatch; ++l)
                solved = solved && one.factor_with_first_pivots(values[static_cast<size_t>(l)]) &&
                         one.solve(b1[static_cast<size_t>(l)]);
            auto t1 = Clock::now();
            // Built between the two timed spans, so preparing the batch is charged to neither
            // side.
            ams::SparseLu::ComplexSystem batch[kBatch];
            std::vector<ams::Status> status(kBatch, ams::ok_status());
            // The batch only points to the values and right-hand sides, which must outlive the
            // solve.
            for (int l = 0; l < kBatch; ++l)
                batch[l] = {&values[static_cast<size_t>(l)], &b2[static_cast<size_t>(l)]};
            auto t2 = Clock::now();
            lanes.solve_with_first_pivots(batch, kBatch, status.data());
            auto t3 = Clock::now();
            for (int l = 0; l < kBatch; ++l) {
                solved = solved && status[static_cast<size_t>(l)];
                // Comparing bytes is stricter than ==: it tells -0.0 from 0.0, and accepts NaNs
                // only with equal bits.
                same = same && std::memcmp(b1[static_cast<size_t>(l)].data(), b2[static_cast<size_t>(l)].data(),
                                           rhs.size() * sizeof rhs[0]) == 0;
            }
            one_t += std::chrono::duration<double>(t1 - t0).count();
            lanes_t += std::chrono::duration<double>(t3 - t2).count();
        }
        // One sum per round, so the median is taken over whole sweeps.
        one_s.push_back(one_t);
        lanes_s.push_back(lanes_t);
    }
    const double t = bench::median(one_s), o = bench::median(lanes_s);
    // Rounds down to the systems actually solved, 10 / 4 * 4 = 8, for the time per system.
    const int done = frequencies / kBatch * kBatch;
    std::printf("%d stages, %d systems: one at a time %.3f ms a system, %d side by side %.3f ms (%.2fx), solutions %s\n",
                n, done, 1e3 * t / done, kBatch, 1e3 * o / done, t / o,
                !solved ? "FAILED" : same ? "the same to the bit" : "DIFFER");
    return solved && same ? 0 : 1;
}
