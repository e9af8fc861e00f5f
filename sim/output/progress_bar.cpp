#include "output/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ams {

namespace {

constexpr int kWidth = 40;
constexpr auto kQuietStart = std::chrono::milliseconds(300);

void put(const std::string &s)
{
    std::fputs(s.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled), start_(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(double fraction)
{
    if (!enabled_ || !(fraction >= 0.0))
        return;
    if (fraction >= 1.0) { // done: out of the way of what the analysis prints
        finish();
        return;
    }
    const int percent = static_cast<int>(std::floor(fraction * 100.0));
    if (percent == last_percent_)
        return;
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < kQuietStart)
        return;
    last_percent_ = percent;
    char tail[16];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    draw(fraction, tail);
}

void ProgressBar::update_count(size_t done, size_t total)
{
    if (!enabled_ || total == 0 || done == last_done_)
        return;
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < kQuietStart)
        return;
    last_done_ = done;
    draw(static_cast<double>(done) / static_cast<double>(total),
         "] " + std::to_string(done) + "/" + std::to_string(total) + " points");
}

void ProgressBar::draw(double fraction, const std::string &tail)
{
    drawn_ = true;
    const int filled = static_cast<int>(std::min(fraction, 1.0) * kWidth);
    std::string line = "\r" + label_ + " [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kWidth - filled), ' ');
    line += tail;
    // A shorter line than the last leaves no tail of it.
    const size_t width = line.size() - 1;
    if (width < drawn_width_)
        line.append(drawn_width_ - width, ' ');
    drawn_width_ = std::max(drawn_width_, width);
    put(line);
}

void ProgressBar::finish()
{
    if (!drawn_)
        return;
    drawn_ = false;
    put("\r" + std::string(drawn_width_, ' ') + "\r");
}

} // namespace ams
