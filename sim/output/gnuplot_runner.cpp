/*
 * Draws a plot by running gnuplot as a child process, its script sent down one pipe and its output
 * collected in a temporary file. A second pipe reports a failed exec, which tells a gnuplot that
 * could not start from one that ran and failed. The parent sends the script, closes the pipe,
 * waits, and then reads both reports.
 */
#include "output/gnuplot_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ams {

namespace {

// Rewinds first, because the child's descriptors share this file's offset and leave it at the end
// of what gnuplot wrote.
std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

std::string first_line(const std::string &text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const size_t e = text.find('\n', b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

} // namespace

Status check_plotter()
{
    // As execvp searches: PATH's folders in order, an empty entry meaning the
    // current folder.
    const char *env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/bin:/usr/bin";
    size_t begin = 0;
    // The <= lets a trailing colon yield its empty last entry: for "/a:" begin reaches 3, the
    // length, and the current folder is tried.
    while (begin <= path.size()) {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string dir = end == begin ? "." : path.substr(begin, end - begin);
        if (::access((dir + "/gnuplot").c_str(), X_OK) == 0)
            return ok_status();
        begin = end + 1;
    }
    return Error{"cannot draw plots: gnuplot is not on PATH"};
}

Status run_gnuplot(const std::string &path, const std::string &text)
{
    int to_child[2];
    int exec_report[2]; // close-on-exec: stays silent unless exec fails
    if (::pipe(to_child) != 0)
        return Error{std::string("cannot run gnuplot: ") + std::strerror(errno)};
    if (::pipe2(exec_report, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return Error{std::string("cannot run gnuplot: ") + std::strerror(errno)};
    }
    // A file needs no reader, so gnuplot does not stall on its own output while the parent is
    // still sending the script.
    std::FILE *messages = std::tmpfile(); // gnuplot's stdout and stderr
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(exec_report[0]);
        ::close(exec_report[1]);
        if (messages)
            std::fclose(messages);
        return Error{std::string("cannot run gnuplot: ") + std::strerror(err)};
    }
    // The child must close its copy of the pipe's write end too, or its standard input would never
    // reach end of file.
    if (pid == 0) {
        ::dup2(to_child[0], STDIN_FILENO);
        if (messages) {
            ::dup2(fileno(messages), STDOUT_FILENO);
            ::dup2(fileno(messages), STDERR_FILENO);
        }
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(exec_report[0]);
        char *const argv[] = {const_cast<char *>("gnuplot"), nullptr};
        ::execvp("gnuplot", argv);
        const int err = errno;
        ssize_t ignored = ::write(exec_report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(exec_report[1]);

    // gnuplot may quit before reading everything; that shows in its status.
    struct sigaction ignore_pipe {
    }, previous{};
    // Set after the fork, since an ignored signal stays ignored through exec and gnuplot would
    // inherit it. A write to a closed pipe now fails with EPIPE instead of ending the program.
    ignore_pipe.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore_pipe, &previous);
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::write(to_child[1], text.data() + sent, text.size() - sent);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        sent += static_cast<size_t>(n);
    }
    ::close(to_child[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);

    // The write end must be closed before this wait, because gnuplot reads its script until end of
    // file.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_errno = 0;
    // A successful exec closes the child's write end, so this read gets 0 bytes; a failed one gets
    // a whole int. The parent's own write end has to be closed by now, or the read would block.
    const bool exec_failed = ::read(exec_report[0], &exec_errno, sizeof exec_errno) == sizeof exec_errno;
    ::close(exec_report[0]);
    const std::string said = messages ? first_line(read_all(fileno(messages))) : std::string();
    if (messages)
        std::fclose(messages);

    // Tested before the exit status, because a child whose exec failed exits with 127 and would
    // pass for a failing gnuplot.
    if (exec_failed)
        return Error{std::string("cannot run gnuplot: ") + std::strerror(exec_errno)};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Error{"gnuplot failed on '" + path + "'" + (said.empty() ? std::string() : ": " + said)};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0)
        return Error{"gnuplot wrote no plot to '" + path + "'" + (said.empty() ? std::string() : ": " + said)};
    return ok_status();
}

} // namespace ams
