#include "linear/complex_lane_factors.h"

namespace ams {

void ComplexLaneFactors::assign_pattern(const ComplexFactorPattern &p)
{
    const int n = p.n;
    const size_t count = static_cast<size_t>(n);
    const CxV zero = complex_lanes::zero_cx();
    n_ = n;
    block_start_.assign(p.block_start, p.block_start + p.blocks + 1);
    row_perm_ = p.row_perm;
    col_perm_.assign(p.col_perm, p.col_perm + count);
    col_start_ = p.col_start;
    row_index_ = p.row_index;

    l_start_.assign(1, 0);
    l_row_.clear();
    lower_has_next_.assign(count, 0);
    for (int k = 0; k < n; ++k) {
        for (int q = p.l_start[static_cast<size_t>(k)]; q < p.l_start[static_cast<size_t>(k) + 1]; ++q) {
            const int row = p.l_row[static_cast<size_t>(q)];
            if (row == k + 1)
                lower_has_next_[static_cast<size_t>(k)] = 1;
            else
                l_row_.push_back(row);
        }
        l_start_.push_back(static_cast<int>(l_row_.size()));
    }
    lower_.assign(l_row_.size(), zero);

    // U without the chains' entries, which upper_next_ holds.
    u_start_.assign(1, 0);
    u_row_.clear();
    chain_.assign(count, 0);
    for (int k = 0; k < n; ++k) {
        const size_t c = static_cast<size_t>(k);
        const int first = p.u_start[c], end = p.u_start[c + 1];
        chain_[c] = k > 0 && end > first && p.u_row[static_cast<size_t>(end) - 1] == k - 1 && lower_has_next_[c - 1];
        u_row_.insert(u_row_.end(), p.u_row.begin() + first, p.u_row.begin() + (end - (chain_[c] ? 1 : 0)));
        u_start_.push_back(static_cast<int>(u_row_.size()));
    }
    upper_.assign(u_row_.size(), zero);
    upper_next_.assign(count, zero);
    // An entry into the next row is read again only by a later column whose
    // U reaches its column other than as a chain's (which carries it in a
    // register): only those are kept.
    std::vector<uint8_t> read_later(count, 0);
    for (int row : u_row_)
        read_later[static_cast<size_t>(row)] = 1;
    next_slot_.assign(count, -1);
    int kept = 0;
    for (size_t k = 0; k < count; ++k)
        if (lower_has_next_[k] && read_later[k])
            next_slot_[k] = kept++;
    lower_next_.assign(static_cast<size_t>(kept), zero);

    off_start_ = p.off_start;
    off_row_ = p.off_row;
    off_value_.assign(off_row_.size(), zero);
    divisor_.assign(count, {complex_lanes::splat(1.0), complex_lanes::splat(1.0)});
    real_major_.assign(count, 0);
    row_scale_.assign(count, complex_lanes::splat(1.0));
    work_.assign(count, zero);
    solution_.assign(count, zero);

    // Where the library's refactorisation scatters each entry: a row of an
    // earlier block goes to the next entry of F (while F has room), any
    // other to its row of the block. Where each block's entries of F begin,
    // as the library counts them from the first block.
    pinv_.assign(count, 0);
    for (int k = 0; k < n; ++k)
        pinv_[static_cast<size_t>(row_perm_[static_cast<size_t>(k)])] = k;
    const int nzoff = p.off_start[count];
    int poff = 0;
    block_off_start_.assign(1, 0);
    for (int block = 0; block < p.blocks; ++block) {
        const int k1 = p.block_start[block], k2 = p.block_start[block + 1];
        for (int k = k1; k < k2; ++k) {
            const int col = col_perm_[static_cast<size_t>(k)];
            for (int q = col_start_[col]; q < col_start_[col + 1]; ++q)
                if (pinv_[static_cast<size_t>(row_index_[q])] < k1 && poff < nzoff)
                    ++poff;
        }
        block_off_start_.push_back(poff);
    }
}

} // namespace ams
