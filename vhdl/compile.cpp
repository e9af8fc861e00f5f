/*
 * Takes VHDL text to generated models, and a model to a shared library. compile_source() parses,
 * resolves, lowers and generates in memory, stopping at the first error. build_plugin() writes the
 * C++ text, runs the compiler named by the Toolchain that find_toolchain() fills in, and moves the
 * finished library into place. The two halves meet only in the GeneratedModel passed from one to
 * the other.
 */
#include "compile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lower.h"
#include "parser.h"
#include "resolve.h"

extern char **environ;

namespace vhdl {

Result<std::vector<GeneratedModel>> compile_source(const std::string &text, const std::string &file_name,
                                                   const GenerateOptions &options)
{
    Result<DesignFile> file = parse_design_file(text);
    if (!file)
        return file.error();
    Result<std::vector<Model>> models = resolve_design_file(file.value());
    if (!models)
        return models.error();
    // The text is split for the comments that quote source lines; getline() drops the newline but
    // leaves a carriage return, which source_comment() trims.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<GeneratedModel> out;
    for (const Model &m : models.value()) {
        Result<ExplicitModel> x = lower_model(m);
        // One model that fails to lower discards those already generated: the caller gets all
        // models or an error.
        if (!x)
            return x.error();
        out.push_back(generate_model(x.value(), file_name, lines, options));
    }
    return out;
}

namespace {

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Empty pieces are dropped, so "-a;;-b;" gives two items and no empty argument for the compiler.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Flushing first brings out errors still hidden in the buffer; a file that did not open fails
    // here too.
    return static_cast<bool>(f.flush());
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs argv with stderr and stdout into `log`; the exit status, or -1.
int run(const std::vector<std::string> &argv, const std::string &log)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in order: descriptor 1 must be open on the log before 2 is duplicated from
    // it.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char *> args;
    // The pointers refer to argv's own strings, and the list must end in a null pointer. No shell
    // is involved, so paths with spaces need no quoting.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    // A compiler killed by a signal also gives -1, so build_plugin() reports it like one that did
    // not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

Toolchain find_toolchain(const std::string &executable_path)
{
    Toolchain tc;
    const char *cxx = std::getenv("AMS_VHDL_CXX");
    tc.cxx = cxx && *cxx ? cxx : AMS_VHDL_CXX;
    tc.flags = split(AMS_VHDL_MODEL_FLAGS, ';');
    const std::string prefix = folder_of(folder_of(executable_path));
    const std::string installed_include = prefix + "/" AMS_VHDL_INSTALL_INCLUDEDIR;
    // This one header decides the layout, and the paths then come from the same side, so installed
    // and build-tree parts are not mixed. For /opt/bin/tool the prefix is /opt.
    if (exists(installed_include + "/ac_functions.h")) {
        tc.include_dirs = {installed_include};
        tc.runtime_archive = prefix + "/" AMS_VHDL_INSTALL_RUNTIME;
        tc.export_map = prefix + "/" AMS_VHDL_INSTALL_EXPORT_MAP;
    } else {
        tc.include_dirs = split(AMS_VHDL_BUILD_INCLUDE_DIRS, ';');
        tc.runtime_archive = AMS_VHDL_BUILD_RUNTIME;
        tc.export_map = AMS_VHDL_BUILD_EXPORT_MAP;
    }
    return tc;
}

BuildResult build_plugin(const GeneratedModel &model, const Toolchain &tc, const std::string &out_dir,
                         const std::string &cpp_dir)
{
    std::string scratch;
    std::string dir = cpp_dir;
    if (dir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        // mkdtemp() replaces the X's in place, so it needs a string it can write to; tmpl then
        // holds the real folder name.
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ams-vhdl-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            return {false, "cannot make a scratch folder in " + folder_of(tmpl)};
        scratch = dir = tmpl;
    }
    const std::string cpp = dir + "/" + model.name + ".cpp";
    const std::string so = out_dir + "/" + model.name + ".so";
    // Built under a temporary name and renamed, so a reader never sees half a library.
    const std::string partial = so + ".part" + std::to_string(::getpid());
    // A non-empty scratch marks a folder to delete at the end; with cpp_dir given, the log goes to
    // out_dir and the .cpp stays.
    const std::string log = (scratch.empty() ? out_dir : scratch) + "/" + model.name + ".log";
    // The .json is written before the rename, so a new library does not appear ahead of its
    // interface. Each failure from the compiler onwards removes the partial file.
    BuildResult result;
    if (!write_file(cpp, model.cpp)) {
        result.message = "cannot write " + cpp;
    } else {
        std::vector<std::string> argv = {tc.cxx, "-std=c++17", "-O2"};
        argv.insert(argv.end(), tc.flags.begin(), tc.flags.end());
        argv.insert(argv.end(), {"-fPIC", "-shared", "-fvisibility=hidden", "-fno-plt", "-fno-tree-slp-vectorize"});
        for (const std::string &inc : tc.include_dirs)
            argv.push_back("-I" + inc);
        // The archive follows the source because the linker takes from it what earlier inputs
        // still need.
        argv.insert(argv.end(), {cpp, tc.runtime_archive, "-Wl,--version-script=" + tc.export_map, "-o", partial});
        const int status = run(argv, log);
        if (status != 0) {
            std::string out = read_file(log);
            if (out.size() > 2000)
                out = out.substr(0, 2000) + "...";
            result.message = status < 0 ? "cannot run the C++ compiler " + tc.cxx
                                        : "the C++ compiler failed on the generated " + cpp + ":\n" + out;
            std::remove(partial.c_str());
        } else if (!write_file(out_dir + "/" + model.name + ".json", model.interface)) {
            result.message = "cannot write " + out_dir + "/" + model.name + ".json";
            std::remove(partial.c_str());
        } else if (std::rename(partial.c_str(), so.c_str()) != 0) {
            result.message = "cannot write " + so;
            std::remove(partial.c_str());
        } else
            result.ok = true;
    }
    std::remove(log.c_str());
    // rmdir() removes only empty folders, so the log and the .cpp go first.
    if (!scratch.empty()) {
        std::remove(cpp.c_str());
        ::rmdir(scratch.c_str());
    }
    return result;
}

} // namespace vhdl
