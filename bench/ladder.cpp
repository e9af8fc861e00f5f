// ams-host against ngspice on an RC ladder of N stages driven by one
// converter instance (ngspice gets the equivalent G element). Each analysis
// runs in a deck of its own, the simulators alternately, and the table gives
// the median wall time and peak resident memory of each, their ratio next
// to its target, and how the times grow from the smallest N to the largest.
// A transient is also run for a tenth of its steps, so the time of a step
// comes without reading, building and the operating point. With a baseline
// ams-host, that build runs alternately too and its output must be the same
// byte for byte. The decks are generated in a temporary folder and removed
// afterwards; the last value each simulator printed is compared, so a fast
// wrong answer shows.
//
//   ladder [--sizes 10000,100000] [--repeat 3] [--analyses op,ac,tran]
//          [--steps 1000] [--host PATH] [--baseline PATH] [--ngspice PATH]
//          [--keep]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_numbers.h"
#include "ladder_deck.h"

namespace {

struct Settings {
    std::vector<long> sizes{10000, 100000};
    int repeat = 3;
    std::vector<std::string> analyses{"op", "ac", "tran"};
    long steps = 1000;
    std::string host = AMS_HOST_PATH;
    std::string baseline; // another ams-host build, or empty
    std::string ngspice = "ngspice";
    bool keep = false;
};

// The speed each analysis should reach against ngspice, and the growth of
// the time from one size to the next against the growth of the stages.
const std::map<std::string, double> kTargetRatio{{"op", 4.0}, {"ac", 4.0}, {"tran", 20.0}};
constexpr double kTargetGrowth = 1.05;

// The analysis line; AC has 101 points, a transient `steps` steps.
std::string analysis_line(const std::string &analysis, long steps)
{
    if (analysis == "op")
        return ".op";
    if (analysis == "ac")
        return ".ac dec 20 1 100k";
    return bench::ladder_tran_line(steps);
}

// What each simulator prints: the first stage's node, enough to compare.
std::string print_line(const std::string &analysis, bool ngspice)
{
    if (!ngspice)
        return ".print V(n1)";
    if (analysis == "ac")
        return ".print ac vr(n1) vi(n1)\n.save v(n1)";
    if (analysis == "tran")
        return ".print tran v(n1)\n.save v(n1)";
    return ".save v(n1)"; // batch mode prints every node of an operating point
}

void write_deck(const std::string &path, long n, const std::string &analysis, long steps, bool ngspice)
{
    std::ofstream(path) << bench::ladder_deck(n, analysis_line(analysis, steps), print_line(analysis, ngspice),
                                              ngspice);
}

struct Run {
    double seconds = 0.0;
    double peak_mb = 0.0;
};

// Runs argv with stdout and stderr to files; false when it did not exit 0.
bool run(const std::vector<std::string> &argv, const std::string &out, const std::string &err, Run &r)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tail(const std::string &path)
{
    std::ifstream in(path);
    std::string line, last;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
        last += "  " + lines[i] + "\n";
    return last;
}

std::vector<double> numbers(const std::string &line)
{
    std::istringstream in(line);
    std::vector<double> out;
    std::string tok;
    while (in >> tok) {
        char *end = nullptr;
        const double v = std::strtod(tok.c_str(), &end);
        if (end == tok.c_str() || *end != '\0')
            return {};
        out.push_back(v);
    }
    return out;
}

// The values of V(n1) at the last point: ams-host's last line after its
// scale (or its op line "V(n1) value unit"); ngspice's last table row after
// index and scale, or its op listing's n1 line.
std::vector<double> last_values(const std::string &path, bool ngspice, bool op)
{
    std::ifstream in(path);
    std::string line;
    std::vector<double> found;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string first;
        f >> first;
        if (op) {
            if (first == (ngspice ? "n1" : "V(n1)")) {
                std::string value;
                f >> value;
                found = {std::strtod(value.c_str(), nullptr)};
            }
            continue;
        }
        const std::vector<double> row = numbers(line);
        if (row.size() >= (ngspice ? 3u : 2u))
            found.assign(row.begin() + (ngspice ? 2 : 1), row.end());
    }
    return found;
}

bool agree(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.empty() || a.size() != b.size())
        return false;
    double scale = 0.0;
    for (double v : a)
        scale = std::max(scale, std::fabs(v));
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-3 * scale + 1e-12)) // printed to 4-7 digits
            return false;
    return true;
}

std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(item);
    return out;
}

bool parse(int argc, char **argv, Settings &s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--keep") {
            s.keep = true;
        } else if (a == "--sizes" && has_value) {
            s.sizes.clear();
            for (const std::string &n : split(argv[++i])) {
                long v = 0;
                if (!bench::parse_count(n.c_str(), 1e8, v))
                    return false;
                s.sizes.push_back(v);
            }
        } else if (a == "--repeat" && has_value) {
            long v = 0;
            if (!bench::parse_count(argv[++i], 1000, v))
                return false;
            s.repeat = static_cast<int>(v);
        } else if (a == "--steps" && has_value) {
            if (!bench::parse_count(argv[++i], 1e9, s.steps))
                return false;
        } else if (a == "--analyses" && has_value) {
            s.analyses = split(argv[++i]);
            for (const std::string &an : s.analyses)
                if (!kTargetRatio.count(an))
                    return false;
        } else if (a == "--host" && has_value) {
            s.host = argv[++i];
        } else if (a == "--baseline" && has_value) {
            s.baseline = argv[++i];
        } else if (a == "--ngspice" && has_value) {
            s.ngspice = argv[++i];
        } else {
            return false;
        }
    }
    return !s.sizes.empty() && !s.analyses.empty();
}

// Medians over the repeats; baseline figures are 0 without a baseline.
struct Row {
    double ams_s = 0, ng_s = 0, base_s = 0, ams_mb = 0, ng_mb = 0, base_mb = 0;
    bool agree = false;
    bool same_as_baseline = true;
};

// One line of the table: the case, the analysis as run (a transient with
// its steps), and the deck files' common stem.
struct Case {
    std::string analysis; // op, ac, tran
    long steps = 0;       // transients only
    std::string label;
};

class Bench {
public:
    Bench(const Settings &s, std::string dir) : s_(s), dir_(std::move(dir)) {}

    // The row of one case at size n; false when a simulator failed.
    bool measure(long n, const Case &c, Row &row)
    {
        std::string stem = c.label;
        std::replace(stem.begin(), stem.end(), '/', '_');
        const std::string base = dir_ + "/" + stem + "." + std::to_string(n);
        write_deck(base + ".ams.cir", n, c.analysis, c.steps, false);
        write_deck(base + ".ng.cir", n, c.analysis, c.steps, true);
        std::vector<double> ams_s, ng_s, base_s, ams_mb, ng_mb, base_mb;
        for (int k = 0; k < s_.repeat; ++k) {
            Run r;
            if (!run_one({s_.host, "-q", base + ".ams.cir"}, base + ".ams", r))
                return false;
            ams_s.push_back(r.seconds);
            ams_mb.push_back(r.peak_mb);
            if (!run_one({s_.ngspice, "-b", base + ".ng.cir"}, base + ".ng", r))
                return false;
            ng_s.push_back(r.seconds);
            ng_mb.push_back(r.peak_mb);
            if (!s_.baseline.empty()) {
                if (!run_one({s_.baseline, "-q", base + ".ams.cir"}, base + ".base", r))
                    return false;
                base_s.push_back(r.seconds);
                base_mb.push_back(r.peak_mb);
                row.same_as_baseline = row.same_as_baseline &&
                                       read_all(base + ".ams.out") == read_all(base + ".base.out") &&
                                       read_all(base + ".ams.err") == read_all(base + ".base.err");
            }
        }
        row.ams_s = bench::median(ams_s);
        row.ng_s = bench::median(ng_s);
        row.ams_mb = bench::median(ams_mb);
        row.ng_mb = bench::median(ng_mb);
        if (!s_.baseline.empty()) {
            row.base_s = bench::median(base_s);
            row.base_mb = bench::median(base_mb);
        }
        const bool op = c.analysis == "op";
        row.agree = agree(last_values(base + ".ams.out", false, op), last_values(base + ".ng.out", true, op));
        return true;
    }

private:
    // stdout and stderr to STEM.out and STEM.err; the error's tail shown on failure.
    bool run_one(const std::vector<std::string> &argv, const std::string &stem, Run &r)
    {
        if (run(argv, stem + ".out", stem + ".err", r))
            return true;
        std::fprintf(stderr, "%s failed on %s:\n%s", argv[0].c_str(), argv.back().c_str(), tail(stem + ".err").c_str());
        return false;
    }

    const Settings &s_;
    std::string dir_;
};

std::vector<Case> cases(const Settings &s)
{
    std::vector<Case> out;
    for (const std::string &an : s.analyses) {
        if (an != "tran") {
            out.push_back({an, 0, an});
            continue;
        }
        out.push_back({an, s.steps, "tran"});
        // The short twin gives the step time; too few steps would leave it
        // all in the start.
        if (s.steps >= 10)
            out.push_back({an, s.steps / 10, "tran/10"});
    }
    return out;
}

std::string target_text(const std::string &analysis, double ratio)
{
    const double target = kTargetRatio.at(analysis);
    char text[32];
    std::snprintf(text, sizeof text, ">=%2.0fx %s", target, ratio >= target ? "met" : "NOT met");
    return text;
}

void print_header(const Settings &s)
{
    std::printf("RC ladder, N stages of 1k and 1n driven by one converter; median of %d alternating runs\n", s.repeat);
    std::printf("%8s  %-7s  %10s  %10s  %7s  %-13s  %11s  %10s  %-6s", "N", "", "ams-host s", "ngspice s", "ratio",
                "target", "ams-host MB", "ngspice MB", "same");
    if (!s.baseline.empty())
        std::printf("  %10s  %8s  %11s  %s", "baseline s", "speed-up", "baseline MB", "output");
    std::printf("\n");
}

void print_row(const Settings &s, long n, const Case &c, const Row &row)
{
    const double ratio = row.ng_s / row.ams_s;
    const std::string target = c.label == "tran/10" ? "" : target_text(c.analysis, ratio);
    std::printf("%8ld  %-7s  %10.3f  %10.3f  %6.1fx  %-13s  %11.1f  %10.1f  %-6s", n, c.label.c_str(), row.ams_s,
                row.ng_s, ratio, target.c_str(), row.ams_mb, row.ng_mb, row.agree ? "yes" : "NO");
    if (!s.baseline.empty())
        std::printf("  %10.3f  %7.2fx  %11.1f  %s", row.base_s, row.base_s / row.ams_s, row.base_mb,
                    row.same_as_baseline ? "identical" : "DIFFERENT");
    std::printf("\n");
    std::fflush(stdout);
}

// The time of one transient step: the long transient less the short one,
// over the steps between them.
void print_step_times(const Settings &s, const std::map<std::string, std::map<long, Row>> &table)
{
    if (!table.count("tran") || !table.count("tran/10"))
        return;
    const double steps = static_cast<double>(s.steps - s.steps / 10);
    std::printf("\ntime of a transient step, (tran - tran/10) / %.0f steps:\n", steps);
    for (const auto &[n, full] : table.at("tran")) {
        const Row &part = table.at("tran/10").at(n);
        const double ams = (full.ams_s - part.ams_s) / steps, ng = (full.ng_s - part.ng_s) / steps;
        std::printf("  N = %8ld  ams-host %9.4f ms  ngspice %9.4f ms  ratio %6.1fx", n, 1e3 * ams, 1e3 * ng, ng / ams);
        if (!s.baseline.empty()) {
            const double base = (full.base_s - part.base_s) / steps;
            std::printf("  baseline %9.4f ms  speed-up %5.2fx", 1e3 * base, base / ams);
        }
        std::printf("\n");
    }
}

void print_growth(const Settings &s, const std::vector<Case> &list, std::map<std::string, std::map<long, Row>> &table)
{
    const long lo = *std::min_element(s.sizes.begin(), s.sizes.end());
    const long hi = *std::max_element(s.sizes.begin(), s.sizes.end());
    if (lo == hi)
        return;
    const double stages = static_cast<double>(hi) / static_cast<double>(lo);
    std::printf("\ntime growth from N = %ld to %ld (%.0fx the stages; target <= %.1fx):\n", lo, hi, stages,
                kTargetGrowth * stages);
    for (const Case &c : list) {
        const Row &a = table[c.label][lo], &b = table[c.label][hi];
        const double growth = b.ams_s / a.ams_s;
        std::printf("  %-7s  ams-host %5.1fx %-7s  ngspice %5.1fx", c.label.c_str(), growth,
                    growth <= kTargetGrowth * stages ? "met" : "NOT met", b.ng_s / a.ng_s);
        if (!s.baseline.empty())
            std::printf("  baseline %5.1fx", b.base_s / a.base_s);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr, "usage: ladder [--sizes N,N...] [--repeat R] [--analyses op,ac,tran] [--steps S] "
                             "[--host PATH] [--baseline PATH] [--ngspice PATH] [--keep]\n");
        return 2;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "ams_ladder_XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    print_header(s);
    const std::vector<Case> list = cases(s);
    std::map<std::string, std::map<long, Row>> table;
    Bench bench(s, dir);
    int status = 0;
    for (long n : s.sizes) {
        for (const Case &c : list) {
            Row row;
            if (!bench.measure(n, c, row))
                return 1;
            if (!row.agree || !row.same_as_baseline)
                status = 1;
            table[c.label][n] = row;
            print_row(s, n, c, row);
        }
    }
    print_step_times(s, table);
    print_growth(s, list, table);
    if (s.keep)
        std::printf("\ndecks and outputs kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir);
    return status;
}
