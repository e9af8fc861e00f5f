// Reading a large deck: an RC ladder of N stages (2N + 2 element lines),
// read from memory into a flat netlist, and read and built into a circuit.
// The counters give element lines per second; the operating point of such a
// deck is bound by these two.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/circuit_build.h"
#include "netlist/netlist_reader.h"

namespace {

std::string ladder_deck(long n)
{
    std::string d = "RC ladder of " + std::to_string(n) + " stages\nV1 n0 0 DC 1 AC 1 SIN(0 1 1k)\n";
    for (long i = 1; i <= n; ++i)
        d += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) + " 1k\nC" +
             std::to_string(i) + " n" + std::to_string(i) + " 0 1n\n";
    d += "Rend n" + std::to_string(n) + " 0 1k\n.op\n.print V(n1)\n.end\n";
    return d;
}

void set_rate(benchmark::State &state, long n)
{
    const double lines = static_cast<double>(2 * n + 2);
    state.counters["lines/s"] =
        benchmark::Counter(lines * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Reads the deck each iteration, and with `build` builds its circuit too.
void read_ladder(benchmark::State &state, bool build)
{
    const long n = state.range(0);
    const std::string deck = ladder_deck(n);
    for (auto _ : state) {
        ams::Expected<ams::Netlist> netlist = ams::read_netlist_text(deck, "ladder.cir");
        if (!netlist) {
            state.SkipWithError(netlist.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(netlist->elements.data());
        if (!build)
            continue;
        ams::Expected<ams::CircuitPtr> circuit = ams::build_circuit(*netlist, {});
        if (!circuit) {
            state.SkipWithError(circuit.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(circuit->get());
    }
    set_rate(state, n);
}

void BM_ReadLadder(benchmark::State &state) { read_ladder(state, false); }
void BM_ReadAndBuildLadder(benchmark::State &state) { read_ladder(state, true); }

} // namespace

BENCHMARK(BM_ReadLadder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndBuildLadder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
