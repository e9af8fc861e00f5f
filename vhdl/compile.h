// A design file from text to generated models, and a generated model to its
// plug-in through the system's C++ compiler.
#ifndef AMS_VHDL_COMPILE_H
#define AMS_VHDL_COMPILE_H

#include <string>
#include <vector>

#include "generate.h"

namespace vhdl {

// Every architecture of the file; `file_name` goes into the generated
// comments. The error's location is in `text`.
Result<std::vector<GeneratedModel>> compile_source(const std::string &text, const std::string &file_name,
                                                   const GenerateOptions &options = {});

// Where the runtime, its headers and the export map are, and how to call
// the compiler: the installed package's layout beside the executable, else
// the build tree this one was built in.
struct Toolchain {
    std::string cxx;
    std::vector<std::string> include_dirs;
    std::string runtime_archive;
    std::string export_map;
    std::vector<std::string> flags;
};
Toolchain find_toolchain(const std::string &executable_path);

// Writes NAME.cpp into `cpp_dir` (a scratch folder when empty), builds
// NAME.so into `out_dir` and writes NAME.json beside it. Errors as text.
struct BuildResult {
    bool ok = false;
    std::string message;
};
BuildResult build_plugin(const GeneratedModel &model, const Toolchain &tc, const std::string &out_dir,
                         const std::string &cpp_dir);

} // namespace vhdl

#endif
