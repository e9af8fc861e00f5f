// The files the thermal tools read and write: CSV of two columns (a curve
// as time,zth; Foster terms as R,tau; Cauer stages as R,C, junction first).
// Read: a first line of words is a header; blank lines and lines starting
// with # are skipped; fields are separated by a comma, a semicolon, blanks
// or tabs. Written with 17 significant digits, so values survive exactly.
#ifndef AMS_SIM_THERMAL_NETWORK_FILES_H
#define AMS_SIM_THERMAL_NETWORK_FILES_H

#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

using Pairs = std::vector<std::pair<double, double>>;

// Errors as "FILE:LINE: ...".
Expected<Pairs> read_pairs(const std::string &path);
Expected<Curve> read_curve(const std::string &path);
Expected<Foster> read_foster(const std::string &path);
Expected<Cauer> read_cauer(const std::string &path);

// `header` such as "time,zth"; one row per item of `rows`, each as many
// columns as the header names.
Status write_csv(const std::string &path, const std::string &header, const std::vector<std::vector<double>> &rows);
std::vector<std::vector<double>> rows_of(const Curve &c);
std::vector<std::vector<double>> rows_of(const Foster &f);
std::vector<std::vector<double>> rows_of(const Cauer &c);

} // namespace ams::thermal

#endif
