// Zth(t) of decks through the engine, and the thermal tools' results
// against transients of the very networks: a Foster deck's step response
// and its fit, Cauer and Foster subcircuits as written for .include, and
// pulse-chart peaks against the periodic steady state of a pulse train.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "run/simulator.h"
#include "netlist/netlist_reader.h"
#include "thermal/foster_fit.h"
#include "thermal/ladder_conversion.h"
#include "thermal/pulse_chart.h"
#include "thermal/structure_function.h"
#include "thermal/subcircuit_text.h"
#include "thermal_run/zth_step.h"

namespace {

using namespace ams;
using thermal::Foster;

const Foster kFour{{0.2, 1e-4}, {0.5, 1e-2}, {1.0, 0.3}, {2.0, 10.0}};

std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

Netlist deck(const std::string &text)
{
    Expected<Netlist> n = read_netlist_text(text, "zth.cir");
    EXPECT_TRUE(n) << n.error().message;
    return n ? std::move(*n) : Netlist{};
}

// The Foster chain written by hand, as a datasheet's table would be: j,
// n1, n2, n3, ground. An ambient source and a power profile of the deck's
// own must not disturb the step.
std::string foster_deck(const Foster &f)
{
    std::string s = "Foster network\nVamb amb 0 25\nVprof prof 0 PULSE(0 5 1m 1u 1u 1m 3m)\nRprof prof 0 1k\n";
    for (size_t i = 0; i < f.size(); ++i) {
        const std::string a = i == 0 ? "j" : "n" + std::to_string(i);
        const std::string b = i + 1 == f.size() ? "0" : "n" + std::to_string(i + 1);
        s += "R" + std::to_string(i + 1) + " " + a + " " + b + " " + num(f[i].r) + "\n";
        s += "C" + std::to_string(i + 1) + " " + a + " " + b + " " + num(f[i].tau / f[i].r) + "\n";
    }
    return s + ".tran 1m 1\n.end\n";
}

double peak_error(const thermal::Curve &got, const Foster &want)
{
    double worst = 0.0;
    for (size_t k = 0; k < got.t.size(); ++k)
        worst = std::max(worst, std::abs(got.zth[k] - thermal::step_response(want, got.t[k])));
    return worst / thermal::total_r(want);
}

ZthStepRequest heat_into(const std::string &node, double power, const std::string &at = "")
{
    ZthStepRequest rq;
    rq.power_node = node;
    rq.power = power;
    rq.at_node = at;
    return rq;
}

TEST(ZthStep, FosterDeckGivesItsStepResponseOverItsDecadesAndFitsBack)
{
    auto r = run_zth_step(deck(foster_deck(kFour)), heat_into("J", 2.5));
    ASSERT_TRUE(r) << r.error().message;
    const thermal::Curve &c = r->curve;
    EXPECT_LE(c.t.front(), 1e-4 / 10);
    EXPECT_GE(c.t.back(), 10.0 * 10);
    EXPECT_LT(peak_error(c, kFour), 1e-6);

    // The simulated curve as it is, and with 0.1 % Gaussian noise on every
    // point (several draws): the terms within 1 % and 5 %, four of them.
    const struct {
        double noise;
        unsigned seed;
        double within;
    } cases[] = {{0.0, 0, 0.01}, {1e-3, 1, 0.05}, {1e-3, 2, 0.05}, {1e-3, 3, 0.05}, {1e-3, 4, 0.05}};
    for (const auto &k : cases) {
        thermal::Curve noisy = c;
        std::mt19937_64 rng(k.seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        for (double &z : noisy.zth)
            z *= 1.0 + k.noise * gauss(rng);
        auto fit = thermal::fit_foster(noisy, {});
        ASSERT_TRUE(fit) << fit.error().message;
        ASSERT_EQ(fit->foster.size(), 4u) << "seed " << k.seed;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(fit->foster[i].r, kFour[i].r, k.within * kFour[i].r) << i << ", seed " << k.seed;
            EXPECT_NEAR(fit->foster[i].tau, kFour[i].tau, k.within * kFour[i].tau) << i << ", seed " << k.seed;
        }
    }
}

TEST(ZthStep, RiseElsewhereIsTheTransferImpedance)
{
    // Heat into j crosses every term; n2 sees only the last two.
    auto r = run_zth_step(deck(foster_deck(kFour)), heat_into("j", -1.0, "n2"));
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_LT(peak_error(r->curve, {kFour[2], kFour[3]}), 1e-6);
}

// Ten terms over eight decades, converted and written as subcircuits.
Foster ten_terms()
{
    Foster f;
    for (int i = 0; i < 10; ++i)
        f.push_back({0.05 * (i + 1), 1e-5 * std::pow(10.0, 8.0 * i / 9.0)});
    return f;
}

TEST(ZthStep, CauerAndFosterSubcircuitsStepAsTheFosterNetwork)
{
    const Foster f = ten_terms();
    auto ladder = thermal::foster_to_cauer(f);
    ASSERT_TRUE(ladder) << ladder.error().message;
    auto terms = thermal::cauer_to_foster(*ladder);
    ASSERT_TRUE(terms) << terms.error().message;
    const struct {
        const char *what;
        std::string subckt;
    } cases[] = {{"cauer", thermal::cauer_subcircuit("pkg", *ladder)},
                 {"foster", thermal::foster_subcircuit("pkg", *terms)}};
    for (const auto &c : cases) {
        auto r = run_zth_step(deck("package\n" + c.subckt + "X1 j 0 pkg\n.end\n"), heat_into("j", 1.0));
        ASSERT_TRUE(r) << c.what << ": " << r.error().message;
        EXPECT_LT(peak_error(r->curve, f), 1e-6) << c.what;
    }
}

TEST(ZthStep, StructureFunctionOfASimulatedLadderShowsItsStages)
{
    const thermal::Cauer five{{0.1, 1e-4}, {0.3, 3e-3}, {0.5, 0.05}, {1.0, 1.0}, {2.0, 30.0}};
    auto r =
        run_zth_step(deck("ladder\n" + thermal::cauer_subcircuit("five", five) + "X1 j 0 five\n"), heat_into("j", 1.0));
    ASSERT_TRUE(r) << r.error().message;
    auto sf = thermal::structure_function(r->curve);
    ASSERT_TRUE(sf) << sf.error().message;
    double sum_r = 0, sum_c = 0;
    for (const thermal::CauerStage &s : five) {
        const double mid = sum_r + s.r / 2; // half way along the stage's plateau
        sum_r += s.r;
        sum_c += s.c;
        EXPECT_NEAR(thermal::cumulative_c_at(*sf, mid), sum_c, 0.05 * sum_c) << "stage ending at " << sum_r;
    }
    EXPECT_NEAR(sf->back().r_sum, sum_r, 0.05 * sum_r);
}

TEST(ZthStep, DeckWithAPlugInRisesOnItsOperatingPointAsTheLinearNetwork)
{
    // The converter heats j with 8 W throughout; ambient at 25 degC. The run
    // keeps that bias, and the ladder is linear: the same Zth as without it.
    const std::string ladder = "Rjc j c 0.5\nCj j 0 0.1\nRcs c hs 1\nCc c 0 1\nRsa hs amb 2\nChs hs 0 5\n";
    const std::string biased =
        "biased\nVamb amb 0 25\nVpw pw 0 10\nN1 amb j IDEAL-Q_TO_HEAT_FLOW K=0.8 q=V(pw)\n" + ladder;
    auto with = run_zth_step(deck(biased), heat_into("j", 1.0));
    ASSERT_TRUE(with) << with.error().message;
    auto without = run_zth_step(deck("linear\nVamb amb 0 25\n" + ladder), heat_into("j", 1.0));
    ASSERT_TRUE(without) << without.error().message;
    ASSERT_EQ(with->curve.t, without->curve.t);
    for (size_t k = 0; k < with->curve.t.size(); ++k)
        EXPECT_NEAR(with->curve.zth[k], without->curve.zth[k], 1e-4 * 3.5) << with->curve.t[k];
    EXPECT_NEAR(without->curve.zth.back(), 3.5, 1e-6);
}

TEST(ZthStep, DecksWithoutAZthSayWhy)
{
    const struct {
        const char *deck;
        ZthStepRequest rq;
        const char *says;
    } cases[] = {
        {"r\nR1 j 0 1\nC1 j 0 1\n", heat_into("k", 1), "node 'k' is not a node of the deck"},
        {"r\nR1 j 0 1\nC1 j 0 1\n", heat_into("0", 1), "node '0' is not a node of the deck"},
        {"r\nR1 j 0 1\nC1 j 0 1\n", heat_into("j", 0), "nonzero"},
        {"r\nR1 j 0 1\n", heat_into("j", 1), "heat capacity"},
        {"r\nC1 j 0 1\nR1 j k 1\nC2 k 0 1\n", heat_into("j", 1), "no DC path"},
    };
    for (const auto &c : cases) {
        auto r = run_zth_step(deck(c.deck), c.rq);
        ASSERT_FALSE(r) << c.deck;
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
    }
}

// The peak over the last period of a transient of the Foster deck under a
// pulse train, run for 12 slowest time constants (within 1e-5 of the
// steady state), against the chart's value.
TEST(PulseChart, PeaksEqualThePeriodicSteadyStateOfATransient)
{
    const Foster f{{0.3, 1e-3}, {1.0, 2e-2}, {2.0, 0.2}};
    const double tp = 2e-3;
    for (double duty : {0.5, 0.1, 0.01}) {
        const double period = tp / duty, edge = tp * 1e-6;
        const double tstop = std::ceil(12 * 0.2 / period) * period;
        std::string text = foster_deck(f);
        text.replace(text.find(".tran"), std::string::npos, "");
        text += "Ip 0 j PULSE(0 1 0 " + num(edge) + " " + num(edge) + " " + num(tp - edge) + " " + num(period) +
                ")\n.options reltol=1e-7\n";
        Netlist n = deck(text);
        auto circuit = build_circuit(n, model_search_path(n, {}));
        ASSERT_TRUE(circuit) << circuit.error().message;
        Analysis tran;
        tran.kind = Analysis::Kind::Tran;
        tran.tstep = period / 20;
        tran.tstop = tstop;
        auto r = run_analysis(**circuit, tran, n.options, {"V(j)"}, nullptr);
        ASSERT_TRUE(r) << r.error().message;
        double peak = -1e300;
        for (size_t k = 0; k < r->scale.size(); ++k)
            if (r->scale[k] >= tstop - period)
                peak = std::max(peak, r->real[k][0]);
        const double chart = thermal::pulse_peak(f, tp, duty);
        EXPECT_NEAR(peak, chart, 1e-3 * chart) << "D=" << duty;
    }
}

} // namespace
