/*
 * Gathers (column, row) pairs and packs them into compressed columns whose sorted, unique rows let
 * position find a slot by binary search. add merely appends, duplicates included, and finalize
 * must run before position. finalize rebuilds from the pending pairs alone and then drops them, so
 * a second call keeps nothing from the first.
 */
#include "linear/sparse_pattern.h"

#include <algorithm>

namespace ams {

void SparsePattern::add(int row, int col)
{
    if (row >= 0 && col >= 0)
        entries_.emplace_back(col, row);
}

// Entries bucketed by column, then each column's few rows sorted and made
// unique: linear in the entries.
void SparsePattern::finalize()
{
    const size_t n = static_cast<size_t>(n_);
    std::vector<int> start(n + 1, 0);
    // Counted one place up, so the running sum yields starts: columns of 2, 0 and 3 entries give
    // 0, 2, 2, 5.
    for (const auto &e : entries_)
        ++start[static_cast<size_t>(e.first) + 1];
    for (size_t c = 0; c < n; ++c)
        start[c + 1] += start[c];
    std::vector<int> rows(entries_.size());
    {
        // A moving copy; start itself must survive as the column bounds below.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const auto &e : entries_)
            rows[static_cast<size_t>(fill[static_cast<size_t>(e.first)]++)] = e.second;
    }
    entries_.clear();
    entries_.shrink_to_fit();
    col_start_.assign(n + 1, 0);
    row_index_.clear();
    row_index_.reserve(rows.size());
    for (size_t c = 0; c < n; ++c) {
        const auto first = rows.begin() + start[c], last = rows.begin() + start[c + 1];
        std::sort(first, last);
        row_index_.insert(row_index_.end(), first, std::unique(first, last));
        col_start_[c + 1] = static_cast<int>(row_index_.size());
    }
    row_index_.shrink_to_fit();
}

int SparsePattern::position(int row, int col) const
{
    if (row < 0 || col < 0)
        return -1;
    const auto first = row_index_.begin() + col_start_[col];
    const auto last = row_index_.begin() + col_start_[col + 1];
    const auto it = std::lower_bound(first, last, row);
    // lower_bound stops at the first row not below the wanted one, which may be another row.
    if (it == last || *it != row)
        return -1;
    return static_cast<int>(it - row_index_.begin());
}

} // namespace ams
