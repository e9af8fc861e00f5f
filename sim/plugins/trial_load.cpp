#include "plugins/trial_load.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

} // namespace

Status trial_load(const std::string &so_path, std::string &refusal, unsigned timeout_seconds)
{
    refusal.clear();
    int reason[2];
    if (pipe2(reason, O_CLOEXEC) != 0)
        return Error{"cannot start a trial load: " + std::string(std::strerror(errno))};
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(reason[0]);
        close(reason[1]);
        return Error{"cannot start a trial load: " + std::string(std::strerror(err))};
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
        if (errno != EINTR)
            return Error{"trial load: " + std::string(std::strerror(errno))};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kLoaded)
        return ok_status();
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused) {
        refusal = why.empty() ? so_path : why;
        return ok_status();
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU))
        return Error{"loading it did not finish within " + std::to_string(timeout_seconds) + " s"};
    // A sanitizer's own fault handler exits instead of dying by the signal.
    return Error{
        "loading it crashed (" +
        (WIFSIGNALED(status) ? signal_name(WTERMSIG(status)) : "exit status " + std::to_string(WEXITSTATUS(status))) +
        "); the file may be damaged"};
}

} // namespace ams
