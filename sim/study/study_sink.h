// Where the records of a study's points go, in the order of the points.
#ifndef AMS_SIM_STUDY_STUDY_SINK_H
#define AMS_SIM_STUDY_STUDY_SINK_H

#include "common/expected.h"
#include "study/point_record.h"

namespace ams {

class StudySink {
public:
    virtual ~StudySink() = default;
    // Every point in order, failed ones included.
    virtual Status take(const PointRecord &record) = 0;
};

} // namespace ams

#endif
