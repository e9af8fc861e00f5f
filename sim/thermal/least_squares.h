// Small dense least-squares problems: min |A x - b| by Householder QR, and
// the same with x >= 0 (Lawson and Hanson's active-set method).
#ifndef AMS_SIM_THERMAL_LEAST_SQUARES_H
#define AMS_SIM_THERMAL_LEAST_SQUARES_H

#include <cstddef>
#include <vector>

namespace ams::thermal {

// Row-major m x n.
struct Matrix {
    size_t rows = 0, cols = 0;
    std::vector<double> a;
    Matrix(size_t m, size_t n) : rows(m), cols(n), a(m * n, 0.0) {}
    double &at(size_t i, size_t j) { return a[i * cols + j]; }
    double at(size_t i, size_t j) const { return a[i * cols + j]; }
};

// rows >= cols; a column that is zero or dependent on the others gets 0.
std::vector<double> least_squares(Matrix a, std::vector<double> b);
std::vector<double> nonnegative_least_squares(const Matrix &a, const std::vector<double> &b);

} // namespace ams::thermal

#endif
