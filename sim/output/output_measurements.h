// Measurements as CSV: a run's, and a study's row by row.
#ifndef AMS_SIM_OUTPUT_OUTPUT_MEASUREMENTS_H
#define AMS_SIM_OUTPUT_OUTPUT_MEASUREMENTS_H

#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "measure/measurements.h"

namespace ams {

// "name,value", then one row per measurement; the value is empty for one
// that could not be made.
void write_measurements_csv(std::ostream &out, const std::vector<MeasureResult> &results);
Status write_measurements_file(const std::string &path, const std::vector<MeasureResult> &results);

// As CSV: the same, empty where it could not be made.
void write_stepped_measurements_header(std::ostream &out, const std::vector<std::string> &step_names,
                                       const std::vector<MeasureResult> &results);
void write_stepped_measurements_row(std::ostream &out, const std::vector<double> &values,
                                    const std::vector<MeasureResult> &results);

} // namespace ams

#endif
