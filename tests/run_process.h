// Runs a program without a shell and collects what it printed.
#ifndef AMS_TESTS_RUN_PROCESS_H
#define AMS_TESTS_RUN_PROCESS_H

#include <string>
#include <vector>

namespace ams_test {

struct ProcessResult {
    int exit_code = -1; // -1: did not exit normally (signal) or could not start
    std::string out;
    std::string err;
};

// argv[0] is the program (searched in PATH when it has no '/'); `cwd` empty
// keeps the current folder. Standard input is /dev/null.
ProcessResult run_process(const std::vector<std::string> &argv, const std::string &cwd = "");

bool program_on_path(const std::string &name);

} // namespace ams_test

#endif
