#ifndef BENCH_HOST_H
#define BENCH_HOST_H

#include "ams_records.h"

namespace bench {

struct HostState {
    int ac_mode = 0;
    double vpin[2] = {5.0, 2.0};
    ac_complex vpin_ac[2] = {{1.0, 2.0}, {0.5, -1.0}};
    double flow[2] = {0.0, 0.0};
    ac_complex ac_flow[2] = {};
    double term[4] = {}; // one per Jacobian location: the radiation model has four
    ac_complex ac_term[4] = {};
    long messages = 0;
    void (*callback)(ams_instance *) = nullptr;
};

extern HostState host;

} // namespace bench

#endif
