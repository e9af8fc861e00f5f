#include "plugins/trial_load.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/fd_io.h"

namespace ams {

namespace {

constexpr int kLoaded = 0;
constexpr int kRefused = 3; // dlopen returned null: the real load reports it

std::string signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    case SIGKILL:
        return "SIGKILL";
    }
    return "signal " + std::to_string(sig);
}

// A damaged file may ask the loader for any amount of memory or send the
// child into a loop: it gets 1 GiB more address space than it inherited and
// the timeout in CPU time as well as in wall time.
void limit_child(unsigned timeout_seconds)
{
    unsigned long pages = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    if (pages > 0) {
        const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit as{bytes + (rlim_t(1) << 30), bytes + (rlim_t(1) << 30)};
        setrlimit(RLIMIT_AS, &as);
    }
    const rlimit cpu{timeout_seconds, timeout_seconds};
    setrlimit(RLIMIT_CPU, &cpu);
}

[[noreturn]] void child(const std::string &so_path, unsigned timeout_seconds, int reason_fd)
{
    // A fault must end the child as a fault, whatever handlers the host has.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS, SIGALRM, SIGXCPU})
        signal(sig, SIG_DFL);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
    }
    limit_child(timeout_seconds);
    alarm(timeout_seconds);
    void *handle = dlopen(so_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (const char *why = dlerror()) {
            const ssize_t written = write(reason_fd, why, std::strlen(why));
            (void)written; // nothing to do if it fails: the host then names the file
        }
        _exit(kRefused);
    }
    dlclose(handle); // its finalizers run here as they would in the host
    _exit(kLoaded);  // no destructors, no exit handlers of the host's
}

// How a trial ended, as the process that forked for it saw it.
struct Outcome {
    enum Kind : int32_t { Loaded, Refused, TimedOut, Crashed, NotStarted };
    int32_t kind = NotStarted;
    int32_t code = 0; // Crashed: the signal, or the exit status when `by_signal` is 0
    int32_t by_signal = 0;
    std::string why; // Refused: dlopen's reason; NotStarted: what failed
};

// The trial itself: a child of this process loads and closes the file.
Outcome trial_in_child(const std::string &so_path, unsigned timeout_seconds)
{
    Outcome out;
    int reason[2];
    if (pipe2(reason, O_CLOEXEC) != 0) {
        out.why = "cannot start a trial load: " + std::string(std::strerror(errno));
        return out;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(reason[0]);
        close(reason[1]);
        out.why = "cannot start a trial load: " + std::string(std::strerror(err));
        return out;
    }
    if (pid == 0) {
        close(reason[0]);
        child(so_path, timeout_seconds, reason[1]);
    }
    close(reason[1]);
    // Read until the child is gone (the alarm ends one that hangs), so a long
    // reason cannot block it on a full pipe.
    std::string why;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(reason[0], buffer, sizeof buffer);
        if (n > 0)
            why.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(reason[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            out.why = "trial load: " + std::string(std::strerror(errno));
            return out;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kLoaded) {
        out.kind = Outcome::Loaded;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused) {
        out.kind = Outcome::Refused;
        out.why = why;
    } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU)) {
        out.kind = Outcome::TimedOut;
    } else {
        // A sanitizer's own fault handler exits instead of dying by the signal.
        out.kind = Outcome::Crashed;
        out.by_signal = WIFSIGNALED(status) ? 1 : 0;
        out.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    return out;
}

Status outcome_status(const Outcome &out, const std::string &so_path, std::string &refusal, unsigned timeout_seconds)
{
    switch (out.kind) {
    case Outcome::Loaded:
        return ok_status();
    case Outcome::Refused:
        refusal = out.why.empty() ? so_path : out.why;
        return ok_status();
    case Outcome::TimedOut:
        return Error{"loading it did not finish within " + std::to_string(timeout_seconds) + " s"};
    case Outcome::Crashed:
        return Error{"loading it crashed (" +
                     (out.by_signal ? signal_name(out.code) : "exit status " + std::to_string(out.code)) +
                     "); the file may be damaged"};
    }
    return Error{out.why};
}

// The helper that makes the trials of the process that started it, over a
// stream socket: a request is the timeout, the path's length and the path;
// a reply is the outcome's three numbers, the reason's length and the
// reason.
struct TrialLoader {
    std::mutex lock;
    pid_t owner = 0; // the process that started it
    pid_t pid = -1;
    int fd = -1;
};

TrialLoader &trial_loader()
{
    static TrialLoader loader;
    return loader;
}

constexpr uint32_t kLongestText = 1u << 20; // more is not a path or a reason

bool send_text(int fd, const std::string &text)
{
    const uint32_t size = static_cast<uint32_t>(std::min<size_t>(text.size(), kLongestText));
    return send_all(fd, &size, sizeof size) && send_all(fd, text.data(), size);
}

bool read_text(int fd, std::string &text)
{
    uint32_t size = 0;
    if (!read_all(fd, &size, sizeof size) || size > kLongestText)
        return false;
    text.assign(size, '\0');
    return read_all(fd, text.data(), size);
}

[[noreturn]] void serve_trials(int fd)
{
    // Nothing of the host's output stays open here: a reader of the host's
    // pipe sees its end when the host ends.
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0)
        for (int std_fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            dup2(null_fd, std_fd);
    for (;;) {
        uint32_t timeout = 0;
        std::string path;
        if (!read_all(fd, &timeout, sizeof timeout) || !read_text(fd, path))
            _exit(0); // the host is gone, or spoke out of turn
        const Outcome out = trial_in_child(path, timeout);
        const int32_t numbers[3] = {out.kind, out.code, out.by_signal};
        if (!send_all(fd, numbers, sizeof numbers) || !send_text(fd, out.why))
            _exit(0);
    }
}

// The helper's outcome, or false when it is gone (it is then let go).
bool ask_trial_loader(TrialLoader &loader, const std::string &so_path, unsigned timeout_seconds, Outcome &out)
{
    const uint32_t timeout = timeout_seconds;
    int32_t numbers[3] = {0, 0, 0};
    if (send_all(loader.fd, &timeout, sizeof timeout) && send_text(loader.fd, so_path) &&
        read_all(loader.fd, numbers, sizeof numbers) && read_text(loader.fd, out.why)) {
        out.kind = numbers[0];
        out.code = numbers[1];
        out.by_signal = numbers[2];
        return true;
    }
    close(loader.fd);
    loader.fd = -1;
    waitpid(loader.pid, nullptr, WNOHANG);
    loader.pid = -1;
    return false;
}

} // namespace

bool start_trial_loader()
{
    TrialLoader &loader = trial_loader();
    std::lock_guard<std::mutex> hold(loader.lock);
    if (loader.fd >= 0 && loader.owner == getpid())
        return true;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t host = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != host)
            _exit(0);
        serve_trials(ends[1]);
    }
    close(ends[1]);
    loader.owner = host;
    loader.pid = pid;
    loader.fd = ends[0];
    return true;
}

int trial_loader_process()
{
    TrialLoader &loader = trial_loader();
    std::lock_guard<std::mutex> hold(loader.lock);
    return loader.fd >= 0 && loader.owner == getpid() ? static_cast<int>(loader.pid) : -1;
}

Status trial_load(const std::string &so_path, std::string &refusal, unsigned timeout_seconds)
{
    refusal.clear();
    TrialLoader &loader = trial_loader();
    {
        std::lock_guard<std::mutex> hold(loader.lock);
        Outcome out;
        if (loader.fd >= 0 && loader.owner == getpid() && ask_trial_loader(loader, so_path, timeout_seconds, out))
            return outcome_status(out, so_path, refusal, timeout_seconds);
    }
    return outcome_status(trial_in_child(so_path, timeout_seconds), so_path, refusal, timeout_seconds);
}

} // namespace ams
