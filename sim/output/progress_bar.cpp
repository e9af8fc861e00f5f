/*
 * Redraws a text bar in place on stderr by starting each write with a carriage return. update()
 * draws only when the whole percent changes, and the destructor calls finish() so that no bar
 * outlives its object. drawn_ tells whether a bar is on screen, so a repeated finish() writes
 * nothing.
 */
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
    // Written as a negation so that NaN is turned away along with negative values.
    if (!enabled_ || !(fraction >= 0.0))
        return;
    if (fraction >= 1.0) { // done: out of the way of what the analysis prints
        finish();
        return;
    }
    const int percent = static_cast<int>(std::floor(fraction * 100.0));
    if (percent == last_percent_)
        return;
    // last_percent_ stays unchanged here, so this percent can still be drawn once the quiet time
    // is over.
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < kQuietStart)
        return;
    last_percent_ = percent;
    drawn_ = true;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string line = "\r" + label_ + " [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kWidth - filled), ' ');
    char tail[16];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    put(line + tail);
}

void ProgressBar::finish()
{
    if (!drawn_)
        return;
    drawn_ = false;
    // The 8 covers the two characters before the bar and the six after it.
    put("\r" + std::string(label_.size() + kWidth + 8, ' ') + "\r");
}

} // namespace ams
