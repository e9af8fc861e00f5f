// The thermal impedance mathematics on networks whose answers are known:
// conversions that must keep Z(s), fits that must find the terms a curve
// was made of, pulse peaks against a direct superposition of pulses, and
// the structure function of a ladder seen only through its curve.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "temp_dir.h"
#include "thermal/foster_fit.h"
#include "thermal/ladder_conversion.h"
#include "thermal/least_squares.h"
#include "thermal/network_files.h"
#include "thermal/pulse_chart.h"
#include "thermal/structure_function.h"

namespace {

using namespace ams::thermal;

// 10 terms, tau over 8 decades, with resistances rising, falling or mixed.
Foster ten_terms(int shape)
{
    Foster f;
    for (int i = 0; i < 10; ++i) {
        const double tau = 1e-5 * std::pow(10.0, 8.0 * i / 9.0);
        const double r = shape == 0 ? 0.05 * (i + 1) : shape == 1 ? 0.5 / (i + 1) : (i % 2 ? 0.02 : 0.7);
        f.push_back({r, tau});
    }
    return f;
}

std::complex<double> impedance(const Foster &f, std::complex<double> s)
{
    std::complex<double> z = 0;
    for (const FosterTerm &t : f)
        z += t.r / (1.0 + s * t.tau);
    return z;
}

// The ladder's input impedance, from the reference end inwards.
std::complex<double> impedance(const Cauer &c, std::complex<double> s)
{
    std::complex<double> z = 0;
    for (size_t k = c.size(); k-- > 0;)
        z = 1.0 / (s * c[k].c + 1.0 / (c[k].r + z));
    return z;
}

double relative(double a, double b) { return std::abs(a - b) / std::abs(b); }

class TenTerms : public ::testing::TestWithParam<int> {};

TEST_P(TenTerms, FosterToCauerAndBackKeepsEveryCoefficient)
{
    const Foster f = ten_terms(GetParam());
    auto c = foster_to_cauer(f);
    ASSERT_TRUE(c) << c.error().message;
    ASSERT_EQ(c->size(), 10u);
    // The same function of frequency, over and beyond the time constants.
    for (double w = 1e-3; w < 1e8; w *= 3.7) {
        const std::complex<double> s(0, w);
        EXPECT_LT(std::abs(impedance(*c, s) - impedance(f, s)), 1e-12 * std::abs(impedance(f, s))) << w;
    }
    auto back = cauer_to_foster(*c);
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_EQ(back->size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_LT(relative((*back)[i].r, f[i].r), 1e-9) << i;
        EXPECT_LT(relative((*back)[i].tau, f[i].tau), 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TenTerms, ::testing::Values(0, 1, 2));

TEST(LadderConversion, OneTermIsOneStageAndEqualTausAreOneTerm)
{
    auto c = foster_to_cauer({{2.0, 0.5}, {1.0, 0.5}});
    ASSERT_TRUE(c) << c.error().message;
    ASSERT_EQ(c->size(), 1u);
    EXPECT_DOUBLE_EQ((*c)[0].r, 3.0);
    EXPECT_DOUBLE_EQ((*c)[0].c, 0.5 / 3.0);
}

TEST(LadderConversion, RefusesWhatIsNoPassiveNetwork)
{
    const struct {
        Foster foster;
        const char *says;
    } bad_foster[] = {{{}, "no Foster terms"},
                      {{{1.0, 1.0}, {-1.0, 2.0}}, "Foster term 2"},
                      {{{1.0, 0.0}}, "Foster term 1"},
                      {{{NAN, 1.0}}, "Foster term 1"}};
    for (const auto &b : bad_foster) {
        auto c = foster_to_cauer(b.foster);
        ASSERT_FALSE(c);
        EXPECT_NE(c.error().message.find(b.says), std::string::npos) << c.error().message;
    }
    auto f = cauer_to_foster({{1.0, 1.0}, {1.0, 0.0}});
    ASSERT_FALSE(f);
    EXPECT_NE(f.error().message.find("Cauer stage 2"), std::string::npos) << f.error().message;
}

TEST(LeastSquares, NonnegativeSolutionHoldsTheBoundWhereTheFreeOneCrossesIt)
{
    // [1 0; 1 1; 0 1] x = (2, 0, -1): the free solution is (5/3, -4/3); the
    // bound holds x2 at 0, and then x1 = 1.
    Matrix a(3, 2);
    a.at(0, 0) = 1;
    a.at(1, 0) = 1;
    a.at(1, 1) = 1;
    a.at(2, 1) = 1;
    const std::vector<double> x = nonnegative_least_squares(a, {2, 0, -1});
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_EQ(x[1], 0.0);
    const std::vector<double> free = least_squares(a, {2, 0, -1});
    EXPECT_NEAR(free[0], 5.0 / 3.0, 1e-14);
    EXPECT_NEAR(free[1], -4.0 / 3.0, 1e-14);
}

// Four terms with tau from 1e-4 to 10 s, sampled at 10,000 points.
const Foster kFour{{0.2, 1e-4}, {0.5, 1e-2}, {1.0, 0.3}, {2.0, 10.0}};

Curve four_term_curve(double noise, unsigned seed)
{
    Curve c = step_response(kFour, log_grid(1e-6, 1e3, 1111));
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (double &z : c.zth)
        z *= 1.0 + noise * gauss(rng);
    return c;
}

void expect_terms(const Foster &got, const Foster &want, double within)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_LT(relative(got[i].r, want[i].r), within) << "R" << i + 1;
        EXPECT_LT(relative(got[i].tau, want[i].tau), within) << "tau" << i + 1;
    }
}

TEST(FosterFit, FindsTheTermsAndTheirNumberOfAnExactCurve)
{
    auto fit = fit_foster(four_term_curve(0.0, 0), {});
    ASSERT_TRUE(fit) << fit.error().message;
    expect_terms(fit->foster, kFour, 1e-6);
    EXPECT_LT(fit->rms, 1e-6);
}

// Relative Gaussian noise of 0.1 % on every point, several draws.
class NoisyCurve : public ::testing::TestWithParam<unsigned> {};

TEST_P(NoisyCurve, FitStaysWithinFivePercentAndChoosesFourTerms)
{
    auto fit = fit_foster(four_term_curve(1e-3, GetParam()), {});
    ASSERT_TRUE(fit) << fit.error().message;
    expect_terms(fit->foster, kFour, 0.05);
    EXPECT_GT(fit->rms, 1e-5); // the noise, averaged within the bins, is still there
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoisyCurve, ::testing::Values(1u, 2u, 3u, 4u, 5u));

TEST(FosterFit, GivenNumberOfTermsAndBadCurves)
{
    auto two = fit_foster(four_term_curve(0.0, 0), {2, 12});
    ASSERT_TRUE(two) << two.error().message;
    EXPECT_EQ(two->foster.size(), 2u);
    EXPECT_GT(two->rms, 1e-2); // two terms cannot follow four

    const struct {
        Curve curve;
        const char *says;
    } bad[] = {{{{1, 2}, {0.1, 0.2}}, "at least 3 points"},
               {{{1, 3, 2, 4}, {1, 2, 3, 4}}, "must increase"},
               {{{1, 2, 3, 4}, {1, NAN, 3, 4}}, "not finite"},
               {{{1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}}, "not positive"}};
    for (const auto &b : bad) {
        auto fit = fit_foster(b.curve, {});
        ASSERT_FALSE(fit);
        EXPECT_NE(fit.error().message.find(b.says), std::string::npos) << fit.error().message;
    }
}

TEST(PulseChart, PeaksEqualTheSuperpositionOfThePulses)
{
    // A train of pulses is the sum of steps up at n T and down at n T + tp;
    // 20000 periods reach the periodic steady state of the slowest term.
    const Foster f{{0.3, 1e-3}, {1.0, 5e-2}, {2.0, 0.4}};
    for (double duty : {0.5, 0.1, 0.01}) {
        for (double tp : {1e-4, 3e-3, 0.1}) {
            const double period = tp / duty;
            const int periods = static_cast<int>(std::min(2e6, 40 * 0.4 / period + 2));
            // at the end of the last pulse: sum over the pulses before it
            double direct = 0.0;
            for (int n = 0; n < periods; ++n) {
                const double since = n * period;
                direct += step_response(f, since + tp) - step_response(f, since);
            }
            EXPECT_LT(relative(pulse_peak(f, tp, duty), direct), 1e-9) << "D=" << duty << " tp=" << tp;
        }
    }
    EXPECT_DOUBLE_EQ(pulse_peak(f, 1e-3, 1.0), 3.3);
    auto chart = pulse_chart(f, {0.5, 0.1}, 1e-5, 10, 10);
    ASSERT_TRUE(chart) << chart.error().message;
    ASSERT_EQ(chart->duty.size(), 3u);
    EXPECT_EQ(chart->zth[0].back(), step_response(f, 10)); // the single pulse
    // Peaks fall with the duty cycle and stay above the single pulse's, until
    // all reach the total R.
    for (size_t i = 0; i < chart->tp.size(); ++i) {
        EXPECT_GE(chart->zth[1][i], chart->zth[2][i]);
        EXPECT_GE(chart->zth[2][i], chart->zth[0][i]);
    }
    // Pulses far shorter than every tau see the mean power.
    EXPECT_NEAR(chart->zth[1].front(), 0.5 * 3.3, 0.02 * 0.5 * 3.3);
    EXPECT_NEAR(chart->zth[2].front(), 0.1 * 3.3, 0.02 * 0.1 * 3.3);
    EXPECT_FALSE(pulse_chart(f, {1.5}, 1e-5, 10, 10));
    EXPECT_FALSE(pulse_chart(f, {0.5}, 10, 1e-5, 10));
}

// Five stages whose capacitances grow by decades, as from die to heatsink.
const Cauer kFive{{0.1, 1e-4}, {0.3, 3e-3}, {0.5, 0.05}, {1.0, 1.0}, {2.0, 30.0}};

TEST(StructureFunction, OfALadderIsItsRunningSums)
{
    auto foster = cauer_to_foster(kFive);
    ASSERT_TRUE(foster) << foster.error().message;
    auto sf = structure_function(*foster);
    ASSERT_TRUE(sf) << sf.error().message;
    ASSERT_EQ(sf->size(), 5u);
    double r = 0, c = 0;
    for (size_t k = 0; k < 5; ++k) {
        r += kFive[k].r;
        c += kFive[k].c;
        EXPECT_LT(relative((*sf)[k].r_sum, r), 1e-9);
        EXPECT_LT(relative((*sf)[k].c_sum, c), 1e-9);
        EXPECT_LT(relative((*sf)[k].k, kFive[k].c / kFive[k].r), 1e-9);
    }
}

TEST(StructureFunction, OfTheLaddersCurveShowsEveryStageWithinFivePercent)
{
    auto foster = cauer_to_foster(kFive);
    ASSERT_TRUE(foster) << foster.error().message;
    for (double noise : {0.0, 1e-4}) {
        Curve curve = step_response(*foster, log_grid(1e-7, 1e4, 200));
        std::mt19937_64 rng(7);
        std::normal_distribution<double> gauss(0.0, 1.0);
        for (double &z : curve.zth)
            z *= 1.0 + noise * gauss(rng);
        auto sf = structure_function(curve);
        ASSERT_TRUE(sf) << sf.error().message;
        // On each stage's plateau (half way along its R) the cumulative C is
        // the sum so far; the total R is the last stage's sum.
        double r = 0, c = 0;
        for (const CauerStage &s : kFive) {
            const double mid = r + s.r / 2;
            r += s.r;
            c += s.c;
            EXPECT_LT(relative(cumulative_c_at(*sf, mid), c), 0.05) << "noise " << noise << ", R " << r;
        }
        EXPECT_LT(relative(sf->back().r_sum, r), 0.05) << "noise " << noise;
    }
}

TEST(NetworkFiles, ReadWhatIsWrittenBitForBitAndSayWhereAFileIsWrong)
{
    ams_test::TempDir dir("thermal_test");
    ASSERT_TRUE(dir.ok());
    const Foster f = ten_terms(2);
    ASSERT_TRUE(write_csv(dir.file("f.csv"), "R,tau", rows_of(f)));
    auto back = read_foster(dir.file("f.csv"));
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_EQ(back->size(), f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ((*back)[i].r, f[i].r);
        EXPECT_EQ((*back)[i].tau, f[i].tau);
    }
    auto curve = read_curve(dir.write("c.csv", "# measured\ntime;zth\n\n1e-3; 0.5\n2e-3\t0.7\n"));
    ASSERT_TRUE(curve) << curve.error().message;
    EXPECT_EQ(curve->t, (std::vector<double>{1e-3, 2e-3}));
    EXPECT_EQ(curve->zth, (std::vector<double>{0.5, 0.7}));

    const struct {
        const char *text;
        const char *says;
    } bad[] = {{"R,C\n1,2\n1,x\n", "bad.csv:3: a field is not a number"},
               {"1,2,3\n", "bad.csv:1: expected 2 columns, got 3"},
               {"R,C\n", "holds no rows"}};
    for (const auto &b : bad) {
        auto r = read_cauer(dir.write("bad.csv", b.text));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find(b.says), std::string::npos) << r.error().message;
    }
}

} // namespace
