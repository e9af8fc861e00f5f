/*
 * Turns a model name into an open library with a checked descriptor. model_search_path builds the
 * folder list, find_plugin picks the first matching file in it, and load_plugin opens a file and
 * returns a LoadedPlugin, which owns the handle from then on. The steps of load_plugin have a
 * fixed order: file checks before dlopen, then the library's segments, the host services and the
 * descriptor, whose addresses are judged against the segments. A step that fails after dlopen
 * closes the handle before the Error is returned.
 */
#include "plugins/plugin_loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "common/closest_name.h"
#include "plugins/elf_check.h"
#include "plugins/host_binding.h"
#include "plugins/trial_load.h"

namespace ams {

LoadedPlugin::LoadedPlugin(std::string model, std::string so_path, void *handle, const ams_descriptor *descriptor,
                           LibraryImage image)
    : model_(std::move(model)), so_path_(std::move(so_path)), handle_(handle), descriptor_(descriptor),
      image_(std::move(image))
{
}

// descriptor_ points into the library and dangles once this has run. Copying is deleted, so two
// objects cannot close the same handle through a copy.
LoadedPlugin::~LoadedPlugin()
{
    if (handle_)
        dlclose(handle_);
}

namespace {

// Only a non-empty stem loses its suffix: "a/RC.so" gives "a/RC", while ".so" alone stays as it
// is.
std::string without_so_suffix(const std::string &path)
{
    const std::string suffix = ".so";
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return path.substr(0, path.size() - suffix.size());
    return path;
}

bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string join_dir(const std::string &dir, const std::string &file)
{
    if (dir.empty() || dir.back() == '/')
        return dir + file;
    return dir + "/" + file;
}

// "/opt/m.so" gives "/opt", "/m.so" gives "/", and a bare "m.so" gives ".", the current folder.
std::string parent_dir(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string base_name(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string LoadedPlugin::interface_path() const { return without_so_suffix(so_path_) + ".json"; }

std::string executable_dir()
{
    char buf[4096];
    // readlink writes no terminator, so one byte of buf is held back for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    return parent_dir(buf);
}

std::vector<std::string> model_search_path(const Netlist &netlist, const std::vector<std::string> &cli_dirs)
{
    std::vector<std::string> path(cli_dirs.begin(), cli_dirs.end());
    if (const char *env = std::getenv("AMS_MODEL_PATH")) {
        std::string list = env;
        size_t start = 0;
        // "a::b" adds a and b. Empty entries are dropped, since join_dir would turn them into the
        // current folder.
        while (start <= list.size()) {
            const size_t colon = list.find(':', start);
            const std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!dir.empty())
                path.push_back(dir);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    if (!netlist.path.empty())
        path.push_back(parent_dir(netlist.path));
    // An installed host takes the models installed with it, even while the
    // tree it was built in (and its models) still exists.
    const std::string exe = executable_dir();
    if (!exe.empty())
        path.push_back(exe + "/../lib/ams-models");
    path.push_back(AMS_BUILTIN_MODEL_DIR);
    return path;
}

// The model names (NAME of NAME.so) in the folders, for a suggestion.
namespace {

// Folders that cannot be opened are skipped. Entries are judged by their suffix alone, as the
// names only feed a suggestion.
std::vector<std::string> models_in(const std::vector<std::string> &search_path)
{
    std::vector<std::string> names;
    for (const std::string &dir : search_path) {
        DIR *d = ::opendir(dir.c_str());
        if (!d)
            continue;
        while (const dirent *e = ::readdir(d)) {
            const std::string file = e->d_name;
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0)
                names.push_back(file.substr(0, file.size() - 3));
        }
        ::closedir(d);
    }
    return names;
}

} // namespace

Expected<std::string> find_plugin(const std::string &name, const std::vector<std::string> &search_path)
{
    const std::string as_written = name + ".so";
    const std::string upper_case = upper(name) + ".so";
    // Both spellings are tried in one folder before the next, so for "rc" an RC.so in the first
    // folder wins over an rc.so in the second.
    for (const std::string &dir : search_path) {
        for (const std::string &file : {as_written, upper_case}) {
            const std::string candidate = join_dir(dir, file);
            if (is_regular_file(candidate))
                return candidate;
        }
    }
    std::string searched;
    for (const std::string &dir : search_path)
        searched += (searched.empty() ? "" : ":") + dir;
    const std::string meant = closest_name(name, models_in(search_path));
    return Error{"unknown model '" + name + "': no " + as_written +
                 (upper_case != as_written ? " or " + upper_case : "") + " in " +
                 (searched.empty() ? "an empty model path" : searched) +
                 (meant.empty() ? std::string() : "; did you mean " + meant + "?")};
}

Expected<std::unique_ptr<LoadedPlugin>> load_plugin(const std::string &so_path)
{
    const std::string cannot = "cannot load model plug-in " + so_path + ": ";
    // A library already loaded is not read again by dlopen.
    if (void *loaded = dlopen(so_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        dlclose(loaded);
    else {
        // Reached only when the library is not loaded yet. Both checks must pass before the dlopen
        // below maps the file into this process.
        if (Status s = check_elf_file(so_path); !s)
            return Error{cannot + s.error().message};
        std::string refusal;
        if (Status s = trial_load(so_path, refusal); !s)
            return Error{cannot + s.error().message};
        if (!refusal.empty())
            return Error{"cannot load model plug-in: " + refusal};
    }
    dlerror();
    // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps
    // the plug-in's symbols from resolving references in libraries loaded after it.
    void *handle = dlopen(so_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        return Error{"cannot load model plug-in: " + std::string(why ? why : so_path)};
    }
    // Until the LoadedPlugin exists nothing else closes handle, so the error returns below go
    // through this.
    auto refuse = [&](const std::string &message) -> Error {
        dlclose(handle);
        return Error{message};
    };
    auto image = LibraryImage::of(handle);
    if (!image)
        return refuse(cannot + image.error().message);
    if (Status s = bind_host_services(handle); !s)
        return refuse(cannot + s.error().message);
    // A null from dlsym does not by itself prove a failed lookup, so dlerror is cleared first and
    // read afterwards. A null descriptor is refused as well.
    dlerror();
    void *symbol = dlsym(handle, "elab_funcs");
    const char *why = dlerror();
    if (why || !symbol)
        return refuse("model plug-in " + so_path + " has no elab_funcs descriptor");
    const auto *descriptor = static_cast<const ams_descriptor *>(symbol);
    // The shape check dereferences the descriptor, so it runs only when the address check against
    // the image found no problem.
    std::string problem = descriptor_address_problem(descriptor, *image);
    if (problem.empty())
        problem = descriptor_shape_problem(*descriptor);
    if (!problem.empty())
        return refuse("model plug-in " + so_path + ": malformed elab_funcs descriptor: " + problem);
    // For "/x/RC.so" the model name is "RC".
    return std::make_unique<LoadedPlugin>(without_so_suffix(base_name(so_path)), so_path, handle, descriptor,
                                          std::move(*image));
}

} // namespace ams
