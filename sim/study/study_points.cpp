/*
 * Decodes a point number into the value each step takes there, and builds the texts users see from
 * it. The number is read as a mixed-radix integer with one digit per axis, so no table of
 * combinations is kept.
 */
#include "study/study_points.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ams {

StudyPoints::StudyPoints(std::vector<StepAxis> axes) : axes_(std::move(axes))
{
    // No axes leave the count at 1; an axis without values makes it 0.
    for (const StepAxis &a : axes_)
        count_ *= a.values.size();
}

std::vector<std::string> StudyPoints::names() const
{
    std::vector<std::string> out;
    for (const StepAxis &a : axes_)
        out.push_back(a.name);
    return out;
}

std::vector<double> StudyPoints::values(size_t index) const
{
    std::vector<double> out(axes_.size());
    // The last axis is the lowest digit: with axes of 2 and 3 values, index 4 gives 4 % 3 = 1 on
    // the last and 4 / 3 = 1 on the first.
    for (size_t k = axes_.size(); k-- > 0;) {
        const size_t n = axes_[k].values.size();
        out[k] = axes_[k].values[index % n];
        index /= n;
    }
    return out;
}

std::string StudyPoints::label(size_t index) const
{
    const std::vector<double> v = values(index);
    std::string out;
    for (size_t k = 0; k < axes_.size(); ++k)
        out += (k ? " " : "") + axes_[k].name + "=" + brief_number(v[k]);
    return out;
}

Expected<Shard> parse_shard(const std::string &text)
{
    const Error bad{"--shard wants K/N with 1 <= K <= N, e.g. --shard 2/8; got '" + text + "'"};
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size())
        return bad;
    auto whole = [](const std::string &s, size_t &out) {
        // Nine digits fit a 32-bit unsigned long, so std::stoul cannot throw.
        if (s.empty() || s.size() > 9)
            return false;
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        out = std::stoul(s);
        return true;
    };
    Shard shard;
    if (!whole(text.substr(0, slash), shard.k) || !whole(text.substr(slash + 1), shard.n) || shard.k < 1 ||
        shard.k > shard.n)
        return bad;
    return shard;
}

std::string brief_number(double v)
{
    char buf[40];
    // 17 significant digits bring back any finite binary64, so the last try is exact.
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

} // namespace ams
