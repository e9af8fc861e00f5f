// Time-domain values and corners of independent sources, with SPICE's
// defaults for parameters left out.
#ifndef AMS_SIM_ENGINE_WAVEFORMS_H
#define AMS_SIM_ENGINE_WAVEFORMS_H

#include <string>
#include <vector>

#include "netlist/netlist.h"

namespace ams {

// The transient run a waveform's defaults depend on.
struct TranTiming {
    double tstep = 0.0;
    double tstop = 0.0;
};

// Empty when the parameters are usable, else what is wrong with them.
std::string waveform_problem(const Waveform &w);

// Where the last look-up in a PWL's points ended. A transient asks for
// times close to the last one, so the next look-up starts there and costs
// a step or two, not a search through the list.
struct WaveformCursor {
    size_t segment = 1;
};

// Value at time t; `dc` when the source has no waveform. Any t may be
// asked for; the cursor only makes nearby times cheap.
double waveform_value(const Waveform &w, double dc, double t, const TranTiming &timing,
                      WaveformCursor *cursor = nullptr);

// The period of a repeating pulse or PWL, infinity for any other waveform.
double repeat_period(const Waveform &w, const TranTiming &timing);

// The corners of a waveform in (0, tstop], one at a time and in order,
// without listing them: a pulse train of a million periods costs nothing
// until the transient reaches it.
class CornerCursor {
public:
    CornerCursor(const Waveform &w, const TranTiming &timing);
    // The first corner after t, or infinity when there is none. The times
    // asked for must not decrease.
    double next_after(double t);

private:
    const Waveform *w_;
    TranTiming timing_;
    double period_index_ = 0.0; // pulse, repeating pwl: the period last looked at
    size_t point_ = 0;          // pwl: the pair last looked at
};

} // namespace ams

#endif
