// Complex factors of several systems of one pattern at once (the
// frequencies of an AC sweep), one system a lane: P (R \ A) Q = L U + F in
// block upper triangular form, with the pivots a factorisation by the
// library chose for the first system. factor_and_solve() makes each lane's
// factors with those pivots and solves with them, and rcond() tells each
// lane's conditioning, each with the library's arithmetic in the library's
// order (its refactorisation, conditioning check and solve), so every lane
// gets the library's values for its system to the bit.
// It is faster because the refactorisation and the sweeps are chains of
// dependent divisions from one unknown to the next: the lanes run two such
// chains side by side where the library runs one. Each pivot's half of the
// complex division is worked out once for every division by it, along a
// chain of unknowns (a ladder, a line) the entry into the next unknown
// stays in a register, and each block's forward sweep goes along with its
// refactorisation.
#ifndef AMS_SIM_LINEAR_COMPLEX_LANE_FACTORS_H
#define AMS_SIM_LINEAR_COMPLEX_LANE_FACTORS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "linear/complex_lanes.h"
#include "linear/formed_values.h"

namespace ams {

// The pattern of factors made by the library, indices in pivot order.
struct ComplexFactorPattern {
    int n = 0;
    const int *col_start = nullptr, *row_index = nullptr; // the matrix, compressed columns
    const int *col_perm = nullptr;    // original column of pivot column k
    const int *block_start = nullptr; // each diagonal block's first pivot, then n
    int blocks = 0;
    std::vector<int> row_perm; // original row of pivot row k
    // Column k of L (without its unit diagonal) and of U (without its
    // diagonal), rows in the order the library keeps them: the order of
    // the refactorisation's updates.
    std::vector<int> l_start, l_row, u_start, u_row;
    // F, the entries above the diagonal blocks, by column.
    std::vector<int> off_start, off_row;
};

class ComplexLaneFactors {
public:
    static constexpr int kLanes = complex_lanes::kWidth;

    void assign_pattern(const ComplexFactorPattern &p);

    // New factors of each lane's matrix values a[lane] (the pattern's
    // entries, in order) with the pivots in hand, and the solution of the
    // lane's A x = b[lane] with them (b in the original order), kept for
    // write_solutions(). Bit `lane` of the result is set where the
    // library's refactorisation fails for that system (a zero pivot in a
    // block of more than one); that lane's solution is then unusable.
    // With `formed`, a[lane] holds only the given entries, and the others
    // are formed at omega[lane].
    unsigned factor_and_solve(const Cx *const a[kLanes], const Cx *const b[kLanes],
                              const FormedValues *formed = nullptr, const double *omega = nullptr);
    // min |pivot| / max |pivot| of the lane, 0 for a zero or NaN pivot or a
    // ratio that comes out NaN or zero.
    double rcond(int lane) const { return rcond_[lane]; }
    // The last solutions into b[lane] for each lane whose bit is set.
    void write_solutions(Cx *const b[kLanes], unsigned lanes) const;

private:
    // Each lane's matrix as the sweeps read it.
    struct LaneMatrix {
        const Cx *const *a;
        const FormedValues *formed;
        complex_lanes::V omega;
    };
    template <bool Wide, bool Formed>
    unsigned factor_and_solve_lanes(const LaneMatrix &a, const Cx *const b[kLanes]);
    template <bool Formed>
    void scale_rows(const LaneMatrix &a);
    template <bool Formed>
    void scatter(int k, int k1, bool single, int &poff, const LaneMatrix &a);

    using CxV = complex_lanes::CxV;
    // A divisor as kept: its mask apart, a bit a lane.
    struct KeptDivisor {
        complex_lanes::V r, den;
    };

    int n_ = 0;
    std::vector<int> block_start_, row_perm_, col_perm_;
    // The matrix's pattern (which must outlive the factors) and each
    // original row's pivot row; where each block's entries of F begin.
    const int *col_start_ = nullptr, *row_index_ = nullptr;
    std::vector<int> pinv_, block_off_start_;
    // L by column, the entry into the next row (k + 1) apart where
    // lower_has_next_: kept in lower_next_[next_slot_[k]] where a later
    // column reads it, else only carried to the next column.
    std::vector<int> l_start_, l_row_, next_slot_;
    std::vector<CxV> lower_, lower_next_;
    std::vector<uint8_t> lower_has_next_;
    // U by column in the library's order (the order of the updates). Where
    // a column's last entry is in the row before it and that row's L has
    // its next entry (a chain), that entry is upper_next_[k] instead.
    std::vector<int> u_start_, u_row_;
    std::vector<CxV> upper_, upper_next_;
    std::vector<uint8_t> chain_;
    std::vector<KeptDivisor> divisor_;
    std::vector<uint8_t> real_major_;
    std::vector<int> off_start_, off_row_;
    std::vector<CxV> off_value_;
    std::vector<complex_lanes::V> row_scale_;     // by original row
    std::vector<CxV> work_;                   // X, zero between uses
    std::vector<CxV> solution_;               // y, in pivot order
    double rcond_[kLanes] = {};
};

} // namespace ams

#endif
