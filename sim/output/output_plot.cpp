#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "output/gnuplot.h"
#include "output/output.h"

namespace ams {

std::string gnuplot_quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "''";
        else if (c == '\n' || c == '\r')
            q += ' ';
        else
            q += c;
    }
    return q + "'";
}

std::string gnuplot_number(double v)
{
    if (!std::isfinite(v))
        return "NaN"; // gnuplot leaves a gap
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string gnuplot_db_and_degrees(std::complex<double> z)
{
    constexpr double kPi = 3.14159265358979323846;
    const double mag = std::abs(z);
    return gnuplot_number(mag > 0.0 ? 20.0 * std::log10(mag) : NAN) + ' ' +
           gnuplot_number(std::atan2(z.imag(), z.real()) * 180.0 / kPi);
}

void gnuplot_rows(std::ostream &out, const Results &r)
{
    for (size_t p = 0; p < r.scale.size(); ++p) {
        // A nested .dc draws one curve per outer value: a blank line lifts the pen.
        if (!r.outer_name.empty() && p > 0 && r.outer[p] != r.outer[p - 1])
            out << '\n';
        out << gnuplot_number(r.scale[p]);
        for (size_t s = 0; s < r.signals.size(); ++s) {
            if (r.is_complex)
                out << ' ' << gnuplot_db_and_degrees(r.cplx[p][s]);
            else
                out << ' ' << gnuplot_number(r.real[p][s]);
        }
        out << '\n';
    }
}

void gnuplot_panels(std::ostream &out, const Results &r, const std::string &title, bool log_frequency,
                    const std::function<void(size_t first_column, size_t stride)> &plot)
{
    if (r.is_complex) {
        if (log_frequency)
            out << "set logscale x\n";
        out << "set multiplot layout 2,1 title " << gnuplot_quoted(title) << '\n';
        out << "set ylabel 'magnitude (dB)'\n";
        plot(2, 2);
        out << "set xlabel 'frequency (Hz)'\nset ylabel 'phase (degrees)'\n";
        plot(3, 2);
        out << "unset multiplot\n";
        return;
    }
    out << "set title " << gnuplot_quoted(title) << '\n';
    std::string xlabel = r.analysis == "tran" ? std::string("time (s)") : r.scale_name;
    if (!r.outer_name.empty())
        xlabel += " (a curve for each value of " + r.outer_name + ")";
    out << "set xlabel " << gnuplot_quoted(xlabel) << '\n';
    plot(2, 1);
}

namespace {

bool ends_with_nocase(const std::string &s, const std::string &suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

void plot_columns(std::ostream &out, const Results &r, size_t first_column, size_t stride)
{
    out << "plot ";
    for (size_t s = 0; s < r.signals.size(); ++s) {
        if (s)
            out << ", \\\n     ";
        out << "$data using 1:" << first_column + s * stride << " with lines title " << gnuplot_quoted(r.signals[s].name);
    }
    out << '\n';
}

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

Expected<std::string> gnuplot_terminal(const std::string &path)
{
    std::ostringstream out;
    if (ends_with_nocase(path, ".svg")) {
        out << "set terminal svg noenhanced size 1000,700 dynamic\n";
    } else if (ends_with_nocase(path, ".png")) {
        // pngcairo draws better but is absent from some builds.
        out << "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
               "  set terminal pngcairo noenhanced size 1000,700\n"
               "} else {\n"
               "  set terminal png noenhanced size 1000,700\n"
               "}\n";
    } else {
        return Error{"plot file '" + path + "' must end in .png or .svg"};
    }
    out << "set output " << gnuplot_quoted(path) << '\n';
    return out.str();
}

Expected<std::string> plot_script(const Results &r, const std::string &path)
{
    std::ostringstream out;
    Expected<std::string> terminal = gnuplot_terminal(path);
    if (!terminal)
        return terminal;
    if (r.scale.empty() || r.signals.empty())
        return Error{"nothing to plot for the " + r.analysis + " analysis"};
    out << *terminal;
    out << "set grid\nset key outside right top\n";
    const std::string title = r.title.empty() ? r.analysis : r.title + " (" + r.analysis + ")";
    out << "$data << EOD\n";
    gnuplot_rows(out, r);
    out << "EOD\n";
    bool positive = true;
    for (double f : r.scale)
        positive = positive && f > 0.0;
    gnuplot_panels(out, r, title, positive,
                   [&](size_t first_column, size_t stride) { plot_columns(out, r, first_column, stride); });
    out << "set output\n";
    return out.str();
}

Status check_plotter()
{
    // As execvp searches: PATH's folders in order, an empty entry meaning the
    // current folder.
    const char *env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/bin:/usr/bin";
    size_t begin = 0;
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

Status write_plot_file(const std::string &path, const Results &results)
{
    Expected<std::string> script = plot_script(results, path);
    if (!script)
        return script.error();
    return run_gnuplot(*script, path);
}

Status run_gnuplot(const std::string &text, const std::string &path)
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
    struct sigaction ignore_pipe{}, previous{};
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

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_errno = 0;
    const bool exec_failed = ::read(exec_report[0], &exec_errno, sizeof exec_errno) == sizeof exec_errno;
    ::close(exec_report[0]);
    const std::string said = messages ? first_line(read_all(fileno(messages))) : std::string();
    if (messages)
        std::fclose(messages);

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
