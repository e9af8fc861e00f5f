/*
 * Keeps a fixed number of forked worker processes and talks to each over two pipes: an 8-byte
 * point number goes out, an 8-byte length and that many bytes come back. After start(), the caller
 * alternates assign() and next(), which waits on the busy workers, the stop signals and the point
 * timeout together. A worker that dies or runs too long is reaped and a new one forked into the
 * same slot.
 */
#include "study/worker_pool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/cores.h"
#include "common/fd_io.h"
#include "study/byte_codec.h"

namespace ams {

namespace {

// The -1 makes a second call harmless; closing the old number again could hit a descriptor opened
// since.
void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string ending(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return "the process running it was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    }
    if (WIFEXITED(status))
        return "the process running it exited with status " + std::to_string(WEXITSTATUS(status));
    return "the process running it ended";
}

} // namespace

WorkerPool::WorkerPool(size_t size, Job job, const StopSignals &signals, double point_timeout)
    : workers_(size), job_(std::move(job)), signals_(signals), point_timeout_(point_timeout)
{
}

// An idle worker ends by itself once reap() closes its command pipe. A busy one would first finish
// its point, so it is killed.
WorkerPool::~WorkerPool()
{
    for (Worker &w : workers_) {
        if (w.pid > 0 && w.busy)
            ::kill(w.pid, SIGKILL);
        reap(w);
    }
}

Status WorkerPool::start()
{
    for (Worker &w : workers_)
        if (Status s = spawn(w); !s)
            return s;
    return ok_status();
}

Status WorkerPool::spawn(Worker &w)
{
    int commands[2], answers[2];
    if (::pipe(commands) != 0)
        return Error{std::string("cannot start a worker process: ") + std::strerror(errno)};
    if (::pipe(answers) != 0) {
        // The close() calls may overwrite errno.
        const int err = errno;
        ::close(commands[0]);
        ::close(commands[1]);
        return Error{std::string("cannot start a worker process: ") + std::strerror(err)};
    }
    std::fflush(nullptr); // buffered output must not be written twice
    // Taken before the fork, so that the child can tell whether its parent is still the study.
    const pid_t study = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        for (int fd : {commands[0], commands[1], answers[0], answers[1]})
            ::close(fd);
        return Error{std::string("cannot start a worker process: ") + std::strerror(err)};
    }
    if (pid == 0) {
        // The other workers' pipes would keep them from seeing the study end.
        for (Worker &other : workers_) {
            close_fd(other.commands);
            close_fd(other.answers);
        }
        ::close(commands[1]);
        ::close(answers[0]);
        // Does not return, so the child never reaches the parent's code below.
        serve(study, commands[0], answers[1]);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    w.pid = pid;
    w.commands = commands[1];
    w.answers = answers[0];
    w.busy = false;
    // Part of an answer from the slot's previous worker would otherwise be read as the start of
    // the new one's.
    w.buffer.clear();
    return ok_status();
}

void WorkerPool::serve(pid_t study, int commands, int answers)
{
    signals_.reset_in_worker();
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a study killed outright takes its workers along
    // If the study died between the fork and the prctl() call, no death signal will come; a
    // changed parent gives it away.
    if (::getppid() != study)
        ::_exit(0);
#else
    (void)study;
#endif
    char head[8];
    // A closed command pipe ends the loop, which is how idle workers are told to finish.
    while (read_all(commands, head, sizeof head)) {
        const std::string bytes = job_(get_u64(head));
        put_u64(head, bytes.size());
        if (!write_all(answers, head, sizeof head) || !write_all(answers, bytes.data(), bytes.size()))
            break;
    }
    // Exit without running the study's destructors or flushing its buffers.
    ::_exit(0);
}

std::string WorkerPool::reap(Worker &w)
{
    // Closing must come before the wait: an idle worker exits only when its command pipe ends, so
    // waiting first would hang.
    close_fd(w.commands);
    close_fd(w.answers);
    // waitpid() with -1 would wait for any child of the study, not for this slot's.
    if (w.pid <= 0)
        return "the process running it ended";
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
    w.busy = false;
    return ending(status);
}

bool WorkerPool::has_idle() const
{
    for (const Worker &w : workers_)
        if (w.pid > 0 && !w.busy)
            return true;
    return false;
}

size_t WorkerPool::busy() const
{
    size_t n = 0;
    for (const Worker &w : workers_)
        n += w.busy;
    return n;
}

Status WorkerPool::assign(uint64_t point)
{
    for (Worker &w : workers_) {
        if (w.pid <= 0 || w.busy)
            continue;
        char head[8];
        put_u64(head, point);
        if (!write_all(w.commands, head, sizeof head)) {
            // It died while idle: start another and give it the point.
            reap(w);
            if (Status s = spawn(w); !s)
                return s;
            if (!write_all(w.commands, head, sizeof head))
                return Error{"a worker process ended as soon as it started"};
        }
        w.busy = true;
        w.point = point;
        // The point timeout counts from here, not from the worker's start.
        w.started = Clock::now();
        return ok_status();
    }
    return Error{"no idle worker process"};
}

Expected<WorkerPool::Event> WorkerPool::next()
{
    while (true) {
        if (signals_.take_pending())
            return Event{Event::Kind::Stopped, 0, {}, {}};
        // Idle workers are left out: the closed pipe of one that died would wake every poll.
        // assign() notices such a worker when its write fails.
        std::vector<pollfd> fds;
        std::vector<Worker *> owners;
        for (Worker &w : workers_)
            if (w.busy) {
                fds.push_back({w.answers, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty())
            return Error{"no worker process is running a point"};
        // A poll that times out finds nothing to read, loops round and ends up here. The deadline
        // wins over an answer still unread in the pipe.
        if (Worker *late = overdue(Clock::now())) {
            ::kill(late->pid, SIGKILL);
            reap(*late);
            char limit[64];
            std::snprintf(limit, sizeof limit, "%g", point_timeout_);
            return replace(*late,
                           std::string("it ran longer than the point timeout (") + limit + " s) and was stopped");
        }
        timespec limit{};
        const bool limited = wait_until(Clock::now(), limit);
        // ppoll() sets the signal mask and starts waiting in one step, so a stop signal blocked
        // outside the wait cannot slip in between the check and the wait.
        const int n = ::ppoll(fds.data(), fds.size(), limited ? &limit : nullptr, &signals_.wait_mask());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error{std::string("waiting for the worker processes: ") + std::strerror(errno)};
        }
        // Workers killed along with the study are no failed points.
        if (signals_.take_pending())
            return Event{Event::Kind::Stopped, 0, {}, {}};
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker &w = *owners[i];
            char chunk[1 << 16];
            const ssize_t got = ::read(w.answers, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the worker's end is closed, since the study closed its own copy of it
            // after the fork.
            if (got <= 0)
                return replace(w, reap(w));
            w.buffer.append(chunk, static_cast<size_t>(got));
            // An answer may take several reads: one of 100 bytes is complete at 108 in the buffer.
            // Subtracting the 8 rather than adding it to the length avoids overflow.
            if (w.buffer.size() >= 8 && w.buffer.size() - 8 >= get_u64(w.buffer.data())) {
                const uint64_t size = get_u64(w.buffer.data());
                Event done{Event::Kind::Done, w.point, w.buffer.substr(8, size), {}};
                w.buffer.erase(0, 8 + size);
                w.busy = false;
                // One event per call; what other workers have sent stays in their pipes for the
                // next one.
                return done;
            }
        }
    }
}

// w has been reaped; its point is lost.
Expected<WorkerPool::Event> WorkerPool::replace(Worker &w, const std::string &why)
{
    const uint64_t point = w.point;
    // The new worker is idle, ready for assign(). If it cannot be started, the caller gets that
    // error instead of the lost point.
    if (Status s = spawn(w); !s)
        return s.error();
    return Event{Event::Kind::Lost, point, {}, why};
}

WorkerPool::Worker *WorkerPool::overdue(Clock::time_point now)
{
    // Written this way, a NaN timeout also means no limit.
    if (!(point_timeout_ > 0.0))
        return nullptr;
    for (Worker &w : workers_)
        if (w.busy && std::chrono::duration<double>(now - w.started).count() >= point_timeout_)
            return &w;
    return nullptr;
}

// The time left until the first busy worker's point runs out.
bool WorkerPool::wait_until(Clock::time_point now, timespec &out) const
{
    if (!(point_timeout_ > 0.0))
        return false;
    // With a 10 s timeout and points running for 3 s and 7 s, 3 s are left.
    double left = point_timeout_;
    for (const Worker &w : workers_)
        if (w.busy)
            left = std::min(left, point_timeout_ - std::chrono::duration<double>(now - w.started).count());
    // A point already overdue gives a negative time, which ppoll() would reject; zero makes it
    // return at once.
    left = std::min(std::max(left, 0.0), 1e9); // within time_t
    out.tv_sec = static_cast<time_t>(left);
    out.tv_nsec = static_cast<long>((left - static_cast<double>(out.tv_sec)) * 1e9);
    return true;
}

// Every pid is -1 afterwards, so has_idle() is false and the destructor finds nothing left to
// kill.
void WorkerPool::stop()
{
    for (Worker &w : workers_) {
        if (w.pid > 0)
            ::kill(w.pid, SIGKILL);
        reap(w);
    }
}

} // namespace ams
