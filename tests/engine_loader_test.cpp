// Finding, loading and checking plug-ins, and reading their interface files.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine_netlists.h"
#include "plugins/model_interface.h"
#include "plugins/plugin_loader.h"
#include "plugins/trial_load.h"
#include "temp_dir.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// Each test's plug-in folders.
class TempDir : public ams_test::TempDir {
public:
    // Supplies the name argument, so that the tests below can declare a folder without one.
    TempDir() : ams_test::TempDir("engine_test") {}
};

// The folder of the project's own plug-in, searched after a temporary one to show which of two
// folders is taken.
const std::string kPluginDir = fs::path(AMS_PLUGIN_PATH).parent_path().string();

// The name is asked for in lower case while the link exists in upper case, so the match in the
// first folder can come only from the second spelling.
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
    // The message lists the searched folders in order, joined by colons.
    EXPECT_NE(missing.error().message.find(first.path() + ":" + kPluginDir), std::string::npos)
        << missing.error().message;
}

// The order is: folders from the command line, then AMS_MODEL_PATH, then the deck's own folder,
// then the two places where built-in models live.
TEST(EngineLoader, SearchPathOrder)
{
    ams::Netlist nl;
    nl.path = "/some/where/deck.cir";
    // The empty entry between the two colons must vanish: it yields /env/a and /env/b and nothing
    // between them.
    setenv("AMS_MODEL_PATH", "/env/a::/env/b", 1);
    const auto path = ams::model_search_path(nl, {"/cli/1", "/cli/2"});
    // Unset before the first assertion, so a failing one cannot leave the variable behind for
    // later tests in this process.
    unsetenv("AMS_MODEL_PATH");
    // 2 + 2 + 1 + 2 folders. An ASSERT, because the iterator range and the indexes below rely on
    // the size.
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + 5),
              (std::vector<std::string>{"/cli/1", "/cli/2", "/env/a", "/env/b", "/some/where"}));
    // The folder installed beside the executable comes before the build tree's.
    EXPECT_EQ(path[5], ams::executable_dir() + "/../lib/ams-models");
    EXPECT_EQ(path[6], AMS_BUILTIN_MODEL_DIR);
}

// A model in the broken plug-in folder and a part of the reason for refusing it. Both
// parameterised tests below run over the same rows.
struct BrokenCase {
    const char *model;
    const char *message;
};

void PrintTo(const BrokenCase &c, std::ostream *os) { *os << c.model; }

class BrokenPlugin : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPlugin, IsRejectedWithItsReason)
{
    // Finding the file must succeed: these plug-ins exist, and the refusal has to come from
    // loading them.
    auto so = ams::find_plugin(GetParam().model, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(so) << so.error().message;
    auto loaded = ams::load_plugin(*so);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().message.find(GetParam().message), std::string::npos) << loaded.error().message;

    // The same through build_circuit, located at the instance.
    Deck d;
    // The instance is given no generics or inputs; the plug-in is refused before those could be
    // reported as missing.
    d.V("V1", "a", "0", 1).N("N1", GetParam().model, {"a", "0"}, {});
    auto r = simulate(d.netlist(), op(), {}, {}, {AMS_BROKEN_PLUGIN_DIR});
    // The location and the reason are looked for separately, since the text between them may
    // differ.
    EXPECT_NE(error_of(r).find("deck.cir:2:1: N1: "), std::string::npos) << error_of(r);
    EXPECT_NE(error_of(r).find(GetParam().message), std::string::npos) << error_of(r);
}

// The same through the helper process that makes the trials of a host
// started small; one that is gone leaves the trials to the host again.
TEST_P(BrokenPlugin, IsRejectedWithItsReasonByTheTrialHelper)
{
    ASSERT_TRUE(ams::start_trial_loader());
    const int helper = ams::trial_loader_process();
    // Must stop the test on failure: kill() with 0 or -1 would signal a whole process group, or
    // every process it may reach.
    ASSERT_GT(helper, 0);
    auto so = ams::find_plugin(GetParam().model, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(so) << so.error().message;
    // The order matters: the first round needs a live helper, the second kills it and nothing
    // restarts it before the load.
    for (bool helper_gone : {false, true}) {
        SCOPED_TRACE(helper_gone ? "helper gone" : "helper");
        if (helper_gone) {
            ASSERT_EQ(0, kill(helper, SIGKILL));
            // Reaps the helper, so it is certainly gone before the load begins. It also relies on
            // the helper being a direct child of this process.
            ASSERT_EQ(helper, waitpid(helper, nullptr, 0));
        }
        auto loaded = ams::load_plugin(*so);
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.error().message.find(GetParam().message), std::string::npos) << loaded.error().message;
        // While alive, the helper keeps its process number, so even a plug-in that crashes on
        // loading has not taken it down. Once it is gone, the number reads -1 and the load above
        // must still have given the same reason.
        EXPECT_EQ(ams::trial_loader_process(), helper_gone ? -1 : helper);
    }
    // A good plug-in loads through a new helper.
    ASSERT_TRUE(ams::start_trial_loader());
    // Shows that the refusals above come from the broken plug-ins and not from a helper that
    // refuses everything.
    EXPECT_TRUE(ams::load_plugin(AMS_PLUGIN_PATH)) << "the project's own plug-in";
    EXPECT_GT(ams::trial_loader_process(), 0);
}

// The model names consist of letters and underscores, so they serve as test names as they are;
// GoogleTest accepts no other punctuation there.
INSTANTIATE_TEST_SUITE_P(
    Engine, BrokenPlugin,
    ::testing::Values(BrokenCase{"UNRESOLVED_SYMBOL", "undefined symbol: ams_service_nobody_provides"},
                      BrokenCase{"NO_DESCRIPTOR", "has no elab_funcs descriptor"},
                      // Its entries abort: the shape is refused before any runs.
                      BrokenCase{"WRONG_SHAPE", "malformed elab_funcs descriptor: AC iteration function is null"},
                      // Both would end the host if it loaded or read them itself.
                      BrokenCase{"CRASHES_ON_LOAD", "CRASHES_ON_LOAD.so: loading it crashed ("},
                      BrokenCase{"CRASHES_ON_UNLOAD", "CRASHES_ON_UNLOAD.so: loading it crashed ("},
                      BrokenCase{"OUTSIDE_TABLE", "malformed elab_funcs descriptor: slot 5 (iteration table) "
                                                  "points outside the library"}),
    [](const auto &info) { return std::string(info.param.model); });

void noop_elab(ams_instance *) {}
void noop_phase(ams_instance *, int32_t) {}
void noop_iter(ams_instance *, int32_t) {}

TEST(EngineLoader, DescriptorShapes)
{
    // Any non-null pointer will do for slots 1 to 3, which have to be null.
    int dummy = 0;
    // Three functions followed by two nulls is the accepted shape; the iteration table holds the
    // real-mode function, the AC function and a null.
    const ams_elab_table good_elab = {{noop_elab, noop_elab, noop_elab, nullptr, nullptr}};
    const ams_iter_table good_iter = {{noop_iter, noop_iter, nullptr}};
    const ams_descriptor good = {noop_phase, nullptr, nullptr, nullptr, &good_elab, &good_iter};
    // An empty string means that no problem was found. This baseline gives the cases below their
    // meaning, as each differs from it in one slot.
    EXPECT_EQ(ams::descriptor_shape_problem(good), "");

    // Messages count the functions from one, so the null at index 1 is reported as elaboration
    // function 2.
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

// Overwrites bytes in place, at any alignment. The caller must keep offset + sizeof(T) within the
// string and name T explicitly: with a plain int constant such as EM_386, T would be deduced as
// int and four bytes written over a two-byte header field.
template <class T>
void poke(std::string &bytes, size_t offset, T value)
{
    std::memcpy(&bytes[offset], &value, sizeof value);
}

// Damaged or foreign copies of the real plug-in: each is refused with its
// reason before the system loader sees it.
TEST(EngineLoader, FilesTheSystemLoaderMustNotSeeAreRefused)
{
    const std::string good = ams_test::read_file(AMS_PLUGIN_PATH);
    // The header is copied out of the string next, which needs at least that many bytes.
    ASSERT_GT(good.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr eh;
    std::memcpy(&eh, good.data(), sizeof eh);
    size_t segments_end = 0; // where the last loadable byte ends
    // Walks the program header table for the highest file offset that a loadable segment reaches.
    // It counts p_filesz, not p_memsz, because zero-filled memory takes no room in the file.
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, good.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type == PT_LOAD)
            segments_end = std::max<size_t>(segments_end, ph.p_offset + ph.p_filesz);
    }
    // With 0 here, segments_end - 1 would wrap to the largest size_t and the "segment cut" case
    // would be the whole file.
    ASSERT_GT(segments_end, 0u);

    // Applies one change to a fresh copy, so the cases do not add up and each reason belongs to a
    // single fault.
    auto with = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    // The cuts stop at successive stages: 40 bytes end inside the 64-byte ELF header; the header
    // plus 10 bytes end inside the first program header; segments_end - 1 lacks a single loadable
    // byte.
    struct {
        const char *what;
        std::string bytes;
        const char *problem;
    } cases[] = {
        {"empty", "", "not an ELF shared library (no ELF header)"},
        {"text", "#!/bin/sh\necho not a library\n", "not an ELF shared library (no ELF header)"},
        {"32-bit", with([](std::string &b) { b[EI_CLASS] = ELFCLASS32; }), "a 32-bit library; this ams-host is 64-bit"},
        {"big-endian", with([](std::string &b) { b[EI_DATA] = ELFDATA2MSB; }), "a big-endian library"},
        {"machine", with([](std::string &b) { poke<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_machine), EM_386); }),
         "built for i386; this ams-host runs on x86-64"},
        {"executable", with([](std::string &b) { poke<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }),
         "an executable, not a shared library"},
        {"header cut", good.substr(0, 40), "the file (40 bytes) ends inside its ELF header"},
        {"program headers cut", good.substr(0, sizeof(Elf64_Ehdr) + 10), "the program headers end past the end"},
        {"header entry size", with([](std::string &b) { poke<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_phentsize), 12); }),
         "program header size 12"},
        {"segment cut", good.substr(0, segments_end - 1), "ends past the end of the file"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The position in the array gives each case a file of its own.
        const std::string path = dir.file(std::string("COPY_") + std::to_string(&c - cases) + ".so");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before load_plugin opens the file.
        std::ofstream(path, std::ios::binary) << c.bytes;
        auto loaded = ams::load_plugin(path);
        ASSERT_FALSE(loaded);
        // rfind with position 0 tests for a prefix: the error must begin with this text and the
        // path.
        EXPECT_EQ(loaded.error().message.rfind("cannot load model plug-in " + path + ": ", 0), 0u)
            << loaded.error().message;
        EXPECT_NE(loaded.error().message.find(c.problem), std::string::npos) << loaded.error().message;
    }

    // A writable segment moved a terabyte away: the trial child, under its
    // memory limit, cannot map the span and dlopen refuses it there; the host
    // has no such limit and would map it, then fault reading the dynamic
    // section, which no segment holds any more. Refused without a second try.
    {
        std::string far = good;
        // Goes from the last header to the first and changes the first writable loadable segment
        // it meets, then stops.
        for (int i = eh.e_phnum - 1; i >= 0; --i) {
            const size_t at = eh.e_phoff + i * sizeof(Elf64_Phdr);
            Elf64_Phdr ph;
            std::memcpy(&ph, far.data() + at, sizeof ph);
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W)) {
                // 0xf8 << 32 is 248 * 4 GiB = 992 GiB. Adding a multiple of 4 GiB leaves the low
                // address bits as they were, so the segment keeps its alignment with its file
                // offset and distance is the one thing wrong.
                poke<Elf64_Addr>(far, at + offsetof(Elf64_Phdr, p_vaddr), ph.p_vaddr + (Elf64_Addr(0xf8) << 32));
                break;
            }
        }
        // If no such segment were found, the copy would equal the good plug-in and the refusal
        // below would test nothing.
        ASSERT_NE(far, good);
        const std::string path = dir.file("FAR_SEGMENT.so");
        std::ofstream(path, std::ios::binary) << far;
        auto loaded = ams::load_plugin(path);
        ASSERT_FALSE(loaded);
        // Here the colon follows "plug-in" directly, unlike the refusals above, which put the path
        // there; this tells the two kinds apart.
        EXPECT_EQ(loaded.error().message.rfind("cannot load model plug-in: ", 0), 0u) << loaded.error().message;
        EXPECT_NE(loaded.error().message.find(path), std::string::npos) << loaded.error().message;
    }

    // Cut anywhere: refused, or still whole where only what is never
    // loaded (section headers, symbol tables) is missing.
    for (size_t n = 0; n < good.size(); n += 97) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        // A new name for each length, so no round writes over a file that an earlier round has
        // loaded.
        const std::string path = dir.file("CUT_" + std::to_string(n) + ".so");
        std::ofstream(path, std::ios::binary) << good.substr(0, n);
        auto loaded = ams::load_plugin(path);
        // segments_end is the exact border: a file of n bytes holds all loadable bytes when n >=
        // segments_end, and then it must load. The error is read only if the load failed.
        EXPECT_EQ(bool(loaded), n >= segments_end) << (loaded ? "" : loaded.error().message);
    }
}

// Descriptors in this executable's own image: a pointer leaving it is
// refused before anything reads or calls through it.
const ams_elab_table kImageElab = {{noop_elab, noop_elab, noop_elab, nullptr, nullptr}};
// At namespace scope these have static storage, so their addresses lie in the executable's image;
// locals or heap copies would not.
const ams_iter_table kImageIter = {{noop_iter, noop_iter, nullptr}};
const ams_descriptor kImageGood = {noop_phase, nullptr, nullptr, nullptr, &kImageElab, &kImageIter};

TEST(EngineLoader, DescriptorPointersStayInsideTheLibrary)
{
    // A null name yields a handle to the running program itself, which here plays the part of the
    // library.
    void *self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    auto image = ams::LibraryImage::of(self);
    ASSERT_TRUE(image) << image.error().message;
    // The baseline: table and function addresses within the image raise no complaint.
    EXPECT_EQ(ams::descriptor_address_problem(&kImageGood, *image), "");

    // The contents equal the accepted ones; the address alone is wrong. The unique_ptrs keep them
    // alive to the end of the test.
    const auto heap_elab = std::make_unique<ams_elab_table>(kImageElab);
    const auto heap_iter = std::make_unique<ams_iter_table>(kImageIter);
    const auto heap_descriptor = std::make_unique<ams_descriptor>(kImageGood);
    // Real code, but from the C library. Calling through it instead of checking its address would
    // end the test program at once.
    auto libc_code = reinterpret_cast<ams_elab_fn>(&std::abort);
    // Static, so that the table itself lies in the image and passes its own check; what is left to
    // refuse is the function pointer inside it.
    static const ams_elab_table elab_calls_out = {{noop_elab, libc_code, noop_elab, nullptr, nullptr}};
    static const ams_iter_table iter_calls_out = {{noop_iter, reinterpret_cast<ams_iter_fn>(&std::abort), nullptr}};
    // Data is not code: a function slot pointing at a table is refused too.
    static const ams_elab_table elab_into_data = {
        {noop_elab, noop_elab, reinterpret_cast<ams_elab_fn>(const_cast<ams_iter_table *>(&kImageIter)), nullptr,
         nullptr}};
    static const ams_descriptor entry_out = {
        reinterpret_cast<ams_elab_phase_fn>(&std::abort), nullptr, nullptr, nullptr, &kImageElab, &kImageIter};
    struct {
        ams_descriptor d;
        const char *problem;
    } cases[] = {
        {entry_out, "slot 0 (elaboration entry) points outside the library's code"},
        {{noop_phase, nullptr, nullptr, nullptr, heap_elab.get(), &kImageIter},
         "slot 4 (elaboration table) points outside the library"},
        {{noop_phase, nullptr, nullptr, nullptr, &kImageElab, heap_iter.get()},
         "slot 5 (iteration table) points outside the library"},
        {{noop_phase, nullptr, nullptr, nullptr, &elab_calls_out, &kImageIter},
         "elaboration function 2 points outside the library's code"},
        {{noop_phase, nullptr, nullptr, nullptr, &elab_into_data, &kImageIter},
         "elaboration function 3 points outside the library's code"},
        {{noop_phase, nullptr, nullptr, nullptr, &kImageElab, &iter_calls_out},
         "AC iteration function points outside the library's code"},
    };
    for (const auto &c : cases) {
        // Each descriptor must itself lie in the image to get past the first check.
        static ams_descriptor in_image;
        // Copies the six slots into static storage and reuses it for the next case, so a check
        // must finish before the next copy.
        in_image = c.d;
        // Compares the whole message, not a part of it. Functions are counted from one: index 1 is
        // "function 2".
        EXPECT_EQ(ams::descriptor_address_problem(&in_image, *image), c.problem);
    }
    // Its contents are good, so the refusal can rest on nothing but where the descriptor lies.
    EXPECT_NE(ams::descriptor_address_problem(heap_descriptor.get(), *image).find("elab_funcs lies outside"),
              std::string::npos);
    dlclose(self);
}

TEST(EngineInterface, ReadsTheProjectsOwnFile)
{
    // The interface file is taken from beside the plug-in, with the same name and .json for .so.
    auto mi = ams::read_model_interface(fs::path(AMS_PLUGIN_PATH).replace_extension(".json").string());
    ASSERT_TRUE(mi) << mi.error().message;
    // The size checks are ASSERTs because the lines after them index into the vectors.
    ASSERT_EQ(mi->pins.size(), 2u);
    EXPECT_EQ(mi->pins[0].name, "p");
    EXPECT_EQ(mi->pins[1].nature, "thermal");
    ASSERT_EQ(mi->generics.size(), 1u);
    EXPECT_EQ(mi->generics[0].name, "k");
    // k has no default, so an instance has to give it a value.
    EXPECT_FALSE(mi->generics[0].default_value);
    ASSERT_EQ(mi->quantities.size(), 3u);
    // inputs() returns the zero-based positions of the quantities with the input role, not their
    // names.
    EXPECT_EQ(mi->inputs(), std::vector<int>{0});
    EXPECT_EQ(mi->quantities[2].role, ams::InterfaceQuantity::Role::Through);
    // Pins are stored as zero-based indexes into pins: 0 is p, 1 is m.
    EXPECT_EQ(mi->quantities[2].plus_pin, 0);
    EXPECT_EQ(mi->quantities[2].minus_pin, 1);
}

TEST(EngineInterface, MinusMayBeLeftOutAndDefaultsAreRead)
{
    // The pin is declared as "P" and used as "p", so resolving "plus" has to ignore case.
    auto mi = ams::parse_model_interface(R"({"pins":[{"name":"P"}],"generics":[{"name":"K","default":2.5}],)"
                                         R"("quantities":[{"name":"x","role":"across","plus":"p"}]})",
                                         "x.json");
    ASSERT_TRUE(mi) << mi.error().message;
    // -1 marks a branch without a minus pin, so it must be tested for before it is used as an
    // index.
    EXPECT_EQ(mi->quantities[0].minus_pin, -1);
    EXPECT_EQ(*mi->generics[0].default_value, 2.5);
    EXPECT_EQ(mi->find_pin("p"), 0); // names are case-insensitive
}

TEST(EngineInterface, ServicesSayWhetherTheModelHandsOverCharges)
{
    // Left open on purpose: each row below adds its own ending with the closing brace.
    const std::string base = R"({"pins":[{"name":"p"}],"quantities":[])";
    for (const auto &[text, charges] :
         {std::make_pair(base + "}", false), std::make_pair(base + R"(,"services":[]})", false),
          std::make_pair(base + R"(,"services":["Charges"]})", true)}) {
        auto mi = ams::parse_model_interface(text, "x.json");
        ASSERT_TRUE(mi) << mi.error().message;
        // An empty list counts the same as none, and "Charges" shows that service names ignore
        // case.
        EXPECT_EQ(mi->charges, charges) << text;
    }
}

TEST(EngineInterface, BadFilesNameTheFileAndTheProblem)
{
    // Two valid pins shared by the later rows, so that their one mistake lies after the pins.
    const std::string pins = R"("pins":[{"name":"p"},{"name":"m"}])";
    struct {
        std::string text;
        const char *problem;
    } cases[] = {
        {"{ not json", "not valid JSON at line 1, column 4: syntax error while parsing object key"},
        {"", "not valid JSON at line 1, column 1: syntax error while parsing value - unexpected end of input"},
        {"{\n  \"pins\": [\n\t{\"name\": \"p\",}\n  ]\n}",
         "not valid JSON at line 3, column 15: syntax error while parsing object key - unexpected '}'"},
        {"{\"pins\": []}\n\n  x",
         "not valid JSON at line 3, column 3: syntax error while parsing value - invalid literal"},
        {"{\"pins\": [1e99999]}", "not valid JSON: number overflow parsing '1e99999'"},
        {"[]", "top level must be an object"},
        {R"({"quantities":[]})", "missing \"pins\""},
        {R"({"pins":{}, "quantities":[]})", "\"pins\" must be an array"},
        {R"({"pins":[], "quantities":[]})", "\"pins\" is empty"},
        {R"({"pins":[{"nature":"thermal"}], "quantities":[]})", "pin 1 needs a non-empty string \"name\""},
        {"{" + pins + R"(})", "missing \"quantities\""},
        {"{" + pins + R"(,"generics":[{"name":"k","default":"x"}],"quantities":[]})",
         "\"default\" must be a finite number"},
        {"{" + pins + R"(,"generics":[{"name":"p"}],"quantities":[]})", "name 'p' used twice"},
        {"{" + pins + R"(,"quantities":[{"name":"q"}]})", "needs a \"role\""},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"sideways"}]})", "unknown role 'sideways'"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"through"}]})", "needs a \"plus\" pin"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"across","plus":"x"}]})", "unknown pin 'x'"},
        {"{" + pins + R"(,"quantities":[{"name":"q","role":"across","plus":"p","minus":"p"}]})", "same pin"},
        {"{" + pins + R"(,"quantities":[],"services":["charges","telepathy"]})",
         "the model needs host service 'telepathy', which this host lacks (it has: charges)"},
        {"{" + pins + R"(,"quantities":[],"services":[3]})", "\"services\" must list names"},
    };
    for (const auto &c : cases) {
        // The text is parsed directly; the path is used for the message and no such file has to
        // exist.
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
    // The link lies in a folder without a .json file. The interface file is expected beside the
    // link; looking beside the link's target would find the project's own file and the circuit
    // would build.
    fs::create_symlink(AMS_PLUGIN_PATH, dir.file("IDEAL-Q_TO_HEAT_FLOW.so"));
    Deck d;
    d.V("V1", "a", "0", 1).N("N1", "IDEAL-Q_TO_HEAT_FLOW", {"a", "0"}, {{"k", 1}}, {bind_v("q", "a")});
    auto missing = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    EXPECT_NE(error_of(missing).find("cannot read model interface file " + dir.file("IDEAL-Q_TO_HEAT_FLOW.json")),
              std::string::npos)
        << error_of(missing);

    // The file now exists and is valid JSON, but quantity q has no role. Reusing the folder and
    // the deck shows that the second run reads the file again and reports a different error.
    dir.write("IDEAL-Q_TO_HEAT_FLOW.json", R"({"pins":[{"name":"p"}],"quantities":[{"name":"q"}]})");
    auto bad = simulate(d.netlist(), op(), {}, {}, {dir.path()});
    // The instance's location comes before the file error, so the user sees which element asked
    // for the model.
    EXPECT_NE(error_of(bad).find("deck.cir:2:1: N1: bad model interface file " + dir.file("IDEAL-Q_TO_HEAT_FLOW.json")),
              std::string::npos)
        << error_of(bad);
}

TEST(EngineLoader, UnknownModelNamesThePathSearched)
{
    Deck d;
    d.V("V1", "a", "0", 1).N("N1", "NOT_A_MODEL", {"a", "0"}, {});
    auto r = simulate(d.netlist(), op(), {}, {}, {"/nowhere/models"});
    // The folder passed in is named first. The colon at the end of the expected text shows that
    // further folders follow it in the search path.
    EXPECT_NE(error_of(r).find("deck.cir:2:1: N1: unknown model 'NOT_A_MODEL': no NOT_A_MODEL.so in /nowhere/models:"),
              std::string::npos)
        << error_of(r);
}

} // namespace
} // namespace engine_test
