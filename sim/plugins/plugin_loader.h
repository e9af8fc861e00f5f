// Finding a model plug-in on the model path, loading it and checking the
// shape of its descriptor before any of its code runs.
#ifndef AMS_SIM_PLUGINS_PLUGIN_LOADER_H
#define AMS_SIM_PLUGINS_PLUGIN_LOADER_H

#include <memory>
#include <string>
#include <vector>

#include "ams_records.h"
#include "common/expected.h"
#include "netlist/netlist.h"
#include "plugins/descriptor_check.h"
#include "plugins/library_image.h"

namespace ams {

// A loaded plug-in; closes its library when destroyed, so every record and
// callback that came from it must be gone first.
class LoadedPlugin {
public:
    LoadedPlugin(std::string model, std::string so_path, void *handle, const ams_descriptor *descriptor,
                 LibraryImage image);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin &) = delete;
    LoadedPlugin &operator=(const LoadedPlugin &) = delete;

    const std::string &model() const { return model_; }     // as found on disk, e.g. "IDEAL-Q_TO_HEAT_FLOW"
    const std::string &so_path() const { return so_path_; } // the .so that was opened
    std::string interface_path() const;                     // NAME.json beside the .so
    const ams_descriptor &descriptor() const { return *descriptor_; }
    const LibraryImage &image() const { return image_; } // where its code and data lie

    ams_elab_phase_fn elab_desent() const { return descriptor_->elab_desent; }
    ams_elab_fn elab_function(int i) const { return descriptor_->elab_orvo->fn[i]; }
    ams_iter_fn iteration(int slot) const { return descriptor_->each_iter->fn[slot]; }

private:
    std::string model_;
    std::string so_path_;
    void *handle_;
    const ams_descriptor *descriptor_;
    LibraryImage image_;
};

// First NAME.so on the path, trying each folder with the name as written,
// then upper-cased. The error names every folder searched.
Expected<std::string> find_plugin(const std::string &name, const std::vector<std::string> &search_path);

// The file is checked (ELF headers, a trial load in a child process) before
// the host loads it, and the descriptor before any of its code runs.
Expected<std::unique_ptr<LoadedPlugin>> load_plugin(const std::string &so_path);

// Folder of the running executable, empty when it cannot be told.
std::string executable_dir();

// Folders searched for NAME.so and NAME.json, in order: the --models folders,
// then AMS_MODEL_PATH (colon-separated), the netlist's folder, the models
// installed beside the executable (../lib/ams-models), and the folder where
// the project's own plug-in is built.
std::vector<std::string> model_search_path(const Netlist &netlist, const std::vector<std::string> &cli_dirs);

} // namespace ams

#endif
