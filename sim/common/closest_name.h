// "Did you mean": the candidate nearest a mistyped name, by edit distance
// without regard to case, when it is near enough to be what was meant.
#ifndef AMS_SIM_COMMON_CLOSEST_NAME_H
#define AMS_SIM_COMMON_CLOSEST_NAME_H

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ams {

// Levenshtein distance, letters compared without case.
inline size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The nearest candidate within a third of the name's length (at least
// one edit), else empty.
inline std::string closest_name(const std::string &name, const std::vector<std::string> &candidates)
{
    std::string best;
    size_t best_distance = std::max<size_t>(1, name.size() / 3) + 1;
    for (const std::string &c : candidates) {
        const size_t d = edit_distance(name, c);
        if (d < best_distance) {
            best_distance = d;
            best = c;
        }
    }
    return best;
}

} // namespace ams

#endif
