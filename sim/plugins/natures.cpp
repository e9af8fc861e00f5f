#include "plugins/natures.h"

#include <algorithm>

#include "common/names.h"

namespace ams {

namespace {

// Insertions, deletions and substitutions from a to b.
size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

const std::vector<std::string> &known_natures()
{
    static const std::vector<std::string> names = {"electrical", "thermal"};
    return names;
}

bool is_known_nature(const std::string &name)
{
    const std::vector<std::string> &known = known_natures();
    return std::find(known.begin(), known.end(), lower_case(name)) != known.end();
}

std::string closest_nature(const std::string &name)
{
    const std::string lower = lower_case(name);
    std::string best;
    size_t best_distance = 0;
    for (const std::string &known : known_natures()) {
        const size_t d = edit_distance(lower, known);
        if (best.empty() || d < best_distance) {
            best = known;
            best_distance = d;
        }
    }
    return best;
}

} // namespace ams
