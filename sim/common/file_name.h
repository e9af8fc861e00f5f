// The name of a deck file as a location holds it: one shared copy of each
// distinct name for the whole process, so the locations of a million
// elements cost no string each.
#ifndef AMS_SIM_COMMON_FILE_NAME_H
#define AMS_SIM_COMMON_FILE_NAME_H

#include <mutex>
#include <ostream>
#include <string>
#include <unordered_set>

namespace ams {

class FileName {
public:
    FileName() = default;
    // Implicit, so that a location is written {file, line, column}.
    FileName(const std::string &name) : name_(intern(name)) {}
    FileName(const char *name) : FileName(std::string(name)) {}

    const std::string &str() const { return name_ ? *name_ : none(); }
    operator const std::string &() const { return str(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const FileName &a, const FileName &b) { return a.str() == b.str(); }
    friend bool operator==(const FileName &a, const std::string &b) { return a.str() == b; }
    friend bool operator==(const FileName &a, const char *b) { return a.str() == b; }
    friend std::ostream &operator<<(std::ostream &out, const FileName &f) { return out << f.str(); }

private:
    static const std::string &none()
    {
        static const std::string empty;
        return empty;
    }
    // Elements of an unordered_set stay where they are as it grows. Decks
    // may be read on several threads at once.
    static const std::string *intern(const std::string &name)
    {
        static std::mutex guard;
        static std::unordered_set<std::string> names;
        const std::lock_guard<std::mutex> lock(guard);
        return &*names.insert(name).first;
    }

    const std::string *name_ = nullptr;
};

} // namespace ams

#endif
