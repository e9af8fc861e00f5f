// A private folder for a fuzz target's files, made once per process under
// TMPDIR and removed at exit when the process exits normally (libFuzzer's
// bounded runs do not: scripts/fuzz.sh points TMPDIR into its own folder).
#ifndef AMS_FUZZ_SCRATCH_H
#define AMS_FUZZ_SCRATCH_H

#include <string>

#include "temp_dir.h"

namespace ams_fuzz {

inline const std::string &scratch_dir()
{
    static const ams_test::TempDir dir("ams_fuzz");
    return dir.path();
}

} // namespace ams_fuzz

#endif
