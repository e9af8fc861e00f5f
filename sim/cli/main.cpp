// ams-host: reads a netlist, loads its plug-ins, runs every analysis (at
// every point of a study) and writes the results; `ams-host merge` joins
// the parts of a sharded study; `ams-host zth` holds the thermal impedance
// tools, `ams-host check-model` checks a plug-in. The only part of the
// program that prints.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/cli_options.h"
#include "cli/merge_command.h"
#include "cli/messages.h"
#include "cli/study_command.h"
#include "cli/zth_command.h"
#include "plugins/trial_load.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A run frees and takes back large blocks between its phases: the deck's
// lines, its elements, then the analyses' systems. A block mapped on its
// own goes back to the kernel when freed, and memory taken again faults on
// each of its pages (some microseconds a page on a virtual machine), so
// blocks up to 1 GB come from the heap, where the next phase reuses them.
// The heap's top is still trimmed as usual: a small deck's peak stays as it
// was.
void keep_freed_memory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
}

int run(const std::vector<std::string> &args)
{
    if (!args.empty() && args.front() == "merge")
        return ams::run_merge(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args.front() == "check-model") {
        ams::start_trial_loader();
        return ams::run_check_model(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (!args.empty() && args.front() == "zth")
        return ams::run_zth(std::vector<std::string>(args.begin() + 1, args.end()));
    ams::Expected<ams::CliOptions> parsed = ams::parse_cli(args);
    if (!parsed) {
        ams::report_error(parsed.error().message);
        return ams::kUsage;
    }
    const ams::CliOptions &cli = *parsed;
    if (cli.help) {
        std::cout << ams::help_text();
        return ams::kOk;
    }
    if (cli.version) {
        std::cout << ams::version_text();
        return ams::kOk;
    }
    ams::start_trial_loader(); // a deck's plug-ins are tried out by it
    return ams::run_deck(cli);
}

} // namespace

int main(int argc, char **argv)
{
    keep_freed_memory();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        ams::report_error(std::string("internal error: ") + e.what());
    } catch (...) {
        ams::report_error("internal error");
    }
    return ams::kFailed;
}
