// Where a running analysis is, e.g. "time=0.001", for messages. A transient
// sets it at every step, so a time is kept as a number and made into text
// only when a message asks for it.
#ifndef AMS_SIM_ENGINE_POINT_LABEL_H
#define AMS_SIM_ENGINE_POINT_LABEL_H

#include <string>

#include "common/number_text.h"

namespace ams {

class PointLabel {
public:
    PointLabel &operator=(std::string text)
    {
        text_ = std::move(text);
        time_pending_ = false;
        return *this;
    }
    // "time=" and the time, as format_number writes it.
    void set_time(double t)
    {
        time_ = t;
        time_pending_ = true;
    }
    void clear() { *this = std::string(); }

    const std::string &text() const
    {
        if (time_pending_) {
            text_ = "time=" + format_number(time_);
            time_pending_ = false;
        }
        return text_;
    }
    // Messages take it as the text it stands for.
    operator const std::string &() const { return text(); }
    bool empty() const { return text().empty(); }

private:
    mutable std::string text_;
    mutable bool time_pending_ = false;
    double time_ = 0.0;
};

} // namespace ams

#endif
