#include "linear/klu_real_layout.h"

#include <string>
#include <vector>

namespace ams {

namespace {

// The values of the real factors just made, read where the library keeps
// them, in the order its extraction would hand them out: each column of a
// block's L (its unit diagonal first) and U (its diagonal last) lies in the
// block's storage as its row indices and then its values, in units of a
// double; a block of one pivot has only that pivot.
void read_real_values(const klu_numeric &numeric, const klu_symbolic &symbolic, TriangularFactors &t)
{
    auto units_of_indices = [](int count) {
        return (static_cast<size_t>(count) * sizeof(int) + sizeof(double) - 1) / sizeof(double);
    };
    const double *udiag = static_cast<const double *>(numeric.Udiag);
    size_t ql = 0, qu = 0;
    for (int block = 0; block < symbolic.nblocks; ++block) {
        const int k1 = symbolic.R[block], k2 = symbolic.R[block + 1];
        if (k2 - k1 == 1) {
            ++ql;
            t.set_upper(qu++, udiag[k1]);
            continue;
        }
        const double *lu = static_cast<const double *>(numeric.LUbx[block]);
        for (int k = k1; k < k2; ++k) {
            ++ql;
            const int llen = numeric.Llen[k], ulen = numeric.Ulen[k];
            const double *lx = lu + numeric.Lip[k] + units_of_indices(llen);
            for (int p = 0; p < llen; ++p)
                t.set_lower(ql++, lx[p]);
            const double *ux = lu + numeric.Uip[k] + units_of_indices(ulen);
            for (int p = 0; p < ulen; ++p)
                t.set_upper(qu++, ux[p]);
            t.set_upper(qu++, udiag[k]);
        }
    }
    t.set_above_blocks(static_cast<const double *>(numeric.Offx));
    t.set_row_scale(numeric.Rs);
}

} // namespace

Status lay_out_real(klu_symbolic &symbolic, klu_numeric &numeric, klu_common &common, bool new_pattern,
                    TriangularFactors &factors)
{
    if (new_pattern) {
        const int n = numeric.n, nblocks = numeric.nblocks;
        const size_t lnz = static_cast<size_t>(numeric.lnz), unz = static_cast<size_t>(numeric.unz);
        const size_t nzoff = static_cast<size_t>(numeric.nzoff), count = static_cast<size_t>(n);
        std::vector<int> lp(count + 1), li(lnz), up(count + 1), ui(unz), fp(count + 1), fi(nzoff + 1);
        std::vector<double> lx(lnz), ux(unz), fx(nzoff + 1);
        std::vector<int> p(count), q(count), r(static_cast<size_t>(nblocks) + 1);
        if (!klu_extract(&numeric, &symbolic, lp.data(), li.data(), lx.data(), up.data(), ui.data(), ux.data(),
                         fp.data(), fi.data(), fx.data(), p.data(), q.data(), nullptr, r.data(), &common))
            return Error{"sparse factors could not be read (KLU status " + std::to_string(common.status) + ")"};
        factors.assign_pattern(n, {lp.data(), li.data()}, {up.data(), ui.data()}, {fp.data(), fi.data()}, p.data(),
                               q.data(), r.data(), nblocks);
    }
    read_real_values(numeric, symbolic, factors);
    return ok_status();
}

} // namespace ams
