// What one point of a study produced, as it travels from the process that
// ran it to the outputs and into part files.
#ifndef AMS_SIM_STUDY_POINT_RECORD_H
#define AMS_SIM_STUDY_POINT_RECORD_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/results.h"
#include "common/expected.h"
#include "measure/measurements.h"

namespace ams {

struct PointRecord {
    uint64_t index = 0;                                   // the point's number in the study, from 0
    std::vector<Results> analyses;                        // those that completed, in deck order
    std::vector<std::vector<MeasureResult>> measurements; // of each completed analysis
    std::vector<std::string> notes;                       // about the circuit as built at this point
    bool failed = false;
    std::string error; // why it failed: the first error, as the engine words it
};

std::string encode_record(const PointRecord &record);
// Error when the bytes are not one whole record.
Expected<PointRecord> decode_record(std::string_view bytes);

} // namespace ams

#endif
