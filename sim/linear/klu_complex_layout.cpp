#include "linear/klu_complex_layout.h"

namespace ams {

namespace {

// A block's storage holds, for each column of L and of U, its row indices
// and then its values, in units of one complex value; a block of one pivot
// has only that pivot.
const int *block_column_rows(const Cx *block, int start) { return reinterpret_cast<const int *>(block + start); }

} // namespace

bool read_complex_pattern(const klu_symbolic &symbolic, const klu_numeric &numeric, const klu_common &common,
                          const int *ap, const int *ai, ComplexFactorPattern &p)
{
    if (common.scale != 2 || !numeric.Rs)
        return false;
    const size_t n = static_cast<size_t>(numeric.n);
    p.n = numeric.n;
    p.col_start = ap;
    p.row_index = ai;
    p.col_perm = symbolic.Q;
    p.row_perm.assign(numeric.Pnum, numeric.Pnum + n);
    p.block_start = symbolic.R;
    p.blocks = symbolic.nblocks;
    p.off_start.assign(numeric.Offp, numeric.Offp + n + 1);
    p.off_row.assign(numeric.Offi, numeric.Offi + numeric.Offp[n]);
    p.l_start.assign(1, 0);
    p.u_start.assign(1, 0);
    for (int block = 0; block < symbolic.nblocks; ++block) {
        const int k1 = symbolic.R[block], k2 = symbolic.R[block + 1];
        const Cx *lu = static_cast<const Cx *>(numeric.LUbx[block]);
        for (int k = k1; k < k2; ++k) {
            if (k2 - k1 > 1) {
                const int *l = block_column_rows(lu, numeric.Lip[k]);
                for (int q = 0; q < numeric.Llen[k]; ++q)
                    p.l_row.push_back(k1 + l[q]);
                const int *u = block_column_rows(lu, numeric.Uip[k]);
                for (int q = 0; q < numeric.Ulen[k]; ++q)
                    p.u_row.push_back(k1 + u[q]);
            }
            p.l_start.push_back(static_cast<int>(p.l_row.size()));
            p.u_start.push_back(static_cast<int>(p.u_row.size()));
        }
    }
    return true;
}

} // namespace ams
