// A one-line progress bar on stderr for long sweeps. It stays silent for
// the first moments so quick analyses print nothing, and erases itself.
#ifndef AMS_SIM_OUTPUT_PROGRESS_BAR_H
#define AMS_SIM_OUTPUT_PROGRESS_BAR_H

#include <chrono>
#include <cstddef>
#include <string>

namespace ams {

bool stderr_is_terminal();

class ProgressBar {
public:
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Erases the bar once the fraction reaches 1.
    void update(double fraction);
    // For studies: the bar shows points done of the total.
    void update_count(size_t done, size_t total);
    void finish(); // erases the bar if it was drawn

private:
    void draw(double fraction, const std::string &tail);
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    int last_percent_ = -1;
    size_t last_done_ = 0;
    size_t drawn_width_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace ams

#endif
