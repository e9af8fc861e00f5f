// The RC ladder the ladder benchmarks run: N stages of 1 kOhm and 1 nF
// driven by one converter instance, or for ngspice by the equivalent G
// element, under a source with a DC, an AC and a 1 kHz sine part.
#ifndef AMS_BENCH_LADDER_DECK_H
#define AMS_BENCH_LADDER_DECK_H

#include <string>

namespace bench {

// The deck's text up to and including the analysis and print lines.
inline std::string ladder_deck(long n, const std::string &analysis_line, const std::string &print_lines, bool ngspice)
{
    std::string d = "RC ladder of " + std::to_string(n) + " stages\n";
    d += "Vp p 0 DC 1 AC 1 SIN(0 1 1k)\n";
    d += ngspice ? "G1 0 n0 p 0 1\n" : "N1 0 n0 IDEAL-Q_TO_HEAT_FLOW K=1 q=V(p)\n";
    d.reserve(d.size() + static_cast<size_t>(n) * 40);
    for (long i = 1; i <= n; ++i) {
        const std::string prev = std::to_string(i - 1), node = std::to_string(i);
        d += 'R' + node + " n" + prev + " n" + node + " 1k\nC" + node + " n" + node + " 0 1n\n";
    }
    d += "Rend n" + std::to_string(n) + " 0 1k\n";
    d += analysis_line + "\n" + print_lines + "\n.end\n";
    return d;
}

// A transient of `steps` steps of 1 us (tmax = tstep, so every step is one);
// the stop time in exponent form is read as the nearest double, which for
// 1000 steps is that of "1m".
inline std::string ladder_tran_line(long steps) { return ".tran 1u " + std::to_string(steps) + "e-6 0 1u"; }

} // namespace bench

#endif
