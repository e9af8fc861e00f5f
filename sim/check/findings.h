// What check-model found, each finding once however many points show it,
// and the names it uses for a model's Jacobian rows and columns.
#ifndef AMS_SIM_CHECK_FINDINGS_H
#define AMS_SIM_CHECK_FINDINGS_H

#include <algorithm>
#include <cmath>
#include <complex>
#include <set>
#include <string>
#include <vector>

#include "check/check_bench.h"

namespace ams {

class Findings {
public:
    // A finding under `key` is kept the first time only: the first point
    // where a fault shows says enough.
    void add(const std::string &key, const std::string &text);
    const std::vector<std::string> &list() const { return list_; }

private:
    std::set<std::string> keys_;
    std::vector<std::string> list_;
};

// A column of the Jacobian: a pin's node ('P') or an input quantity ('C').
struct JacobianColumn {
    char letter;
    int number;       // as the model numbers it, from 1
    int unknown;      // in the bench's solution vector
    std::string name; // "V(m)", "q"
};

std::vector<JacobianColumn> jacobian_columns(const CheckBench &bench);
// Index into jacobian_columns() of a reserved location's column.
size_t column_of(const CheckBench &bench, const JacobianLocation &loc);
// "location 2 (row 'P' 1, column 'P' 2)"
std::string describe(const JacobianLocation &loc, const JacobianColumn &col);
std::string pin_name(const CheckBench &bench, int pin); // 0-based

std::string number_text(double v);
std::string number_text(const std::complex<double> &v);

// |a - b| within rel * max(|a|, |b|) + abs.
template <class T>
bool close(const T &a, const T &b, double rel, double abs)
{
    return std::abs(a - b) <= rel * std::max(std::abs(a), std::abs(b)) + abs;
}

} // namespace ams

#endif
