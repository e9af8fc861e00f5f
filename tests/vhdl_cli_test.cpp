// ams-vhdl end to end: what it writes, how it reports errors, and the
// compiled converter as a drop-in replacement for the bundled one: every
// bundled example writes the same bytes with either.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.h"
#include "temp_dir.h"

namespace {

using ams_test::ProcessResult;
using ams_test::read_file;
using ams_test::run_process;
namespace fs = std::filesystem;

// The build has to define these five macros, or the file does not compile. They are held as
// std::string so that the tests can append file names with +.
const std::string kCompiler = AMS_VHDL_PATH;
const std::string kHost = AMS_HOST_PATH;
const std::string kExamples = AMS_EXAMPLES_DIR;
const std::string kBundledModels = AMS_MODELS_DIR;
const std::string kCompiledModels = AMS_VHDL_MODELS_DIR;

// GoogleTest constructs a new fixture for each test, so each one starts in its own temporary
// folder and sees no output of another.
class VhdlCli : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on without a
    // folder to work in.
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
    // The list is taken by value so that the program's path can go in front without changing the
    // caller's copy. The process runs in the temporary folder, which is why a test can pass a
    // relative name such as out and then find it with tmp_.file.
    ProcessResult compiler(std::vector<std::string> args)
    {
        args.insert(args.begin(), kCompiler);
        return run_process(args, tmp_.path());
    }
    std::vector<std::string> files_in(const std::string &dir)
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // directory_iterator gives the entries in no specified order; without the sort, comparing
        // with a literal list would depend on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }
    ams_test::TempDir tmp_{"vhdl_cli"};
};

TEST_F(VhdlCli, BuildsEachArchitectureIntoItsPluginAndInterfaceFile)
{
    const std::string src =
        tmp_.write("two.vhd", "library ieee; use ieee.thermal_systems.all;\n"
                              "entity r is generic (g : real := 2.0); port (terminal p, m : thermal); end;\n"
                              "architecture lin of r is quantity t across h through p to m;\n"
                              "begin h == g * t; end;\n"
                              "architecture sq of r is quantity t across h through p to m;\n"
                              "begin h == g * t * abs(t); end;\n");
    fs::create_directory(tmp_.file("out"));
    fs::create_directory(tmp_.file("cpp"));
    const ProcessResult r = compiler({"-o", "out", "--emit-cpp", "cpp", src});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Exit code 0 is not enough; a mere warning on stderr fails the test as well.
    EXPECT_EQ(r.err, "");
    // Each architecture gives a pair of files named architecture first, then entity, in upper
    // case: lin of r becomes LIN-R.
    EXPECT_EQ(files_in(tmp_.file("out")), (std::vector<std::string>{"LIN-R.json", "LIN-R.so", "SQ-R.json", "SQ-R.so"}));
    EXPECT_EQ(files_in(tmp_.file("cpp")), (std::vector<std::string>{"LIN-R.cpp", "SQ-R.cpp"}));
    const std::string cpp = read_file(tmp_.file("cpp/SQ-R.cpp"));
    EXPECT_NE(cpp.find("// two.vhd:6: begin h == g * t * abs(t); end;"), std::string::npos) << cpp;
    // The default 2.0 must appear as 2, since the text is compared and not the number.
    EXPECT_NE(read_file(tmp_.file("out/LIN-R.json")).find("{ \"name\": \"g\", \"default\": 2 }"), std::string::npos);
}

TEST_F(VhdlCli, ErrorsAreLocatedAndExitWithOne)
{
    const std::string src = tmp_.write("bad.vhd", "library ieee; use ieee.thermal_systems.all;\n"
                                                  "entity r is port (terminal p, m : thermal); end;\n"
                                                  "architecture a of r is quantity t across h through p to m;\n"
                                                  "begin h == k * t; end;\n");
    // A full build and a --check must report the same single error, headed by the path as it was
    // passed.
    for (const std::vector<std::string> &args : {std::vector<std::string>{src}, {"--check", src}}) {
        const ProcessResult r = compiler(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, src + ":4:12: error: unknown name 'k'\n");
    }
    // Looked at after both runs, so neither may leave an output file beside the source.
    EXPECT_EQ(files_in(tmp_.path()), std::vector<std::string>{"bad.vhd"});
}

TEST_F(VhdlCli, CheckBuildsNothing)
{
    const ProcessResult r = compiler({"--check", kExamples + "/vhdl/q_to_heat_flow.vhd"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(files_in(tmp_.path()), std::vector<std::string>{});
}

TEST_F(VhdlCli, UsageErrorsExitWithTwo)
{
    // Bad arguments must win over bad files: x.vhd is not there either, yet 2 is expected. Only a
    // well-formed call that names a missing file ends with 1, and its message carries no line or
    // column.
    EXPECT_EQ(compiler({}).exit_code, 2);
    EXPECT_EQ(compiler({"--frobnicate", "x.vhd"}).exit_code, 2);
    EXPECT_EQ(compiler({"--derivatives", "numeric", "x.vhd"}).exit_code, 2);
    const ProcessResult missing = compiler({"nothing.vhd"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "nothing.vhd: error: cannot read the file\n");
}

// .hdl names a model by its source: compiled once into the cache, kept by
// the source's content; an error is reported at its place in the source.
TEST_F(VhdlCli, HostCompilesHdlSourcesIntoItsCacheOnce)
{
    // A copy, because the test appends to the source further down and must leave the example as it
    // is.
    fs::copy_file(kExamples + "/vhdl/heated_resistor.vhd", tmp_.file("heater.vhd"));
    const std::string deck = tmp_.write("heater.cir", "Heater\n"
                                                      ".hdl \"heater.vhd\"\n"
                                                      "V1 a 0 DC 10\n"
                                                      "N1 a 0 j ELECTROTHERMAL-HEATED_RESISTOR\n"
                                                      "Rth j 0 5\n"
                                                      ".print V(j)\n"
                                                      ".op\n.end\n");
    // The host inherits this variable from the test process. It points to a folder inside the
    // temporary one, so run 0 cannot find an entry left by an earlier test run.
    setenv("AMS_VHDL_CACHE", tmp_.file("cache").c_str(), 1);
    std::string first_out;
    fs::file_time_type built;
    // Run 0 records the output and the plugin's write time; run 1 must repeat the first and leave
    // the second unchanged, which shows that it loaded the cached plugin.
    for (int run = 0; run < 2; ++run) {
        const ProcessResult r = run_process({kHost, deck}, tmp_.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> entries = files_in(tmp_.file("cache"));
        ASSERT_EQ(entries.size(), 1u);
        const std::string so = tmp_.file("cache/" + entries[0] + "/ELECTROTHERMAL-HEATED_RESISTOR.so");
        ASSERT_TRUE(fs::exists(so));
        if (run == 0) {
            first_out = r.out;
            built = fs::last_write_time(so);
        } else {
            EXPECT_EQ(r.out, first_out);
            EXPECT_EQ(fs::last_write_time(so), built) << "the second run compiled again";
        }
    }
    EXPECT_NE(first_out.find("V(j)"), std::string::npos) << first_out; // the compiled model ran

    // An edited source is another entry; a broken one stops the run at its place.
    std::ofstream(tmp_.file("heater.vhd"), std::ios::app)
        << "architecture broken of heated_resistor is\nbegin\n  r == ;\nend;\n";
    const ProcessResult bad = run_process({kHost, deck}, tmp_.path());
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find(tmp_.file("heater.vhd") + ":26:8: error: expected an expression, found ';'"),
              std::string::npos)
        << bad.err;
    unsetenv("AMS_VHDL_CACHE");
}

// Every file an example writes, with the bundled converter and with the
// compiled one: the same bytes.
TEST_F(VhdlCli, BundledExamplesWriteTheSameFilesWithTheCompiledConverter)
{
    // --models searches its folder first: the compiled one must be there.
    ASSERT_TRUE(fs::exists(kCompiledModels + "/IDEAL-Q_TO_HEAT_FLOW.so"));
    // Both runs' raw files carry the same date, not the second they ran in.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    for (const char *example : {"thermal_network", "multi_instance", "package_subcircuit", "tolerance_study"}) {
        SCOPED_TRACE(example);
        std::vector<std::string> written[2];
        // Pass 0 uses the bundled models and pass 1 the compiled ones. Each has its own folder, so
        // both can be given the same output names.
        for (int k = 0; k < 2; ++k) {
            const std::string dir = tmp_.file(std::string(example) + (k ? ".compiled" : ".bundled"));
            fs::create_directory(dir);
            const ProcessResult r = run_process({kHost, "--models", k ? kCompiledModels : kBundledModels, "-o",
                                                 "out.csv", "-r", "out.raw", kExamples + "/" + example + ".cir"},
                                                dir);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            written[k] = files_in(dir);
        }
        EXPECT_EQ(written[0], written[1]);
        // Guards against a comparison of nothing: two empty listings would be equal too.
        EXPECT_GE(written[0].size(), 2u);
        for (const std::string &name : written[0]) {
            const std::string a = read_file(tmp_.file(std::string(example) + ".bundled/" + name));
            const std::string b = read_file(tmp_.file(std::string(example) + ".compiled/" + name));
            EXPECT_FALSE(a.empty()) << name;
            // A plain comparison inside EXPECT_TRUE keeps a failure to one line; EXPECT_EQ would
            // print both files, one of which may be a raw file.
            EXPECT_TRUE(a == b) << name << " differs";
        }
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
