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
#include <memory>
#include <string>

#include "output/output.h"
#include "output/plot_data.h"

namespace ams {

namespace {

constexpr double kPi = 3.14159265358979323846;

// gnuplot's single-quoted strings know one escape: '' for a quote.
std::string quoted(const std::string &s)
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

std::string data_number(double v)
{
    if (!std::isfinite(v))
        return "NaN"; // gnuplot leaves a gap
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

bool ends_with_nocase(const std::string &s, const std::string &suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

// One line per signal: from one data block, column 1 the scale and one
// column per curve; or, decimated, each curve from its own block
// $c<curve>, as decimated curves keep points at different times. The
// signal's curve is first + s * stride.
void plot_signals(std::ostream &out, const ResultShape &r, bool own_blocks, size_t first, size_t stride)
{
    out << "plot ";
    for (size_t s = 0; s < r.signals.size(); ++s) {
        if (s)
            out << ", \\\n     ";
        const size_t curve = first + s * stride;
        if (own_blocks)
            out << "$c" << curve << " using 1:2";
        else
            out << "$data using 1:" << curve + 2;
        out << " with lines title " << quoted(r.signals[s].name);
    }
    out << '\n';
}

void data_blocks(std::ostream &out, const ResultShape &r, const PlotData &d)
{
    if (!d.decimated()) {
        out << "$data << EOD\n";
        for (size_t p = 0; p < d.points(); ++p) {
            // A nested .dc draws one curve per outer value: a blank line lifts the pen.
            if (!r.outer_name.empty() && p > 0 && d.outer(p) != d.outer(p - 1))
                out << '\n';
            out << data_number(d.x(p));
            for (size_t c = 0; c < d.curves(); ++c)
                out << ' ' << data_number(d.y(p, c));
            out << '\n';
        }
        out << "EOD\n";
        return;
    }
    for (size_t c = 0; c < d.curves(); ++c) {
        out << "$c" << c << " << EOD\n";
        for (const auto &[x, y] : d.curve(c))
            out << data_number(x) << ' ' << data_number(y) << '\n';
        out << "EOD\n";
    }
}

Expected<std::string> script_header(const ResultShape &r, const std::string &path)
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
    if (r.signals.empty())
        return Error{"nothing to plot for the " + r.analysis + " analysis"};
    return out.str();
}

// The picture of a sweep from its points.
Expected<std::string> plot_script(const ResultShape &r, const PlotData &d, const std::string &path)
{
    Expected<std::string> header = script_header(r, path);
    if (!header)
        return header;
    if (!d.decimated() && d.points() == 0)
        return Error{"nothing to plot for the " + r.analysis + " analysis"};
    std::ostringstream out;
    out << *header;
    out << "set output " << quoted(path) << '\n';
    out << "set grid\nset key outside right top\n";
    const std::string title = r.title.empty() ? r.analysis : r.title + " (" + r.analysis + ")";
    data_blocks(out, r, d);
    auto draw = [&](size_t first, size_t stride) { plot_signals(out, r, d.decimated(), first, stride); };
    if (r.is_complex) {
        if (r.scale_first > 0.0 && r.scale_last > 0.0)
            out << "set logscale x\n";
        out << "set multiplot layout 2,1 title " << quoted(title) << '\n';
        out << "set ylabel 'magnitude (dB)'\n";
        draw(0, 2);
        out << "set xlabel 'frequency (Hz)'\nset ylabel 'phase (degrees)'\n";
        draw(1, 2);
        out << "unset multiplot\n";
    } else {
        out << "set title " << quoted(title) << '\n';
        std::string xlabel = r.analysis == "tran" ? std::string("time (s)") : r.scale_name;
        if (!r.outer_name.empty())
            xlabel += " (a curve for each value of " + r.outer_name + ")";
        out << "set xlabel " << quoted(xlabel) << '\n';
        draw(0, 1);
    }
    out << "set output\n";
    return out.str();
}

Status run_gnuplot(const std::string &path, const std::string &text);

// Collects the points as they come and draws them at the end.
class PlotWriter : public ResultSink {
public:
    explicit PlotWriter(std::string path) : path_(std::move(path)) {}

    Status begin(const ResultShape &shape) override
    {
        if (Expected<std::string> header = script_header(shape, path_); !header)
            return header.error();
        shape_ = shape;
        const size_t curves = shape.signals.size() * (shape.is_complex ? 2 : 1);
        ys_.assign(curves, 0.0);
        data_ = std::make_unique<PlotData>(curves, shape.scale_first, shape.scale_last, shape.is_complex,
                                           shape.outer_name.empty());
        return ok_status();
    }
    Status add(double scale, double outer, const std::vector<double> &values) override
    {
        data_->add(scale, outer, values.data());
        return ok_status();
    }
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override
    {
        for (size_t s = 0; s < values.size(); ++s) {
            const double mag = std::abs(values[s]);
            ys_[2 * s] = mag > 0.0 ? 20.0 * std::log10(mag) : NAN;
            ys_[2 * s + 1] = std::atan2(values[s].imag(), values[s].real()) * 180.0 / kPi;
        }
        data_->add(scale, outer, ys_.data());
        return ok_status();
    }
    Status end() override
    {
        Expected<std::string> script = plot_script(shape_, *data_, path_);
        if (!script)
            return script.error();
        return run_gnuplot(path_, *script);
    }
    // The script alone, for a table already in memory.
    Expected<std::string> script() const { return plot_script(shape_, *data_, path_); }

private:
    std::string path_;
    ResultShape shape_;
    std::unique_ptr<PlotData> data_;
    std::vector<double> ys_;
};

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

Expected<std::string> plot_script(const Results &results, const std::string &path)
{
    // Replayed into a writer that draws nothing, for its script.
    class ScriptOnly : public PlotWriter {
    public:
        using PlotWriter::PlotWriter;
        Status end() override { return ok_status(); }
    } writer(path);
    if (Status s = replay(results, writer); !s)
        return s.error();
    return writer.script();
}

Expected<std::unique_ptr<ResultSink>> open_plot_file(const std::string &path)
{
    return std::unique_ptr<ResultSink>(std::make_unique<PlotWriter>(path));
}

Status write_plot_file(const std::string &path, const Results &results)
{
    PlotWriter writer(path);
    return replay(results, writer);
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

namespace {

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

} // namespace

} // namespace ams
