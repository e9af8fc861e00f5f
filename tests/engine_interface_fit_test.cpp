// The real plug-in against interface files that do not fit it: fewer pins,
// quantities or generics than the model uses, or a branch quantity declared
// as an input. The model must never reach past the host's records, and the
// error must name what it used.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_netlists.h"
#include "temp_dir.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";
const std::string kPins = R"("pins":[{"name":"p"},{"name":"m"}])";
const std::string kGeneric = R"("generics":[{"name":"k","default":2}])";
const std::string kInput = R"({"name":"q","role":"input"})";
const std::string kAcross = R"({"name":"across","role":"across","plus":"p","minus":"m"})";
const std::string kThrough = R"({"name":"through","role":"through","plus":"p","minus":"m"})";

struct Misfit {
    const char *what;
    std::string interface;
    std::vector<std::string> nodes;
    std::vector<ams::InputBinding> inputs;
    const char *message;
};

void PrintTo(const Misfit &m, std::ostream *os) { *os << m.what; }

class InterfaceMisfit : public ::testing::TestWithParam<Misfit> {};

TEST_P(InterfaceMisfit, IsNamedNeverACrash)
{
    const Misfit &m = GetParam();
    ams_test::TempDir dir("interface_fit");
    fs::create_symlink(AMS_PLUGIN_PATH, dir.file(kModel + ".so"));
    const std::string json = dir.write(kModel + ".json", "{" + m.interface + "}");
    Deck d;
    d.V("Vq", "in", "0", 3).R("R1", "t", "0", 1);
    d.N("N1", kModel, m.nodes, {}, m.inputs);
    auto r = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    EXPECT_EQ(error_of(r), "deck.cir:3:1: N1: " + std::string(m.message) + " (" + json + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Engine, InterfaceMisfit,
    ::testing::Values(
        Misfit{"no quantities",
               R"("pins":[{"name":"p"}],"quantities":[])",
               {"t"},
               {},
               "the model uses quantity 1, its interface file declares 0"},
        Misfit{"one pin",
               R"("pins":[{"name":"p"}],)" + kGeneric + R"(,"quantities":[)" + kInput +
                   R"(,{"name":"a","role":"across","plus":"p"},{"name":"f","role":"through","plus":"p"}])",
               {"t"},
               {bind_v("q", "in")},
               "fdr_reserve_mat_loc(2): row 'P' 2: the model uses pin 2, its interface file declares 1"},
        Misfit{"no generic",
               kPins + R"(,"quantities":[)" + kInput + "," + kAcross + "," + kThrough + "]",
               {"t", "0"},
               {bind_v("q", "in")},
               "the model uses generic 1, its interface file declares 0"},
        Misfit{"two quantities",
               kPins + "," + kGeneric + R"(,"quantities":[)" + kInput + "," + kAcross + "]",
               {"t", "0"},
               {bind_v("q", "in")},
               "sim_update_qexplt: the model uses quantity 3, its interface file declares 2"},
        Misfit{"branch declared an input",
               kPins + "," + kGeneric + R"(,"quantities":[)" + kInput + R"(,{"name":"x","role":"input"},)" + kThrough +
                   "]",
               {"t", "0"},
               {bind_v("q", "in"), bind_v("x", "in")},
               "the model uses quantity 2 as a branch quantity, its interface file declares it an input"}),
    [](const auto &info) { return test_name(info.param.what); });

// A generic more than the model reads is harmless; a pin more is not,
// since nothing would hand over its flow.
TEST(EngineInterfaceFit, AFileDeclaringMoreGenericsStillWorks)
{
    ams_test::TempDir dir("interface_fit");
    fs::create_symlink(AMS_PLUGIN_PATH, dir.file(kModel + ".so"));
    dir.write(kModel + ".json", R"({"pins":[{"name":"p"},{"name":"m"}],)"
                                R"("generics":[{"name":"k"},{"name":"unused","default":7}],"quantities":[)" +
                                    kInput + "," + kAcross + "," + kThrough + "]}");
    Deck d;
    d.V("Vq", "in", "0", 3).R("R1", "t", "0", 1);
    d.N("N1", kModel, {"t", "0"}, {{"k", 2}}, {bind_v("q", "in")});
    auto r = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(real_at(*r, 0, "V(t)"), -6.0);
}

TEST(EngineInterfaceFit, APinTheModelNeverSetsIsAnError)
{
    ams_test::TempDir dir("interface_fit");
    fs::create_symlink(AMS_PLUGIN_PATH, dir.file(kModel + ".so"));
    dir.write(kModel + ".json", R"({"pins":[{"name":"p"},{"name":"m"},{"name":"spare"}],)"
                                R"("generics":[{"name":"k"}],"quantities":[)" +
                                    kInput + "," + kAcross + "," + kThrough + "]}");
    Deck d;
    d.V("Vq", "in", "0", 3).R("R1", "t", "0", 1).R("R2", "s", "0", 1);
    d.N("N1", kModel, {"t", "0", "s"}, {{"k", 2}}, {bind_v("q", "in")});
    auto r = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    EXPECT_EQ(error_of(r), "deck.cir:4:1: N1 at operating point: the model did not set the flow of pin 3 (spare) "
                           "in its real-mode evaluation (Set_Ipin_Real was not called for it)");
}

// A model that only compares a generic it is not given (FAULTY_PROBE mode
// 20 tests a third generic) loses the guard's mark on the way: that it reads
// something undeclared shows in what it computes when the guards change.
TEST(EngineInterfaceFit, AReadThatLosesTheMarkIsStillCaught)
{
    Deck d;
    d.V("Vq", "in", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 20}}, {bind_v("q", "in")});
    auto r = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    EXPECT_EQ(error_of(r), "deck.cir:3:1: N1: the model reads items its interface file " AMS_BROKEN_PLUGIN_DIR
                           "/FAULTY_PROBE.json does not declare (it declares 2 pins, 2 quantities and 2 generics)");
}

} // namespace
} // namespace engine_test
