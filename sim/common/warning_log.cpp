/*
 * Folds repeated messages: the map gives each source and message pair its position in the list, so
 * the two are filled and cleared together.
 */
#include "common/warning_log.h"

namespace ams {

void WarningLog::add(const std::string &source, const std::string &point, const std::string &message)
{
    const auto key = std::make_pair(source, message);
    auto it = index_.find(key);
    if (it == index_.end()) {
        // A position stays valid when the vector grows. The entry starts at 0 because first
        // sightings and repeats share the increment below.
        it = index_.emplace(key, entries_.size()).first;
        entries_.push_back(Entry{source, point, message, 0});
    }
    ++entries_[it->second].count;
}

std::vector<std::string> WarningLog::lines() const
{
    std::vector<std::string> out;
    for (const Entry &e : entries_) {
        std::string line = "warning: " + e.source;
        if (!e.point.empty())
            line += " at " + e.point;
        line += ": " + e.message;
        if (e.count > 1)
            line += " (repeated " + std::to_string(e.count) + " times)";
        out.push_back(line);
    }
    return out;
}

void WarningLog::clear()
{
    entries_.clear();
    index_.clear();
}

} // namespace ams
