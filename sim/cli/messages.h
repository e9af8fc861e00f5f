// How ams-host words what it prints on stderr: errors, warnings and notes.
#ifndef AMS_SIM_CLI_MESSAGES_H
#define AMS_SIM_CLI_MESSAGES_H

#include <set>
#include <string>
#include <vector>

namespace ams {

// Located messages read "file:line:col: error: ...", the others
// "ams-host: error: ..."; `context` (a study point, "point 3 of 12 (r=2k):
// ") follows the marker. A message already marked keeps its marker.
void report_error(const std::string &message, const std::string &context = "");
// "ams-host: warning: ..." (the engine may mark its lines already).
void report_warning(const std::string &message, const std::string &context = "");

// Notes, each distinct line once, none when quiet.
class Notes {
public:
    explicit Notes(bool quiet) : quiet_(quiet) {}
    // Located ones in the form of the errors: "file:line:col: note: ...",
    // `context` (a study point) after the marker. The same note at other
    // points is counted, not shown again, until repeats().
    void located(const std::vector<std::string> &notes, const std::string &context = "");
    void say(const std::string &message); // "ams-host: message"
    // Each note that came at several points, once more with their count.
    void repeats();

private:
    bool quiet_;
    std::set<std::string> shown_;
    std::vector<std::pair<std::string, size_t>> repeated_; // note, further points, in the order first seen
};

} // namespace ams

#endif
