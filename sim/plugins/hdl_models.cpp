#include "plugins/hdl_models.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compile.h"
#include "netlist/lexer.h"

namespace ams {

namespace fs = std::filesystem;

namespace {

// "deck.cir:3:6: message", at the .hdl line's file name.
std::string located(const SourceLocation &where, const std::string &message)
{
    return location_text(where) + ": " + message;
}

// FNV-1a, 64 bits: a cache key, not a defence against anyone.
uint64_t fnv1a(const std::string &s, uint64_t h = 1469598103934665603ull)
{
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string executable_path()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// What a compiled model depends on besides its source: the compiler and
// its flags, and the runtime archive it links (by size and time).
std::string toolchain_identity(const vhdl::Toolchain &tc)
{
    std::string id = tc.cxx + "\n" + tc.runtime_archive + "\n" + tc.export_map + "\n";
    for (const std::string &f : tc.flags)
        id += f + " ";
    for (const std::string &path : {tc.runtime_archive, executable_path()}) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0)
            id += "\n" + std::to_string(st.st_size) + " " + std::to_string(st.st_mtime);
    }
    return id;
}

Expected<std::string> compiled_dir(const HdlSource &src, const vhdl::Toolchain &tc, const std::string &root)
{
    std::ifstream in(src.path, std::ios::binary);
    if (!in)
        return Error{located(src.where, "cannot read VHDL-AMS file " + src.path)};
    std::ostringstream text;
    text << in.rdbuf();
    const std::string key = hex(fnv1a(text.str(), fnv1a(toolchain_identity(tc))));
    const std::string dir = root + "/" + key;
    std::error_code ec;
    if (fs::exists(dir + "/complete", ec))
        return dir;

    const std::string name = fs::path(src.path).filename().string();
    vhdl::Result<std::vector<vhdl::GeneratedModel>> models = vhdl::compile_source(text.str(), name);
    if (!models)
        return Error{vhdl::format_diagnostic(src.path, models.error())};
    fs::create_directories(root, ec);
    // Built in a folder of its own and renamed: a run that stops half way,
    // or one beside it, never leaves a folder that looks complete.
    const std::string partial = dir + ".part" + std::to_string(::getpid());
    fs::remove_all(partial, ec);
    if (!fs::create_directories(partial, ec))
        return Error{located(src.where, "cannot make the model cache folder " + partial)};
    for (const vhdl::GeneratedModel &m : models.value()) {
        const vhdl::BuildResult r = vhdl::build_plugin(m, tc, partial, "");
        if (!r.ok) {
            fs::remove_all(partial, ec);
            return Error{located(src.where, m.name + ": " + r.message)};
        }
    }
    std::ofstream(partial + "/complete") << src.path << "\n";
    fs::rename(partial, dir, ec);
    if (ec) // another run got there first: its folder is as good
        fs::remove_all(partial, ec);
    return dir;
}

} // namespace

std::string hdl_cache_root()
{
    if (const char *dir = std::getenv("AMS_VHDL_CACHE"); dir && *dir)
        return dir;
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/ams-host/vhdl";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/ams-host/vhdl";
    return "/tmp/ams-host-vhdl-" + std::to_string(::getuid());
}

Expected<std::vector<std::string>> hdl_model_dirs(const Netlist &netlist)
{
    std::vector<std::string> dirs;
    if (netlist.hdl_sources.empty())
        return dirs;
    const vhdl::Toolchain tc = vhdl::find_toolchain(executable_path());
    const std::string root = hdl_cache_root();
    for (const HdlSource &src : netlist.hdl_sources) {
        Expected<std::string> dir = compiled_dir(src, tc, root);
        if (!dir)
            return dir.error();
        dirs.push_back(dir.value());
    }
    return dirs;
}

} // namespace ams
