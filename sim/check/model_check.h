// check-model: a model plug-in evaluated on its own at a few points, its
// Jacobian, flows, quantities and callback checked against what they must
// be. Findings are values; the command line prints them.
#ifndef AMS_SIM_CHECK_MODEL_CHECK_H
#define AMS_SIM_CHECK_MODEL_CHECK_H

#include <string>
#include <vector>

#include "check/check_bench.h"
#include "common/expected.h"

namespace ams {

struct CheckReport {
    std::string model;
    std::vector<std::string> notes;    // what the check assumed
    std::vector<std::string> findings; // each names its pin, quantity or location
    size_t points = 0;
    size_t locations = 0;
    std::string summary() const;
};

// An error only when the model cannot be found; everything wrong with the
// model, its interface file or the values asked for is a finding.
Expected<CheckReport> check_model(const CheckRequest &request);

} // namespace ams

#endif
