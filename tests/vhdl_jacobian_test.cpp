// Every example model as ams-vhdl compiles it, with symbolic and with
// forward-mode derivatives: each Jacobian entry the
// model reports equals the central difference of its flows (and of its
// charges) at several operating points, no nonzero derivative is left
// without an entry, and AC mode is the same linearisation: at omega 0 the
// terms are the real ones and the flows J times the small-signal values; at
// omega the charges' share is j omega times theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include "model_probe_host.h"

namespace {

using probe::Host;
using probe::Location;
using probe::Report;

// The order of the values is the model's own order of pins and of inputs. The tests index both
// vectors by position, so a point must give a value for each.
struct Point {
    std::vector<double> pins, inputs;
};

struct ModelCase {
    const char *model;
    std::map<std::string, double> generics;
    std::vector<Point> points;
    // Left empty in kModels; both_ways() fills it in, and SetUp() puts it in front of the model's
    // name to find the library.
    std::string dir = ""; // the models compiled with symbolic or forward-mode derivatives
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing parameter;
// without it the report would show the struct's raw bytes.
void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.model << " in " << c.dir; }

// Generics, then points, each with its pins first and its inputs second: the first entry sets k to
// 0.8 and starts with pins at 30 and 25 and its input at 2.
const ModelCase kModels[] = {
    {"IDEAL-Q_TO_HEAT_FLOW", {{"k", 0.8}}, {{{30.0, 25.0}, {2.0}}, {{-1.0, 4.0}, {-0.5}}}},
    // Both branches of its if, and near (not at) the kink between them.
    {"NATURAL-CONVECTION", {}, {{{40.0, 25.0}, {}}, {{20.0, 25.0}, {}}, {{25.05, 25.0}, {}}, {{24.99, 25.0}, {}}}},
    {"ELECTROTHERMAL-HEATED_RESISTOR", {}, {{{5.0, 1.0, 40.0}, {}}, {{-3.0, 0.0, 80.0}, {}}}},
    {"LUMPED-THERMAL_MASS", {{"c", 2.5}}, {{{50.0}, {}}, {{-10.0}, {}}}},
    {"JUNCTION-DIODE", {}, {{{0.55, 0.0}, {}}, {{-0.3, 0.2}, {}}, {{0.7, 0.05}, {}}}},
    {"GREY-RADIATION_EXCHANGE", {{"area", 0.05}}, {{{400.0, 300.0}, {}}, {{290.0, 310.0}, {}}}},
};

// Every model both ways.
std::vector<ModelCase> both_ways()
{
    std::vector<ModelCase> out;
    for (const char *dir : {AMS_VHDL_MODELS_DIR, AMS_VHDL_FORWARD_MODELS_DIR})
        for (ModelCase c : kModels) {
            // The loop variable is a copy, so kModels keeps its empty dir. Six models in two
            // folders give twelve cases.
            c.dir = dir;
            out.push_back(c);
        }
    return out;
}

class CompiledModel : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        // load() answers with an error text, empty on success. A failed ASSERT here makes
        // GoogleTest skip the test body, so no test runs on a model that did not load.
        const std::string err = host().load(GetParam().dir + "/" + GetParam().model + ".so", GetParam().generics);
        ASSERT_EQ(err, "");
    }
    void TearDown() override { host().unload(); }
    static Host &host() { return Host::get(); }

    void set(const Point &p)
    {
        // Replaces whole vectors, so anything a test changed at the previous point is gone.
        host().pin_values = p.pins;
        host().input_values = p.inputs;
    }
    // A reference, so that the test can move one variable in place and put it back.
    double &variable(bool pin, int k) { return pin ? host().pin_values[k] : host().input_values[k]; }
};

// d(flow and charge at each pin)/d(variable) by central differences.
struct Differences {
    std::vector<double> flow, charge;
};

TEST_P(CompiledModel, JacobianEntriesAreTheDerivativesOfTheFlowsAndCharges)
{
    for (const Point &point : GetParam().points) {
        set(point);
        // Taken before any variable is moved: its terms belong to the point itself, while the two
        // evaluations below serve for their flows and charges.
        const Report at = host().real(true);
        for (bool pin : {true, false}) {
            const size_t count = pin ? host().pins() : host().inputs();
            for (size_t k = 0; k < count; ++k) {
                const double x = variable(pin, static_cast<int>(k));
                // The step grows with the variable but not below 1e-6: x = 0.55 gives 1e-6, and x
                // = 400 gives 4e-4. The floor keeps it from vanishing at x = 0.
                const double h = 1e-6 * std::max(1.0, std::fabs(x));
                variable(pin, static_cast<int>(k)) = x + h;
                const Report up = host().real(false);
                variable(pin, static_cast<int>(k)) = x - h;
                const Report down = host().real(false);
                // Writes back the saved value instead of adding h, which could leave a rounding
                // error in the point for the next variable.
                variable(pin, static_cast<int>(k)) = x;
                for (size_t row = 0; row < host().pins(); ++row) {
                    const double df = (up.flow[row] - down.flow[row]) / (2.0 * h);
                    const double dq = (up.charge[row] - down.charge[row]) / (2.0 * h);
                    // These stay zero when no location matches, so a missing entry is compared as
                    // a derivative of zero.
                    double term = 0.0, charge_term = 0.0;
                    bool reserved = false;
                    for (size_t l = 0; l < host().locations().size(); ++l) {
                        const Location &loc = host().locations()[l];
                        if (loc.row == static_cast<int>(row) && loc.column_pin == pin &&
                            loc.column == static_cast<int>(k)) {
                            reserved = true;
                            term = at.term[l];
                            charge_term = at.charge_term[l];
                        }
                    }
                    const std::string where = std::string(pin ? "pin " : "input ") + std::to_string(k + 1) +
                                              ", row pin " + std::to_string(row + 1) + ", at " + std::to_string(x);
                    // Differences of double flows: about 1e-10 of the flow over h.
                    const double tol_f = 1e-6 * std::fabs(df) + 1e-9 * (1.0 + std::fabs(at.flow[row])) / h;
                    // The second part covers rounding divided by the step: with h = 1e-6 and a
                    // small charge it allows about 1e-3, with h = 4e-4 about 2.5e-6.
                    const double tol_q = 1e-6 * std::fabs(dq) + 1e-9 * (1.0 + std::fabs(at.charge[row])) / h;
                    EXPECT_NEAR(term, df, tol_f) << where;
                    EXPECT_NEAR(charge_term, dq, tol_q) << where << " (charge)";
                    if (!reserved) {
                        // Exact zeros are right here: a flow that does not depend on the variable
                        // comes out the same twice, and the difference cancels completely. The
                        // check thus also catches dependencies too small for the tolerances above.
                        EXPECT_TRUE(df == 0.0 && dq == 0.0) << where << ": a nonzero derivative without a location";
                    }
                }
            }
        }
    }
}

TEST_P(CompiledModel, AcModeIsTheSameLinearisation)
{
    for (const Point &point : GetParam().points) {
        set(point);
        const Report real = host().real(true);
        for (size_t p = 0; p < host().pins(); ++p)
            host().pin_ac[p] = {0.25 + 0.5 * static_cast<double>(p), -0.75 + static_cast<double>(p)};
        // Different values for each column, so that a term multiplied by the wrong column's value
        // changes the sum.
        for (size_t k = 0; k < host().inputs(); ++k)
            host().input_ac[k] = {1.5, 0.5 - static_cast<double>(k)};
        for (double omega : {0.0, 1.0e3}) {
            host().omega = omega;
            const Report ac = host().ac(true);
            std::vector<std::complex<double>> expected(host().pins(), 0.0);
            for (size_t l = 0; l < host().locations().size(); ++l) {
                const Location &loc = host().locations()[l];
                // The real part is the flow's derivative and the imaginary part omega times the
                // charge's: at omega 1000 a charge term of 2.5 gives 2500.
                const std::complex<double> term(real.term[l], omega * real.charge_term[l]);
                // With omega 0 nothing is left to round, so the terms must match exactly;
                // otherwise the error is measured against the size of the whole complex term.
                if (omega == 0.0) {
                    EXPECT_EQ(ac.ac_term[l].re, real.term[l]) << "location " << l + 1;
                    EXPECT_EQ(ac.ac_term[l].im, 0.0) << "location " << l + 1;
                } else {
                    EXPECT_NEAR(ac.ac_term[l].re, term.real(), 1e-12 * std::abs(term)) << "location " << l + 1;
                    EXPECT_NEAR(ac.ac_term[l].im, term.imag(), 1e-12 * std::abs(term)) << "location " << l + 1;
                }
                const ac_complex x = loc.column_pin ? host().pin_ac[loc.column] : host().input_ac[loc.column];
                // Adds up the matrix product row by row, since several locations can share a row.
                expected[loc.row] += term * std::complex<double>(x.re, x.im);
            }
            for (size_t p = 0; p < host().pins(); ++p) {
                // The added 1 leaves some tolerance where the contributions cancel to zero.
                const double scale = 1e-12 * (1.0 + std::abs(expected[p]));
                EXPECT_NEAR(ac.ac_flow[p].re, expected[p].real(), scale) << "pin " << p + 1 << " omega " << omega;
                EXPECT_NEAR(ac.ac_flow[p].im, expected[p].imag(), scale) << "pin " << p + 1 << " omega " << omega;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CompiledModel, ::testing::ValuesIn(both_ways()));

} // namespace
