/*
 * Reads the arguments of check-model into a CheckRequest, runs the check and prints its outcome.
 * Notes, findings and the closing summary go to stdout in that order, while a usage error or a
 * model that cannot be found goes through report_error. The exit status tells these cases apart,
 * so a script need not read the text.
 */
#include "cli/check_command.h"

#include <iostream>

#include "check/model_check.h"
#include "cli/messages.h"
#include "cli/study_command.h"
#include "netlist/spice_number.h"

namespace ams {

namespace {

const char *const kHelp = "Usage: ams-host check-model MODEL [--models DIR]... [name=value]...\n"
                          "\n"
                          "Loads the plug-in MODEL.so and its interface file MODEL.json, elaborates one\n"
                          "instance and checks it at a few points: its Jacobian against central\n"
                          "differences of its flows, every pin's flow set in real and AC mode, the AC\n"
                          "terms and flows against the real Jacobian, its across and through\n"
                          "quantities against the pins the interface file binds them to, and its\n"
                          "end-of-computation callback. Exit status 1 when anything is found.\n"
                          "\n"
                          "  --models DIR   look for the plug-in in DIR first (may be repeated)\n"
                          "  name=value     a generic's value, or a pin or input quantity held at\n"
                          "                 that value (else each takes a spread of values by nature)\n"
                          "  -h, --help     show this help\n";

// Parsed arguments, or the usage error.
Expected<CheckRequest> parse_check_args(const std::vector<std::string> &args, bool &help)
{
    CheckRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-h" || a == "--help") {
            // Ends the parsing at once, so the request may lack a model; the caller must look at
            // `help` before using it. A bad argument ahead of --help is still reported as an
            // error.
            help = true;
            return request;
        }
        if (a == "--models" || a.rfind("--models=", 0) == 0) {
            // "--models" has 8 characters, so anything longer that got here is the joined form:
            // "--models=build" yields "build" from index 9. The separate form takes the next
            // argument, whatever it looks like, and moves i past it.
            const bool joined = a.size() > 8;
            if (!joined && i + 1 >= args.size())
                return Error{"option '--models' needs a value"};
            request.model_dirs.push_back(joined ? a.substr(9) : args[++i]);
            continue;
        }
        if (a.size() > 1 && a[0] == '-')
            return Error{"unknown option '" + a + "' (see ams-host check-model --help)"};
        // Only the first '=' splits the argument, and an argument without one is the model's name.
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            if (!request.model.empty())
                return Error{"one model at a time: '" + request.model + "' and '" + a + "'"};
            request.model = a;
            continue;
        }
        const std::optional<double> v = parse_spice_number(a.substr(eq + 1));
        // Refuses an empty name such as "=5" as well as a value that parse_spice_number does not
        // accept.
        if (eq == 0 || !v)
            return Error{"'" + a + "' is not name=number"};
        request.values.emplace_back(a.substr(0, eq), *v);
    }
    if (request.model.empty())
        return Error{"no model given (see ams-host check-model --help)"};
    return request;
}

} // namespace

int run_check_model(const std::vector<std::string> &args)
{
    bool help = false;
    Expected<CheckRequest> request = parse_check_args(args, help);
    if (help) {
        std::cout << kHelp;
        return kOk;
    }
    if (!request) {
        report_error(request.error().message);
        return kUsage;
    }
    Expected<CheckReport> report = check_model(*request);
    if (!report) {
        report_error(report.error().message);
        return kFailed;
    }
    for (const std::string &note : report->notes)
        std::cout << "note: " << note << "\n";
    for (const std::string &finding : report->findings)
        std::cout << finding << "\n";
    std::cout << report->summary() << "\n";
    // A check that ran but found something returns the same status as one that could not run; a
    // usage error has its own.
    return report->findings.empty() ? kOk : kFailed;
}

} // namespace ams
