/*
 * Catches stop signals in a single process-wide variable and keeps them blocked outside the waits
 * that ask for them. The constructor saves the previous handlers and mask, which the destructor
 * and reset_in_worker put back. Since g_received is shared and the constructor clears it, two
 * StopSignals shouldn't live at once.
 */
#include "study/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace ams {

namespace {

// volatile sig_atomic_t is the type a signal handler may write portably.
volatile sig_atomic_t g_received = 0;

extern "C" void on_stop(int signal)
{
    if (g_received == 0)
        g_received = signal;
}

} // namespace

StopSignals::StopSignals()
{
    g_received = 0;
    // Zeroed flags mean no SA_RESTART, so a system call interrupted by one of these signals can
    // return EINTR.
    struct sigaction catching {};
    catching.sa_handler = on_stop;
    sigemptyset(&catching.sa_mask);
    // A signal the program was started to ignore (nohup, a background job
    // of a script) stays ignored.
    auto catch_unless_ignored = [&](int signal, struct sigaction &saved) {
        ::sigaction(signal, nullptr, &saved);
        if (saved.sa_handler != SIG_IGN)
            ::sigaction(signal, &catching, nullptr);
    };
    catch_unless_ignored(SIGINT, saved_int_);
    catch_unless_ignored(SIGTERM, saved_term_);
    catch_unless_ignored(SIGHUP, saved_hup_);
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignoring, &saved_pipe_);

    sigemptyset(&stops_);
    sigaddset(&stops_, SIGINT);
    sigaddset(&stops_, SIGTERM);
    sigaddset(&stops_, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &stops_, &saved_mask_);
    // Built from the caller's mask, with the three signals removed even if the caller had them
    // blocked; other blocked signals stay blocked during a wait.
    wait_mask_ = saved_mask_;
    sigdelset(&wait_mask_, SIGINT);
    sigdelset(&wait_mask_, SIGTERM);
    sigdelset(&wait_mask_, SIGHUP);
}

// The mask comes back last, so a stop signal still pending meets the original handler when it is
// unblocked; with the default action it ends the program.
StopSignals::~StopSignals()
{
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGTERM, &saved_term_, nullptr);
    ::sigaction(SIGHUP, &saved_hup_, nullptr);
    ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

int StopSignals::received() { return g_received; }

int StopSignals::take_pending() const
{
    sigset_t pending;
    if (::sigpending(&pending) == 0)
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            if (sigismember(&pending, signal) && sigismember(&stops_, signal)) {
                const timespec now{0, 0};
                siginfo_t info;
                // The zero timeout makes this a poll. It accepts one signal from the set without
                // running on_stop, so the number is stored here, and it may differ from the one
                // the loop found; hence si_signo.
                if (::sigtimedwait(&stops_, &info, &now) > 0 && g_received == 0)
                    g_received = info.si_signo;
                break;
            }
    return g_received;
}

void StopSignals::reset_in_worker() const
{
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignoring, nullptr);
    ::sigaction(SIGTERM, &saved_term_, nullptr);
    ::sigaction(SIGHUP, &saved_hup_, nullptr);
    ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

} // namespace ams
