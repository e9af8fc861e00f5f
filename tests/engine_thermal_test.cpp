// The project's own plug-in in a thermal network, loaded through the real
// loader: a power profile (a node voltage) drives the converter's input, K
// turns it into heat flow, and an RC network to ambient holds the answer
// in closed form: T = T_amb + s * R * K * P, low-pass with tau = R * C.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "engine/signals.h"
#include "engine_netlists.h"

namespace engine_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmbient = 25, kRth = 10, kCth = 1e-3, kK = 0.5, kPower = 2;
const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";

// Pin order p, m. With p on ambient the device takes K*q from ambient and
// delivers it into t (heating, s = +1); reversed it pumps heat out (s = -1).
struct Orientation {
    const char *what;
    std::vector<std::string> pins;
    double sign;
};

Deck thermal_deck(const Orientation &o)
{
    Deck d;
    d.V("Vamb", "amb", "0", kAmbient);
    d.V("Vp", "pwr", "0", kPower).ac(1);
    d.N("N1", kModel, o.pins, {{"k", kK}}, {bind_v("q", "pwr")});
    d.R("Rth", "t", "amb", kRth).C("Cth", "t", "amb", kCth);
    return d;
}

void PrintTo(const Orientation &c, std::ostream *os) { *os << c.what; }

class ThermalNetwork : public ::testing::TestWithParam<Orientation> {};

TEST_P(ThermalNetwork, OperatingPointAndQuantities)
{
    const double s = GetParam().sign;
    auto r = simulate(thermal_deck(GetParam()).netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(t)"), kAmbient + s * kRth * kK * kPower, 1e-9);
    EXPECT_EQ(real_at(*r, 0, "N1.q"), kPower);
    EXPECT_EQ(real_at(*r, 0, "N1.through"), kK * kPower);
    // across is V(p) - V(m); the flows are +-through at p and m.
    const double across = s > 0 ? kAmbient - real_at(*r, 0, "V(t)") : real_at(*r, 0, "V(t)") - kAmbient;
    EXPECT_NEAR(real_at(*r, 0, "N1.across"), across, 1e-9);
    EXPECT_EQ(real_at(*r, 0, "N1.flow(p)"), kK * kPower);
    EXPECT_EQ(real_at(*r, 0, "N1.flow(m)"), -kK * kPower);
    EXPECT_TRUE(r->warnings.empty());
}

TEST_P(ThermalNetwork, DcSweepOfThePowerProfile)
{
    const double s = GetParam().sign;
    auto r = simulate(thermal_deck(GetParam()).netlist(), dc("Vp", 0, 4, 1));
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->scale.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(real_at(*r, i, "V(t)"), kAmbient + s * kRth * kK * r->scale[i], 1e-9);
        EXPECT_EQ(real_at(*r, i, "N1.through"), kK * r->scale[i]);
    }
}

TEST_P(ThermalNetwork, AcThroughTheModelsComplexIteration)
{
    const double s = GetParam().sign, tau = kRth * kCth;
    auto r = simulate(thermal_deck(GetParam()).netlist(), ac(Analysis::AcSweep::Dec, 5, 0.1, 1e4));
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->scale.size(), 26u);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double w = 2 * kPi * r->scale[i];
        const std::complex<double> want = s * kRth * kK / std::complex<double>(1, w * tau);
        EXPECT_LT(std::abs(cplx_at(*r, i, "V(t)") - want), 1e-9 * std::abs(want)) << r->scale[i];
        // The callback left the AC quantities: q is the stimulus, through K*q.
        EXPECT_EQ(cplx_at(*r, i, "N1.q"), std::complex<double>(1, 0));
        EXPECT_EQ(cplx_at(*r, i, "N1.through"), std::complex<double>(kK, 0));
        EXPECT_EQ(cplx_at(*r, i, "N1.flow(m)"), std::complex<double>(-kK, 0));
        // across = V(p) - V(m), small-signal: the ambient source is AC ground.
        const std::complex<double> across = s > 0 ? -cplx_at(*r, i, "V(t)") : cplx_at(*r, i, "V(t)");
        EXPECT_LT(std::abs(cplx_at(*r, i, "N1.across") - across), 1e-12);
    }
}

TEST_P(ThermalNetwork, TransientPowerStep)
{
    const double s = GetParam().sign, tau = kRth * kCth;
    Deck d = thermal_deck(GetParam());
    *d.netlist().elements[1].wave = {ams::Waveform::Kind::Pulse, {0, kPower, 0, 1e-9, 1e-9, 1, 2}};
    for (auto method : {ams::Options::Method::Trapezoidal, ams::Options::Method::Euler}) {
        ams::Options o;
        o.method = method;
        auto r = simulate(d.netlist(), tran(1e-4, 5e-2), o);
        ASSERT_TRUE(r) << error_of(r);
        EXPECT_EQ(real_at(*r, 0, "V(t)"), kAmbient); // no power before the step
        const double tol = method == ams::Options::Method::Euler ? 5e-3 : 1e-4;
        for (size_t i = 0; i < r->scale.size(); ++i) {
            const double t = r->scale[i];
            if (t < 1e-9)
                continue;
            const double rise = s * kRth * kK * kPower * (1 - std::exp(-(t - 1e-9) / tau));
            EXPECT_NEAR(real_at(*r, i, "V(t)"), kAmbient + rise, tol * kRth * kK * kPower) << t;
            EXPECT_NEAR(real_at(*r, i, "N1.through"), kK * kPower, 1e-9) << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, ThermalNetwork,
                         ::testing::Values(Orientation{"heating", {"amb", "t"}, +1},
                                           Orientation{"cooling", {"t", "amb"}, -1}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(EngineThermal, InputBindings)
{
    // q = V(pwr) - V(ref), or a constant, which has no small-signal part.
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, double>> generics;
        std::vector<ams::InputBinding> inputs;
        double q;
        double q_ac;
    } cases[] = {
        {"differential", {{"k", kK}}, {bind_v("q", "pwr", "ref")}, kPower - 0.5, 1.0},
        {"constant", {{"k", kK}, {"q", 3.0}}, {}, 3.0, 0.0},
    };
    for (const Case &c : cases) {
        Deck d;
        d.V("Vamb", "amb", "0", kAmbient).V("Vp", "pwr", "0", kPower).ac(1).V("Vr", "ref", "0", 0.5);
        d.N("N1", "ideal-q_to_heat_flow", {"amb", "t"}, c.generics, c.inputs); // case as a netlist writes it
        d.R("Rth", "t", "amb", kRth);
        auto r = simulate(d.netlist(), op());
        ASSERT_TRUE(r) << c.what << ": " << error_of(r);
        EXPECT_NEAR(real_at(*r, 0, "V(t)"), kAmbient + kRth * kK * c.q, 1e-9) << c.what;
        auto a = simulate(d.netlist(), ac(Analysis::AcSweep::Lin, 1, 10, 10));
        ASSERT_TRUE(a) << c.what << ": " << error_of(a);
        EXPECT_NEAR(std::abs(cplx_at(*a, 0, "V(t)")), kRth * kK * c.q_ac, 1e-9) << c.what;
    }
}

TEST(EngineThermal, TwoInstancesKeepTheirOwnRecords)
{
    Deck d;
    d.V("Vamb", "amb", "0", kAmbient).V("Vp", "pwr", "0", kPower);
    d.N("N1", kModel, {"amb", "t"}, {{"k", 0.5}}, {bind_v("q", "pwr")});
    d.N("N2", kModel, {"amb", "t"}, {{"k", 0.25}}, {bind_v("q", "pwr")});
    d.R("Rth", "t", "amb", kRth);
    auto r = simulate(d.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(t)"), kAmbient + kRth * 0.75 * kPower, 1e-9);
    EXPECT_EQ(real_at(*r, 0, "N1.through"), 0.5 * kPower);
    EXPECT_EQ(real_at(*r, 0, "N2.through"), 0.25 * kPower);
}

// Nodes on the converter's thermal pins, and those joined to them by
// elements, are temperatures (K) and carry heat flows (W); the electrical
// side keeps V and A, also where a controlled source senses a temperature.
TEST(EngineThermal, ValuesOnThermalNetworksCarryThermalUnits)
{
    Deck d = thermal_deck(Orientation{"heating", {"amb", "t"}, +1});
    d.R("Rc", "t", "c", 1).E("E1", "e", "0", "t", "0", 1).R("Re", "e", "0", 1);
    auto r = simulate(d.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    const std::vector<std::pair<std::string, std::string>> want{
        {"V(amb)", "K"},     {"V(t)", "K"},       {"V(c)", "K"},      {"V(pwr)", "V"}, {"V(e)", "V"},
        {"I(Vamb)", "W"},    {"I(Vp)", "A"},      {"I(E1)", "A"},     {"N1.q", ""},    {"N1.across", "K"},
        {"N1.through", "W"}, {"N1.flow(p)", "W"}, {"N1.flow(m)", "W"}};
    for (const auto &[name, unit] : want)
        EXPECT_EQ(r->signals[column(*r, name)].unit, unit) << name;

    auto chosen = simulate(d.netlist(), op(), {}, {"V(t,amb)", "V(pwr,e)"});
    ASSERT_TRUE(chosen) << error_of(chosen);
    EXPECT_EQ(chosen->signals[0].unit, "K");
    EXPECT_EQ(chosen->signals[1].unit, "V");
}

// A device whose flow K*q^2 feeds back on its own input (q = V(t)): Newton
// must follow the Jacobian terms, and AC must linearise around the
// operating point. 1 A into t, 1 ohm to ground: V + K V^2 = 1.
TEST(EngineThermal, NonlinearPluginConvergesAndLinearises)
{
    Deck d;
    d.I("I1", "0", "t", 1).ac(1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 12}, {"k", 0.5}}, {bind_v("q", "t")});
    const double v = std::sqrt(3.0) - 1; // root of 0.5 V^2 + V - 1
    auto r = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(t)"), v, 1e-6);
    auto a = simulate(d.netlist(), ac(Analysis::AcSweep::Lin, 1, 1, 1), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(a) << error_of(a);
    EXPECT_NEAR(cplx_at(*a, 0, "V(t)").real(), 1 / (1 + 2 * 0.5 * v), 1e-6);
}

// Terms on the pins' own columns ('P'): a conductance K = 2 from a (held at
// 1) to b, which has no other path to ground. 1 A into b leaves through the
// plug-in: V(b) = 1 + 1/K.
TEST(EngineThermal, PluginConductingBetweenItsPinsIsAPathToGround)
{
    Deck d;
    d.V("V1", "a", "0", 1).I("I1", "0", "b", 1);
    d.N("N1", "FAULTY_PROBE", {"a", "b"}, {{"mode", 13}, {"k", 2}}, {bind_v("q", "a")});
    auto r = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(b)"), 1.5, 1e-12);
}

// Each signal of the full list, asked for by its name in another case, is
// that signal: same name and unit, read from the same place. The list holds
// nodes (electrical and thermal), branch currents, plug-in quantities and
// pin flows.
TEST(EngineThermal, EverySignalIsFoundByItsName)
{
    Deck d = thermal_deck({"heating", {"amb", "t"}, 1});
    d.L("Lx", "pwr", "x", 1e-3).R("Rx", "x", "0", 1e3);
    auto circuit = ams::build_circuit(d.netlist(), search_path(d.netlist()));
    ASSERT_TRUE(circuit) << circuit.error().message;
    auto all = ams::select_signals(**circuit, {});
    ASSERT_TRUE(all) << all.error().message;
    ASSERT_EQ(all->signals.size(), all->probes.size());
    std::vector<std::string> names;
    for (const ams::Signal &s : all->signals)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"V(amb)", "V(pwr)", "V(t)", "V(x)", "I(Vamb)", "I(Vp)", "I(Lx)",
                                               "N1.q", "N1.across", "N1.through", "N1.flow(p)", "N1.flow(m)"}));
    auto flip = [](std::string s) {
        for (char &c : s)
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : static_cast<char>(std::toupper(c));
        return s;
    };
    for (size_t k = 0; k < names.size(); ++k) {
        auto one = ams::select_signals(**circuit, {flip(names[k])});
        ASSERT_TRUE(one) << names[k] << ": " << one.error().message;
        ASSERT_EQ(one->signals.size(), 1u) << names[k];
        EXPECT_EQ(one->signals[0].name, names[k]);
        EXPECT_EQ(one->signals[0].unit, all->signals[k].unit) << names[k];
        EXPECT_EQ(one->probes[0].kind, all->probes[k].kind) << names[k];
        EXPECT_EQ(one->probes[0].index, all->probes[k].index) << names[k];
        EXPECT_EQ(one->probes[0].instance, all->probes[k].instance) << names[k];
    }
    // Near misses are no signal's name.
    for (const char *near : {"V(t", "V(tt)", "I(V)", "I(Vampx)", "N1.flow(q)", "N1.q2", "V()"}) {
        auto none = ams::select_signals(**circuit, {near});
        ASSERT_FALSE(none) << near;
        EXPECT_EQ(none.error().message, std::string("unknown output signal '") + near + "'");
    }
    auto difference = ams::select_signals(**circuit, {"v(T, amb)"});
    ASSERT_TRUE(difference) << difference.error().message;
    EXPECT_EQ(difference->signals[0].name, "V(t,amb)");
    EXPECT_EQ(difference->signals[0].unit, "K");
}

} // namespace
} // namespace engine_test
