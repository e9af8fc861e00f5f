// A real refactorisation of our own: new values of the same pattern
// factored with the pivots the library's factorisation chose, written
// straight into the layout the solves sweep. It does the library's
// refactorisation operation for operation (its row scaling, the
// left-looking update in the order the library keeps U, the pivot
// divisions) and its conditioning check, so every factor and the rcond
// figure are the library's to the bit. It saves the library's own storage
// being filled and then copied out value by value, and along a chain of
// unknowns (a ladder) L's entry into the next pivot stays in a register
// instead of making a round trip through memory, which is the latency from
// one pivot to the next.
#ifndef AMS_SIM_LINEAR_REAL_REFACTOR_H
#define AMS_SIM_LINEAR_REAL_REFACTOR_H

#include <vector>

namespace ams {

class TriangularFactors;

// The library's row scalings: each row by its largest magnitude, or by the
// sum of its magnitudes.
enum class RowScaling { kMax, kSum };

class RealRefactor {
public:
    // For the factors just laid out in `t`, of the matrix with compressed
    // columns col_start/row_index; false when their layout cannot be
    // followed (the library's refactorisation must serve then).
    bool plan(const TriangularFactors &t, const int *col_start, const int *row_index, RowScaling scaling);
    // New factors in `t` of matrix values `a` (the pattern's entries, in
    // order) and their conditioning; false where the library's
    // refactorisation fails, at a zero pivot of a block of more than one.
    // `t` is unusable after a failure until it is laid out afresh.
    bool refactor(const int *col_start, const double *a, TriangularFactors &t);
    // min |pivot| / max |pivot|, 0 for a zero or NaN pivot or a ratio that
    // comes out NaN or zero.
    double rcond() const { return rcond_; }

private:
    void scale_rows(const double *a, TriangularFactors &t) const;

    std::vector<int> pivot_row_; // each matrix entry's row in pivot order
    // Per column of U with an entry in the row before it (laid out apart):
    // where among the column's other entries the library takes it.
    std::vector<int> next_at_;
    RowScaling scaling_ = RowScaling::kMax;
    double rcond_ = 0.0;
};

} // namespace ams

#endif
