// Host messages from plug-ins, folded so that a message a model repeats in
// every iteration shows once with its count.
#ifndef AMS_SIM_COMMON_WARNING_LOG_H
#define AMS_SIM_COMMON_WARNING_LOG_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ams {

class WarningLog {
public:
    // source: who reported (an instance name); point: where the analysis was,
    // e.g. "time=0.001". Repeats of (source, message) are counted; the first
    // point is the one shown.
    void add(const std::string &source, const std::string &point, const std::string &message);
    // "warning: N1 at time=0.001: Divide by 0 error (repeated 5 times)"
    std::vector<std::string> lines() const;
    void clear();
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::string source, point, message;
        long count = 0;
    };
    std::vector<Entry> entries_; // first-seen order
    std::map<std::pair<std::string, std::string>, size_t> index_;
};

} // namespace ams

#endif
