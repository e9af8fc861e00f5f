// The model's real-mode Jacobian at a point against central differences of
// its own flows: wrong entries, entries it depends on but never reserved,
// locations it reserves but never fills.
#ifndef AMS_SIM_CHECK_JACOBIAN_CHECK_H
#define AMS_SIM_CHECK_JACOBIAN_CHECK_H

#include "check/findings.h"
#include "check/model_probe.h"

namespace ams {

class JacobianCheck {
public:
    JacobianCheck(CheckBench &bench, ModelProbe &probe, Findings &findings);

    // `base` is the evaluation at the point; an evaluation that fails is
    // the error.
    Status at_point(size_t point, const RealSample &base);
    // After every point: the locations no evaluation added a term to.
    void unfilled_locations();

private:
    // d what(row)/d column for every row, from the values a step above and
    // below, against the terms of the locations at (row, column).
    void compare_column(size_t col, double step, const std::vector<double> &above, const std::vector<double> &below,
                        const std::vector<double> &terms, const std::string &what, const std::string &where);

    CheckBench &bench_;
    ModelProbe &probe_;
    Findings &findings_;
    std::vector<JacobianColumn> columns_;
    std::vector<unsigned char> filled_; // per location, over every point
};

} // namespace ams

#endif
