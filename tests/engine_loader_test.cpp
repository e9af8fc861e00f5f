// Finding, loading and checking plug-ins, and reading their interface files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine_netlists.h"
#include "plugins/model_interface.h"
#include "plugins/plugin_loader.h"
#include "temp_dir.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// Each test's plug-in folders.
class TempDir : public ams_test::TempDir {
public:
    TempDir() : ams_test::TempDir("engine_test") {}
};

const std::string kPluginDir = fs::path(AMS_PLUGIN_PATH).parent_path().string();

TEST(EngineLoader, FindsTheNameAsWrittenThenUpperCased)
{
    TempDir first;
    fs::create_symlink(AMS_PLUGIN_PATH, first.file("IDEAL-Q_TO_HEAT_FLOW.so"));
    auto found = ams::find_plugin("ideal-q_to_heat_flow", {first.path(), kPluginDir});
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(*found, first.file("IDEAL-Q_TO_HEAT_FLOW.so")); // the first folder wins

    auto missing = ams::find_plugin("no_such_model", {first.path(), kPluginDir});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("unknown model 'no_such_model'"), std::string::npos);
    EXPECT_NE(missing.error().message.find(first.path() + ":" + kPluginDir), std::string::npos)
        << missing.error().message;
}

TEST(EngineLoader, SearchPathOrder)
{
    ams::Netlist nl;
    nl.path = "/some/where/deck.cir";
    setenv("AMS_MODEL_PATH", "/env/a::/env/b", 1);
    const auto path = ams::model_search_path(nl, {"/cli/1", "/cli/2"});
    unsetenv("AMS_MODEL_PATH");
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + 5),
              (std::vector<std::string>{"/cli/1", "/cli/2", "/env/a", "/env/b", "/some/where"}));
    // The folder installed beside the executable comes before the build tree's.
    EXPECT_EQ(path[5], ams::executable_dir() + "/../lib/ams-models");
    EXPECT_EQ(path[6], AMS_BUILTIN_MODEL_DIR);
}

struct BrokenCase {
    const char *model;
    const char *message;
};

void PrintTo(const BrokenCase &c, std::ostream *os) { *os << c.model; }

class BrokenPlugin : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPlugin, IsRejectedWithItsReason)
{
    auto so = ams::find_plugin(GetParam().model, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(so) << so.error().message;
    auto loaded = ams::load_plugin(*so);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().message.find(GetParam().message), std::string::npos) << loaded.error().message;

    // The same through build_circuit, located at the instance.
    Deck d;
    d.V("V1", "a", "0", 1).N("N1", GetParam().model, {"a", "0"}, {});
    auto r = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    EXPECT_NE(error_of(r).find("deck.cir:2:1: N1: "), std::string::npos) << error_of(r);
    EXPECT_NE(error_of(r).find(GetParam().message), std::string::npos) << error_of(r);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BrokenPlugin,
    ::testing::Values(BrokenCase{"UNRESOLVED_SYMBOL", "undefined symbol: ams_service_nobody_provides"},
                      BrokenCase{"NO_DESCRIPTOR", "has no elab_funcs descriptor"},
                      // Its entries abort: the shape is refused before any runs.
                      BrokenCase{"WRONG_SHAPE", "malformed elab_funcs descriptor: AC iteration function is null"}),
    [](const auto &info) { return std::string(info.param.model); });

void noop_elab(ams_instance *) {}
void noop_phase(ams_instance *, int32_t) {}
void noop_iter(ams_instance *, int32_t) {}

TEST(EngineLoader, DescriptorShapes)
{
    int dummy = 0;
    const ams_elab_table good_elab = {{noop_elab, noop_elab, noop_elab, nullptr, nullptr}};
    const ams_iter_table good_iter = {{noop_iter, noop_iter, nullptr}};
    const ams_descriptor good = {noop_phase, nullptr, nullptr, nullptr, &good_elab, &good_iter};
    EXPECT_EQ(ams::descriptor_shape_problem(good), "");

    const ams_elab_table elab_missing = {{noop_elab, nullptr, noop_elab, nullptr, nullptr}};
    const ams_elab_table elab_extra = {{noop_elab, noop_elab, noop_elab, noop_elab, nullptr}};
    const ams_iter_table iter_extra = {{noop_iter, noop_iter, noop_iter}};
    const ams_iter_table iter_no_real = {{nullptr, noop_iter, nullptr}};
    struct {
        ams_descriptor d;
        const char *problem;
    } cases[] = {
        {{nullptr, nullptr, nullptr, nullptr, &good_elab, &good_iter}, "slot 0"},
        {{noop_phase, &dummy, nullptr, nullptr, &good_elab, &good_iter}, "slots 1 to 3"},
        {{noop_phase, nullptr, nullptr, &dummy, &good_elab, &good_iter}, "slots 1 to 3"},
        {{noop_phase, nullptr, nullptr, nullptr, nullptr, &good_iter}, "slot 4"},
        {{noop_phase, nullptr, nullptr, nullptr, &good_elab, nullptr}, "slot 5"},
        {{noop_phase, nullptr, nullptr, nullptr, &elab_missing, &good_iter}, "elaboration function 2"},
        {{noop_phase, nullptr, nullptr, nullptr, &elab_extra, &good_iter}, "two null slots"},
        {{noop_phase, nullptr, nullptr, nullptr, &good_elab, &iter_extra}, "end with a null slot"},
        {{noop_phase, nullptr, nullptr, nullptr, &good_elab, &iter_no_real}, "real-mode iteration"},
    };
    for (const auto &c : cases)
        EXPECT_NE(ams::descriptor_shape_problem(c.d).find(c.problem), std::string::npos) << c.problem;
}

TEST(EngineInterface, ReadsTheProjectsOwnFile)
{
    auto mi = ams::read_model_interface(fs::path(AMS_PLUGIN_PATH).replace_extension(".json").string());
    ASSERT_TRUE(mi) << mi.error().message;
    ASSERT_EQ(mi->pins.size(), 2u);
    EXPECT_EQ(mi->pins[0].name, "p");
    EXPECT_EQ(mi->pins[1].nature, "thermal");
    ASSERT_EQ(mi->generics.size(), 1u);
    EXPECT_EQ(mi->generics[0].name, "k");
    EXPECT_FALSE(mi->generics[0].default_value);
    ASSERT_EQ(mi->quantities.size(), 3u);
    EXPECT_EQ(mi->inputs(), std::vector<int>{0});
    EXPECT_EQ(mi->quantities[2].role, ams::InterfaceQuantity::Role::Through);
    EXPECT_EQ(mi->quantities[2].plus_pin, 0);
    EXPECT_EQ(mi->quantities[2].minus_pin, 1);
}

TEST(EngineInterface, MinusMayBeLeftOutAndDefaultsAreRead)
{
    auto mi = ams::parse_model_interface(
        R"({"pins":[{"name":"P"}],"generics":[{"name":"K","default":2.5}],)"
        R"("quantities":[{"name":"x","role":"across","plus":"p"}]})",
        "x.json");
    ASSERT_TRUE(mi) << mi.error().message;
    EXPECT_EQ(mi->quantities[0].minus_pin, -1);
    EXPECT_EQ(*mi->generics[0].default_value, 2.5);
    EXPECT_EQ(mi->find_pin("p"), 0); // names are case-insensitive
}

TEST(EngineInterface, BadFilesNameTheFileAndTheProblem)
{
    const std::string pins = R"("pins":[{"name":"p"},{"name":"m"}])";
    struct {
        std::string text;
        const char *problem;
    } cases[] = {
        {"{ not json", "not valid JSON"},
        {"[]", "top level must be an object"},
        {R"({"quantities":[]})", "missing \"pins\""},
        {R"({"pins":{}, "quantities":[]})", "\"pins\" must be an array"},
        {R"({"pins":[], "quantities":[]})", "\"pins\" is empty"},
        {R"({"pins":[{"nature":"thermal"}], "quantities":[]})", "pin 1 needs a non-empty string \"name\""},
        {"{" + pins + R"(})", "missing \"quantities\""},
        {"{" + pins + R"(,"generics":[{"name":"k","default":"x"}],"quantities":[]})", "\"default\" must be a finite number"},
        {"{" + pins + R"(,"generics":[{"name":"p"}],"quantities":[]})", "name 'p' used twice"},
        {"{" + pins + R"(,"quantities":[{"name":"q"}]})", "needs a \"role\""},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"sideways"}]})", "unknown role 'sideways'"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"through"}]})", "needs a \"plus\" pin"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"across","plus":"x"}]})", "unknown pin 'x'"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"across","plus":"p","minus":"p"}]})", "same pin"},
    };
    for (const auto &c : cases) {
        auto mi = ams::parse_model_interface(c.text, "/m/BAD.json");
        ASSERT_FALSE(mi) << c.text;
        EXPECT_NE(mi.error().message.find("bad model interface file /m/BAD.json: "), std::string::npos)
            << mi.error().message;
        EXPECT_NE(mi.error().message.find(c.problem), std::string::npos) << mi.error().message;
    }
}

TEST(EngineInterface, BadOrMissingFileStopsTheCircuit)
{
    TempDir dir;
    fs::create_symlink(AMS_PLUGIN_PATH, dir.file("IDEAL-Q_TO_HEAT_FLOW.so"));
    Deck d;
    d.V("V1", "a", "0", 1).N("N1", "IDEAL-Q_TO_HEAT_FLOW", {"a", "0"}, {{"k", 1}}, {bind_v("q", "a")});
    auto missing = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    EXPECT_NE(error_of(missing).find("cannot read model interface file " + dir.file("IDEAL-Q_TO_HEAT_FLOW.json")),
              std::string::npos)
        << error_of(missing);

    dir.write("IDEAL-Q_TO_HEAT_FLOW.json", R"({"pins":[{"name":"p"}],"quantities":[{"name":"q"}]})");
    auto bad = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    EXPECT_NE(error_of(bad).find("deck.cir:2:1: N1: bad model interface file " + dir.file("IDEAL-Q_TO_HEAT_FLOW.json")),
              std::string::npos)
        << error_of(bad);
}

TEST(EngineLoader, UnknownModelNamesThePathSearched)
{
    Deck d;
    d.V("V1", "a", "0", 1).N("N1", "NOT_A_MODEL", {"a", "0"}, {});
    auto r = simulate(d.netlist(), op(), {}, {}, {"/nowhere/models"});
    EXPECT_NE(error_of(r).find("deck.cir:2:1: N1: unknown model 'NOT_A_MODEL': no NOT_A_MODEL.so in /nowhere/models:"),
              std::string::npos)
        << error_of(r);
}

} // namespace
} // namespace engine_test
