// The compressed-column pattern of the MNA matrix: the entries the
// elements stamp, collected once per circuit, and the slot of each in the
// value arrays the solver factors.
#ifndef AMS_SIM_LINEAR_SPARSE_PATTERN_H
#define AMS_SIM_LINEAR_SPARSE_PATTERN_H

#include <utility>
#include <vector>

namespace ams {

class SparsePattern {
public:
    explicit SparsePattern(int n = 0) : n_(n) {}
    // Negative indices (ground) are ignored.
    void add(int row, int col);
    void finalize();

    int size() const { return n_; }
    int nonzeros() const { return static_cast<int>(row_index_.size()); }
    // Slot of (row, col) in a value array, -1 when either index is ground.
    // The entry must have been added.
    int position(int row, int col) const;
    const std::vector<int> &col_start() const { return col_start_; }
    const std::vector<int> &row_index() const { return row_index_; }

private:
    int n_;
    std::vector<std::pair<int, int>> entries_; // (col, row) until finalize
    std::vector<int> col_start_;
    std::vector<int> row_index_;
};

} // namespace ams

#endif
