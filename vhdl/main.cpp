// ams-vhdl [-o DIR] [--emit-cpp DIR] [--check] [--derivatives symbolic|forward] FILE.vhd...
// Compiles each architecture of each file into ARCH-ENTITY.so and its
// interface file ARCH-ENTITY.json; errors as file:line:col: error: ...
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile.h"

namespace {

const char *const kUsage =
    "usage: ams-vhdl [-o DIR] [--emit-cpp DIR] [--check] [--derivatives symbolic|forward] FILE.vhd...\n"
    "  -o DIR          write the plug-ins and their interface files into DIR (default .)\n"
    "  --emit-cpp DIR  keep the generated C++ in DIR\n"
    "  --check         check the files only; build nothing\n"
    "  --derivatives symbolic|forward\n"
    "                  Jacobian terms as simplified symbolic derivatives (default)\n"
    "                  or by forward-mode dual numbers in the generated code\n";

// Asks Linux for the running binary through /proc/self/exe, which still holds when the program was
// started by a bare name found on PATH. Where that link cannot be read, argv[0] stands in.
std::string executable_path(const char *argv0)
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length n; a
    // failure gives -1 and takes the fallback.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        return std::string(buf, static_cast<size_t>(n));
    return argv0;
}

} // namespace

int main(int argc, char **argv)
{
    // A repeated option overwrites the earlier value, so the last one counts. An empty cpp_dir
    // means that no --emit-cpp was given.
    std::string out_dir = ".", cpp_dir;
    bool check_only = false;
    vhdl::GenerateOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that is the last argument has no value to take, so it falls through to the '-'
        // test below and ends as an unknown option with status 2.
        if ((a == "-o" || a == "--emit-cpp") && i + 1 < argc) {
            (a == "-o" ? out_dir : cpp_dir) = argv[++i];
        } else if (a == "--derivatives" && i + 1 < argc) {
            const std::string how = argv[++i];
            if (how != "symbolic" && how != "forward") {
                std::fprintf(stderr, "ams-vhdl: --derivatives takes symbolic or forward, not %s\n", how.c_str());
                return 2;
            }
            options.forward = how == "forward";
        } else if (a == "--check") {
            check_only = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "ams-vhdl: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // With --check nothing is built, so no folder is made either. Otherwise both folders are in
    // place before the first file is compiled, and the empty cpp_dir is skipped.
    if (!check_only)
        for (const std::string &dir : {out_dir, cpp_dir}) {
            std::error_code ec;
            if (!dir.empty() && !std::filesystem::is_directory(dir) && !std::filesystem::create_directories(dir, ec)) {
                std::fprintf(stderr, "ams-vhdl: cannot make the folder %s\n", dir.c_str());
                return 1;
            }
        }
    const vhdl::Toolchain tc = vhdl::find_toolchain(executable_path(argv[0]));
    // Status 1 records that some file failed while the loop goes on, so one run reports on every
    // file. Status 2 is kept for command line errors.
    int status = 0;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: error: cannot read the file\n", file.c_str());
            status = 1;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        // The compiler gets the bare file name, while diagnostics keep the path as typed:
        // models/rc.vhd is compiled as rc.vhd. Without a slash the two are the same.
        const size_t slash = file.rfind('/');
        const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
        vhdl::Result<std::vector<vhdl::GeneratedModel>> models = vhdl::compile_source(text.str(), base, options);
        if (!models) {
            std::fprintf(stderr, "%s\n", vhdl::format_diagnostic(file, models.error()).c_str());
            status = 1;
            continue;
        }
        if (check_only)
            continue;
        for (const vhdl::GeneratedModel &m : models.value()) {
            // A failed build does not stop the loop: the file's other models are still built.
            const vhdl::BuildResult r = vhdl::build_plugin(m, tc, out_dir, cpp_dir);
            if (!r.ok) {
                std::fprintf(stderr, "%s: error: %s: %s\n", file.c_str(), m.name.c_str(), r.message.c_str());
                status = 1;
            }
        }
    }
    return status;
}
