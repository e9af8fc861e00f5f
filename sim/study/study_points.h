// The points of a study: every combination of the values of its steps, the
// last step varying fastest, numbered from 0 in that order. A deck without
// .step is a study of one point.
#ifndef AMS_SIM_STUDY_STUDY_POINTS_H
#define AMS_SIM_STUDY_STUDY_POINTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "common/expected.h"

namespace ams {

// One step of a study as its results show it: a column name and its values.
struct StepAxis {
    std::string name;
    std::vector<double> values;
};

class StudyPoints {
public:
    explicit StudyPoints(std::vector<StepAxis> axes);

    size_t count() const { return count_; }
    const std::vector<StepAxis> &axes() const { return axes_; }
    std::vector<std::string> names() const;
    // The value of each step at point `index` (< count()).
    std::vector<double> values(size_t index) const;
    // "r=1000 vamb=40", for messages and legends; empty without steps.
    std::string label(size_t index) const;

private:
    std::vector<StepAxis> axes_;
    size_t count_ = 1;
};

// --shard K/N: the points whose number (from 1) is congruent to K modulo N.
struct Shard {
    size_t k = 1;
    size_t n = 1;
    bool holds(size_t index) const { return (index + 1) % n == k % n; }
};

// "K/N" with 1 <= K <= N.
Expected<Shard> parse_shard(const std::string &text);

// A value as briefly as it reads back exactly: 0.1, 1000, 2.2e-06.
std::string brief_number(double v);

} // namespace ams

#endif
