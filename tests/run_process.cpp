/*
 * Starts a child process with its output redirected to temporary files, waits for it, then reads
 * both files back into the result. A separate helper searches the PATH folders for an executable
 * without starting anything.
 */
#include "run_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ams_test {

namespace {

std::string slurp(std::FILE *f)
{
    std::string text;
    // The child wrote through a duplicate of this descriptor and so moved the shared offset to the
    // end; reading must start over.
    std::rewind(f);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

} // namespace

ProcessResult run_process(const std::vector<std::string> &argv, const std::string &cwd)
{
    ProcessResult r;
    // Files, not pipes: a chatty child can never block on a full pipe.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (!out || !err)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null_in = ::open("/dev/null", O_RDONLY);
        ::dup2(null_in, STDIN_FILENO);
        ::dup2(fileno(out), STDOUT_FILENO);
        ::dup2(fileno(err), STDERR_FILENO);
        // Exit code 126 reports a folder that could not be entered, 127 a failed exec.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        // A signal can interrupt the wait, so it is retried.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            r.exit_code = WEXITSTATUS(status);
    }
    r.out = slurp(out);
    r.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

bool program_on_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current folder: ":/bin" tries "./sh", then "/bin/sh".
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace ams_test
