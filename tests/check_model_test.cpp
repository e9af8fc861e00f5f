// The mistakes a model writer plausibly makes, each in FAULTY_RADIATION (a
// radiation model with one mistake chosen by its generic "mode") or in an
// interface file beside a copy of it: check-model or the run itself must
// name each one. Also the runs' own checks: unknown and mixed natures,
// a Newton failure's pointer to check-model, fatal model errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "check/model_check.h"
#include "engine_netlists.h"
#include "plugins/host_context.h"
#include "run_process.h"
#include "temp_dir.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

const std::string kFaulty = "FAULTY_RADIATION";
const std::string kPoint1 = "point 1 (p=300, m=292.5)";

ams::CheckReport check(const std::string &model, std::vector<std::pair<std::string, double>> values,
                       const std::string &dir = AMS_BROKEN_PLUGIN_DIR)
{
    ams::CheckRequest request;
    request.model = model;
    request.model_dirs = {dir};
    request.values = std::move(values);
    ams::Expected<ams::CheckReport> report = ams::check_model(request);
    EXPECT_TRUE(report) << (report ? "" : report.error().message);
    return report ? *report : ams::CheckReport{};
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

struct Mistake {
    const char *what;
    int mode;
    std::string finding; // one of the findings, whole
};

void PrintTo(const Mistake &m, std::ostream *os) { *os << m.what; }

class CheckModelFinds : public ::testing::TestWithParam<Mistake> {};

TEST_P(CheckModelFinds, TheMistake)
{
    const Mistake &m = GetParam();
    const ams::CheckReport report = check(kFaulty, {{"mode", m.mode}});
    EXPECT_NE(std::find(report.findings.begin(), report.findings.end(), m.finding), report.findings.end())
        << joined(report.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CheckModelFinds,
    ::testing::Values(
        Mistake{"pin flow never set", 1,
                "N1 at " + kPoint1 +
                    ": the model did not set the flow of pin 2 (m) in its real-mode evaluation "
                    "(Set_Ipin_Real was not called for it)"},
        Mistake{"AC Jacobian twice the real one", 2,
                "the AC term at location 1 (row 'P' 1, column 'P' 1) is (0.5205404, 0) at " + kPoint1 +
                    ", but the real Jacobian there is 0.2602702"},
        Mistake{"Jacobian column left out", 3,
                "d flow(p)/d V(m): the flows change with V(m) (central difference -0.2412339 at " + kPoint1 +
                    ") but no Jacobian location is reserved for row 'P' 1, column 'P' 2"},
        Mistake{"AC flow twice the small-signal value", 4,
                "the AC flow of pin p is (-0.1015806, -0.1079153) at " + kPoint1 +
                    ", but the AC terms applied to the AC values of their columns give (-0.0507903, -0.05395767)"},
        Mistake{"callback never registered", 5,
                "no end-of-computation callback: the model never calls add_endComputed, so its quantities are not "
                "recomputed from the solution when a computation ends"},
        Mistake{"Jacobian sign flipped", 6,
                "d flow(p)/d V(p) at location 1 (row 'P' 1, column 'P' 1) is -0.2602702 at " + kPoint1 +
                    "; central differences of the model's flows give 0.2602702"},
        Mistake{"Jacobian half its size", 7,
                "d flow(m)/d V(m) at location 4 (row 'P' 2, column 'P' 2) is 0.1206169 at " + kPoint1 +
                    "; central differences of the model's flows give 0.2412339"},
        Mistake{"Jacobian missing", 8,
                "location 2 (row 'P' 1, column 'P' 2), d flow(p)/d V(m), is reserved but the model never adds a "
                "term to it in real mode"},
        Mistake{"locations transposed", 9,
                "d flow(m)/d V(p) at location 2 (row 'P' 2, column 'P' 1) is -0.2412339 at " + kPoint1 +
                    "; central differences of the model's flows give -0.2602702"},
        Mistake{"callback leaves the printed flows", 10,
                "after the end-of-computation callback the flow field of pin p (what a run prints as its flow) is 0 "
                "in real mode at " +
                    kPoint1 + ", but the evaluation handed over 1.880038"}),
    [](const auto &info) { return test_name(info.param.what); });

TEST(CheckModel, FindsNothingInSoundModels)
{
    const ams::CheckReport faulty = check(kFaulty, {});
    EXPECT_EQ(joined(faulty.findings), "");
    EXPECT_EQ(faulty.summary(), "check-model FAULTY_RADIATION: no findings (3 points, 4 Jacobian locations)");
    // The bundled model: input column, one point once its pins and input are given.
    const ams::CheckReport bundled = check("IDEAL-Q_TO_HEAT_FLOW", {{"k", 0.8}, {"p", 20}, {"m", 0}, {"q", 3}});
    EXPECT_EQ(joined(bundled.findings), "");
    EXPECT_EQ(bundled.summary(), "check-model IDEAL-Q_TO_HEAT_FLOW: no findings (1 point, 2 Jacobian locations)");
}

// The models the VHDL-AMS compiler makes of examples/vhdl, charges
// included: a charge's AC term is j omega times its real one, and the AC
// callbacks must see omega as the evaluations do.
TEST(CheckModel, FindsNothingInTheCompiledModels)
{
    for (const char *model : {"IDEAL-Q_TO_HEAT_FLOW", "NATURAL-CONVECTION", "ELECTROTHERMAL-HEATED_RESISTOR",
                              "LUMPED-THERMAL_MASS", "JUNCTION-DIODE", "GREY-RADIATION_EXCHANGE"}) {
        const ams::CheckReport report = check(model, {}, AMS_VHDL_MODELS_DIR);
        EXPECT_EQ(joined(report.findings), "") << model;
        EXPECT_GT(report.points, 0u) << model;
    }
}

// A term added at a location never reserved is refused by the host while
// the instance is built; check-model reports that refusal.
TEST(CheckModel, ReportsATermAtALocationNeverReserved)
{
    const ams::CheckReport report = check("FAULTY_PROBE", {{"mode", 4}});
    ASSERT_EQ(report.findings.size(), 1u) << joined(report.findings);
    EXPECT_NE(report.findings[0].find("fas_add_mat_term_index: Jacobian term at location 9, which was never reserved"),
              std::string::npos)
        << report.findings[0];
}

// The model's quantities are tp, tm, flow; a file listing them as flow,
// tm, tp gives the model's "tp" the branch p to m and its "flow" the
// branch of p alone, so "tp" prints the heat flow.
TEST(CheckModel, FindsQuantitiesInAnotherOrderThanTheModels)
{
    ams_test::TempDir dir("check_model");
    fs::create_symlink(AMS_BROKEN_PLUGIN_DIR "/FAULTY_RADIATION.so", dir.file("SWAPPED.so"));
    dir.write("SWAPPED.json", R"({"pins":[{"name":"p","nature":"thermal"},{"name":"m","nature":"thermal"}],
        "generics":[{"name":"mode","default":0},{"name":"eps","default":0.85},{"name":"area","default":0.05}],
        "quantities":[{"name":"flow","role":"through","plus":"p","minus":"m"},
                      {"name":"tm","role":"across","plus":"m"},{"name":"tp","role":"across","plus":"p"}]})");
    const ams::CheckReport report = check("SWAPPED", {}, dir.path());
    const std::string all = joined(report.findings);
    EXPECT_NE(all.find("across quantity tp is -17.64022 in real mode at " + kPoint1 +
                       ", but V(p) is 300 (are the interface file's quantities in the model's order?)\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("the flow of pin p is -17.64022 in real mode at " + kPoint1 +
                       ", but the through quantities it is a terminal of (flow) give 7.5"),
              std::string::npos)
        << all;
}

// A misspelt nature, in a run as in check-model: the file is refused with
// the name meant.
TEST(CheckModel, AnUnknownNatureIsAnErrorWithTheClosestName)
{
    ams_test::TempDir dir("check_model");
    fs::create_symlink(AMS_BROKEN_PLUGIN_DIR "/FAULTY_RADIATION.so", dir.file("MISSPELT.so"));
    const std::string json =
        dir.write("MISSPELT.json", R"({"pins":[{"name":"p","nature":"thermel"},{"name":"m","nature":"thermal"}],
        "generics":[{"name":"mode","default":0},{"name":"eps","default":0.85},{"name":"area","default":0.05}],
        "quantities":[]})");
    const std::string message =
        "bad model interface file " + json +
        ": pin 1 'p': unknown nature 'thermel' (did you mean 'thermal'? known: electrical, thermal)";
    EXPECT_EQ(joined(check("MISSPELT", {}, dir.path()).findings), message + "\n");
    Deck d;
    d.V("V1", "a", "0", 300).R("R1", "b", "0", 1);
    d.N("N1", "MISSPELT", {"a", "b"}, {});
    EXPECT_EQ(error_of(simulate(d.netlist(), op(), {}, {}, {dir.path()})), "deck.cir:3:1: N1: " + message);
}

TEST(CheckModelRun, PinsOfDifferentNaturesOnOneNodeAreAnError)
{
    ams_test::TempDir dir("check_model");
    fs::create_symlink(AMS_BROKEN_PLUGIN_DIR "/FAULTY_RADIATION.so", dir.file("ELECTRIC.so"));
    dir.write("ELECTRIC.json", R"({"pins":[{"name":"a","nature":"electrical"},{"name":"b"}],
        "generics":[{"name":"mode","default":0},{"name":"eps","default":0.85},{"name":"area","default":0.05}],
        "quantities":[{"name":"tp","role":"across","plus":"a"},{"name":"tm","role":"across","plus":"b"},
                      {"name":"flow","role":"through","plus":"a","minus":"b"}]})");
    Deck d;
    d.V("V1", "hot", "0", 300).R("R1", "cold", "0", 1).R("R2", "wire", "0", 1);
    d.N("N1", kFaulty, {"hot", "cold"}, {});
    d.N("N2", "ELECTRIC", {"wire", "cold"}, {});
    EXPECT_EQ(error_of(simulate(d.netlist(), op(), {}, {}, {dir.path(), AMS_BROKEN_PLUGIN_DIR})),
              "deck.cir:5:1: node cold joins pins of different natures: N1.m (thermal) and N2.b (electrical)");
    // An input is no pin: a thermal model may read the electrical pin's node.
    Deck reads;
    reads.V("V1", "wire", "0", 2).R("R1", "back", "0", 1).R("R2", "j", "0", 1);
    reads.N("N2", "ELECTRIC", {"wire", "back"}, {});
    reads.N("N3", "IDEAL-Q_TO_HEAT_FLOW", {"0", "j"}, {{"k", 0.5}}, {bind_v("q", "wire")});
    auto r = simulate(reads.netlist(), op(), {}, {}, {dir.path()});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(real_at(*r, 0, "V(j)"), 1.0);
}

// The heated plate of examples/compiled_model, with the faulty model.
Deck heated_plate(int mode)
{
    Deck d;
    d.I("Iheat", "0", "plate", 20).V("Vencl", "encl", "0", 300).R("Rmount", "plate", "encl", 40);
    d.N("N1", kFaulty, {"plate", "encl"}, {{"mode", mode}});
    return d;
}

TEST(CheckModelRun, AnUnsetFlowEndsTheRunNamingInstanceAndPin)
{
    EXPECT_EQ(error_of(simulate(heated_plate(1).netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR})),
              "deck.cir:4:1: N1 at operating point: the model did not set the flow of pin 2 (m) in its real-mode "
              "evaluation (Set_Ipin_Real was not called for it)");
}

// A wrong Jacobian makes Newton's iteration fail one way or another: each
// failure with a plug-in in the circuit says how to look at it.
TEST(CheckModelRun, ASolverFailureWithAPluginPointsAtCheckModel)
{
    const std::string hint =
        "; if a model's Jacobian or flows are wrong, `ams-host check-model FAULTY_RADIATION` shows it";
    ams::Options slow; // half the Jacobian converges, but slowly
    slow.itl1 = 5;
    const std::string half = error_of(simulate(heated_plate(7).netlist(), op(), slow, {}, {AMS_BROKEN_PLUGIN_DIR}));
    EXPECT_EQ(half, "deck.cir:100:1: operating point: no convergence after 5 iterations (worst at node plate)" + hint);
    const std::string flipped = error_of(simulate(heated_plate(6).netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR}));
    EXPECT_NE(flipped.find("(operating point)" + hint), std::string::npos) << flipped;
}

// FAULTY_PROBE mode 7 sends "Divide by 0 error" in every evaluation.
TEST(CheckModelRun, ModelErrorsAreWarningsUnlessFatal)
{
    Deck d;
    d.V("Vq", "in", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 7}}, {bind_v("q", "in")});
    auto warned = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(warned) << error_of(warned);
    EXPECT_FALSE(warned->warnings.empty());
    d.netlist().options.model_errors_fatal = true;
    EXPECT_EQ(error_of(simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR})),
              "deck.cir:3:1: N1 at operating point: the model reports: Divide by 0 error");
}

// Through the executable: exit status and summary line, the deck's option
// and the command-line switch.
TEST(CheckModelCli, ExitStatusAndSummary)
{
    const auto sound = ams_test::run_process({AMS_HOST_PATH, "check-model", "IDEAL-Q_TO_HEAT_FLOW", "K=0.8"});
    EXPECT_EQ(sound.exit_code, 0) << sound.err;
    EXPECT_EQ(sound.out, "check-model IDEAL-Q_TO_HEAT_FLOW: no findings (3 points, 2 Jacobian locations)\n");
    const auto faulty =
        ams_test::run_process({AMS_HOST_PATH, "check-model", kFaulty, "--models", AMS_BROKEN_PLUGIN_DIR, "mode=5"});
    EXPECT_EQ(faulty.exit_code, 1) << faulty.err;
    EXPECT_NE(faulty.out.find("\ncheck-model FAULTY_RADIATION: 1 finding (3 points, 4 Jacobian locations)\n"),
              std::string::npos)
        << faulty.out;
    const auto missing = ams_test::run_process({AMS_HOST_PATH, "check-model", "NO_SUCH_MODEL"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("unknown model 'NO_SUCH_MODEL'"), std::string::npos) << missing.err;
    const auto usage = ams_test::run_process({AMS_HOST_PATH, "check-model", kFaulty, "mode"});
    EXPECT_EQ(usage.exit_code, 2) << usage.err;
}

TEST(CheckModelCli, FatalModelErrorsEndTheRun)
{
    ams_test::TempDir dir("check_model");
    const std::string deck = "model errors\nVq in 0 1\nR1 t 0 1\nN1 t 0 FAULTY_PROBE mode=7 q=V(in)\n.op\n";
    const std::string warned = dir.write("warned.cir", deck);
    const std::string fatal = dir.write("fatal.cir", deck + ".options modelerrors=fatal\n");
    const std::string models = AMS_BROKEN_PLUGIN_DIR;
    const auto goes_on = ams_test::run_process({AMS_HOST_PATH, "-q", "--models", models, warned});
    EXPECT_EQ(goes_on.exit_code, 0) << goes_on.err;
    const auto by_option = ams_test::run_process({AMS_HOST_PATH, "-q", "--models", models, fatal});
    EXPECT_EQ(by_option.exit_code, 1);
    EXPECT_NE(by_option.err.find("N1 at operating point: the model reports: Divide by 0 error"), std::string::npos)
        << by_option.err;
    const auto by_switch =
        ams_test::run_process({AMS_HOST_PATH, "-q", "--fatal-model-errors", "--models", models, warned});
    EXPECT_EQ(by_switch.exit_code, 1);
    EXPECT_NE(by_switch.err.find("the model reports: Divide by 0 error"), std::string::npos) << by_switch.err;
}

} // namespace
} // namespace engine_test
