/*
 * Keeps the list of pin natures and checks names against it or suggests the nearest, ignoring
 * case.
 */
#include "plugins/natures.h"

#include <algorithm>

#include "common/closest_name.h"
#include "common/names.h"

namespace ams {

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
    // The first name seeds best; a later one must be strictly closer, so a tie goes to the earlier
    // in the list.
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
