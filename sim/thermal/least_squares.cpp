/*
 * Solves by Householder reflections: the matrix is brought to triangular form column by column,
 * the right-hand side is carried along, and back substitution gives x. The nonnegative solver does
 * no factoring of its own; it keeps a set of columns allowed to be nonzero and, through solve_on,
 * solves afresh as that set changes. No state survives a call.
 */
#include "thermal/least_squares.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ams::thermal {

std::vector<double> least_squares(Matrix a, std::vector<double> b)
{
    const size_t m = a.rows, n = a.cols;
    // Holds R's diagonal apart, since the reflector v takes over the diagonal and everything below
    // it in a.
    std::vector<double> diag(n, 0.0);
    double largest = 0.0;
    for (size_t j = 0; j < n && j < m; ++j) {
        double norm = 0.0;
        for (size_t i = j; i < m; ++i)
            norm = std::hypot(norm, a.at(i, j));
        largest = std::max(largest, norm);
        if (norm == 0.0)
            continue;
        // The sign opposite to the pivot's makes the subtraction add magnitudes, so no digits
        // cancel. Column (3, 4) has norm 5: alpha is -5, v is (8, 4), and the reflection turns the
        // column into (-5, 0).
        const double alpha = a.at(j, j) > 0 ? -norm : norm;
        // v = column - alpha e_j, kept in place; H = I - 2 v v' / v'v
        a.at(j, j) -= alpha;
        double vv = 0.0;
        for (size_t i = j; i < m; ++i)
            vv += a.at(i, j) * a.at(i, j);
        for (size_t k = j + 1; k < n; ++k) {
            double s = 0.0;
            for (size_t i = j; i < m; ++i)
                s += a.at(i, j) * a.at(i, k);
            s = 2 * s / vv;
            for (size_t i = j; i < m; ++i)
                a.at(i, k) -= s * a.at(i, j);
        }
        double s = 0.0;
        for (size_t i = j; i < m; ++i)
            s += a.at(i, j) * b[i];
        s = 2 * s / vv;
        for (size_t i = j; i < m; ++i)
            b[i] -= s * a.at(i, j);
        diag[j] = alpha;
    }
    // R x = Q'b; pivots negligible against the largest column drop out
    const double tiny = largest * 1e-13;
    std::vector<double> x(n, 0.0);
    // From the last unknown up; a dropped one stays 0 and so adds nothing to the rows above it.
    for (size_t j = std::min(n, m); j-- > 0;) {
        if (std::abs(diag[j]) <= tiny)
            continue;
        double s = b[j];
        for (size_t k = j + 1; k < n; ++k)
            s -= a.at(j, k) * x[k];
        x[j] = s / diag[j];
    }
    return x;
}

namespace {

// The least-squares solution on the columns in `set`, zero elsewhere.
std::vector<double> solve_on(const Matrix &a, const std::vector<double> &b, const std::vector<size_t> &set)
{
    Matrix sub(a.rows, set.size());
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t k = 0; k < set.size(); ++k)
            sub.at(i, k) = a.at(i, set[k]);
    const std::vector<double> z = least_squares(sub, b);
    std::vector<double> x(a.cols, 0.0);
    for (size_t k = 0; k < set.size(); ++k)
        x[set[k]] = z[k];
    return x;
}

} // namespace

std::vector<double> nonnegative_least_squares(const Matrix &a, const std::vector<double> &b)
{
    const size_t m = a.rows, n = a.cols;
    std::vector<double> x(n, 0.0);
    std::vector<bool> passive(n, false);
    double scale = 0.0;
    for (double v : a.a)
        scale = std::max(scale, std::abs(v));
    double bnorm = 0.0;
    for (double v : b)
        bnorm = std::max(bnorm, std::abs(v));
    // Scaled to the data, so that rounding noise in the gradient is not taken for a gain; when b
    // is all zero, no w exceeds it and x stays 0.
    const double tol = 1e-12 * scale * bnorm * static_cast<double>(m);
    for (size_t outer = 0; outer < 3 * n + 10; ++outer) {
        // gradient w = A'(b - Ax)
        std::vector<double> r = b;
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < n; ++j)
                r[i] -= a.at(i, j) * x[j];
        size_t best = n;
        double wmax = tol;
        for (size_t j = 0; j < n; ++j) {
            if (passive[j])
                continue;
            double w = 0.0;
            for (size_t i = 0; i < m; ++i)
                w += a.at(i, j) * r[i];
            if (w > wmax) {
                wmax = w;
                best = j;
            }
        }
        if (best == n)
            break;
        passive[best] = true;
        for (int inner = 0; inner < static_cast<int>(n) + 1; ++inner) {
            std::vector<size_t> set;
            for (size_t j = 0; j < n; ++j)
                if (passive[j])
                    set.push_back(j);
            const std::vector<double> z = solve_on(a, b, set);
            double alpha = std::numeric_limits<double>::infinity();
            // The longest step from x towards z that leaves no entry negative: x = 2 and z = -2
            // give 2 / 4 = 0.5, which lands on 0.
            for (size_t j : set)
                if (z[j] <= 0.0)
                    alpha = std::min(alpha, x[j] / (x[j] - z[j]));
            if (!std::isfinite(alpha)) {
                x = z;
                break;
            }
            // step back to the boundary and drop the columns that reach zero
            for (size_t j = 0; j < n; ++j) {
                x[j] += alpha * (z[j] - x[j]);
                // Relative to z, so that a rounding remainder in the entry that set alpha still
                // counts as zero. The smaller set is then solved again.
                if (passive[j] && x[j] <= 1e-15 * std::abs(z[j]) + 0.0) {
                    passive[j] = false;
                    x[j] = 0.0;
                }
            }
            bool any = false;
            for (size_t j = 0; j < n; ++j)
                any = any || passive[j];
            if (!any)
                break;
        }
    }
    return x;
}

} // namespace ams::thermal
