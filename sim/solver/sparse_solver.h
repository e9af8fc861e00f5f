// Sparse LU for the MNA system: a compressed-column pattern fixed once per
// circuit, one symbolic analysis shared by the real and complex
// factorisations, and numeric refactorisation while the pivots stay sound.
#ifndef AMS_SIM_SPARSE_SOLVER_H
#define AMS_SIM_SPARSE_SOLVER_H

#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"

namespace ams {

struct KluState; // the KLU objects, kept out of this header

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

class SparseLu {
public:
    // unknown_names name the rows/columns in the "singular matrix" message.
    SparseLu(const SparsePattern &pattern, std::vector<std::string> unknown_names);
    ~SparseLu();
    SparseLu(const SparseLu &) = delete;
    SparseLu &operator=(const SparseLu &) = delete;

    // Factor values laid out by the pattern; then solve rhs in place.
    Status factor(const std::vector<double> &values);
    Status solve(std::vector<double> &rhs);
    Status factor(const std::vector<std::complex<double>> &values);
    Status solve(std::vector<std::complex<double>> &rhs);

private:
    std::vector<std::string> names_;
    std::unique_ptr<KluState> klu_;
};

} // namespace ams

#endif
