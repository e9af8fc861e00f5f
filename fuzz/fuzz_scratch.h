// A private folder for a fuzz target's files, made once per process under
// TMPDIR and removed at exit when the process exits normally (libFuzzer's
// bounded runs do not: scripts/fuzz.sh points TMPDIR into its own folder).
#ifndef AMS_FUZZ_SCRATCH_H
#define AMS_FUZZ_SCRATCH_H

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace ams_fuzz {

inline const std::string &scratch_dir()
{
    static const struct Dir {
        std::string path;
        Dir()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "ams_fuzz_XXXXXX").string();
            if (mkdtemp(pattern.data()))
                path = pattern;
        }
        ~Dir()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

} // namespace ams_fuzz

#endif
