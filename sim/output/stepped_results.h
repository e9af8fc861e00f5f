// A study's results and measurements, point by point, as its writers take them.
#ifndef AMS_SIM_OUTPUT_STEPPED_RESULTS_H
#define AMS_SIM_OUTPUT_STEPPED_RESULTS_H

#include <string>
#include <vector>

#include "measure/measurements.h"
#include "results/results.h"

namespace ams {

// One analysis across the points of a study: the names of the steps, and
// for each point its step values, its label and its results.
struct SteppedResults {
    std::vector<std::string> step_names;
    struct Point {
        std::vector<double> values;
        std::string label; // "r=1000 run=3"
        Results results;
    };
    std::vector<Point> points;
};

// A study's measurements: the names of the steps, and for each point its
// step values and its measurements.
struct SteppedMeasurements {
    std::vector<std::string> step_names;
    struct Point {
        std::vector<double> values;
        std::vector<MeasureResult> results;
    };
    std::vector<Point> points;
};

} // namespace ams

#endif
