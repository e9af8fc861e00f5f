// How a study is stopped from outside (Ctrl-C, a scheduler's SIGTERM, a
// closed terminal): while a StopSignals lives, SIGINT, SIGTERM and SIGHUP
// are caught and blocked except inside wait_mask() waits, so the wait for
// workers always wakes; SIGPIPE is ignored, so a worker that dies leaves a
// failed write rather than a killed study. Worker processes undo all of it.
#ifndef AMS_SIM_STUDY_STOP_SIGNALS_H
#define AMS_SIM_STUDY_STOP_SIGNALS_H

#include <signal.h>

namespace ams {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The first stop signal caught, 0 while none was.
    static int received();
    // Takes a stop signal that came while it was blocked: a wait that
    // returns with answers ready leaves it pending. Then received().
    int take_pending() const;
    // The signal mask for ppoll: the stop signals let through.
    const sigset_t &wait_mask() const { return wait_mask_; }
    // In a freshly forked worker: the handlers and mask the program started
    // with, except that SIGINT is ignored (the study stops its workers).
    void reset_in_worker() const;

private:
    sigset_t saved_mask_;
    sigset_t wait_mask_;
    sigset_t stops_;
    struct sigaction saved_int_, saved_term_, saved_hup_, saved_pipe_;
};

} // namespace ams

#endif
