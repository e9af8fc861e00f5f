// A complex matrix whose entries, but for a few, follow one formula: entry
// q is g[q] + j omega b[q], except where given[q] is set, and there the
// system's own values hold it. A sweep over frequencies then assembles
// only the given entries, and the solver forms the others as it reads
// them, instead of a pass that writes every entry and another that reads
// them back.
#ifndef AMS_SIM_LINEAR_FORMED_VALUES_H
#define AMS_SIM_LINEAR_FORMED_VALUES_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ams {

struct FormedValues {
    const double *g = nullptr, *b = nullptr;
    const uint8_t *given = nullptr;
    size_t count = 0; // entries
};

// values with every entry written: those not given by the formula (each
// the same double operations as the full assembly's, so the same bits).
inline void form_values(const FormedValues &f, double omega, std::vector<std::complex<double>> &values)
{
    values.resize(f.count);
    for (size_t q = 0; q < f.count; ++q)
        if (!f.given[q])
            values[q] = std::complex<double>(f.g[q], omega * f.b[q]);
}

} // namespace ams

#endif
