// ams-host against ngspice on an RC ladder of N stages driven by one
// converter instance (ngspice gets the equivalent G element). Each analysis
// runs in a deck of its own, the two simulators alternately, and the table
// gives the median wall time and peak resident memory of each, their ratio,
// and how ams-host's time grows from the smallest N to the largest. The
// decks are generated in a temporary folder and removed afterwards; the last
// value each simulator printed is compared, so a fast wrong answer shows.
//
//   ladder [--sizes 10000,100000] [--repeat 3] [--analyses op,ac,tran]
//          [--host PATH] [--ngspice PATH] [--keep]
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
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Settings {
    std::vector<long> sizes{10000, 100000};
    int repeat = 3;
    std::vector<std::string> analyses{"op", "ac", "tran"};
    std::string host = AMS_HOST_PATH;
    std::string ngspice = "ngspice";
    bool keep = false;
};

// The analysis lines; AC has 101 points, the transient 1000 steps of at most
// tstep.
const std::map<std::string, std::string> kAnalysisLine{
    {"op", ".op"},
    {"ac", ".ac dec 20 1 100k"},
    {"tran", ".tran 1u 1m 0 1u"},
};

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

void write_deck(const std::string &path, long n, const std::string &analysis, bool ngspice)
{
    std::ofstream d(path);
    d << "RC ladder of " << n << " stages\n";
    d << "Vp p 0 DC 1 AC 1 SIN(0 1 1k)\n";
    d << (ngspice ? "G1 0 n0 p 0 1\n" : "N1 0 n0 IDEAL-Q_TO_HEAT_FLOW K=1 q=V(p)\n");
    for (long i = 1; i <= n; ++i)
        d << 'R' << i << " n" << i - 1 << " n" << i << " 1k\nC" << i << " n" << i << " 0 1n\n";
    d << "Rend n" << n << " 0 1k\n";
    d << kAnalysisLine.at(analysis) << "\n" << print_line(analysis, ngspice) << "\n.end\n";
}

struct Run {
    double seconds = 0.0;
    double peak_mb = 0.0;
    std::string out_path;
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
    r.out_path = out;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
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
                const double v = std::strtod(n.c_str(), nullptr);
                if (!(v >= 1.0 && v <= 1e8))
                    return false;
                s.sizes.push_back(static_cast<long>(v));
            }
        } else if (a == "--repeat" && has_value) {
            s.repeat = std::atoi(argv[++i]);
            if (s.repeat < 1)
                return false;
        } else if (a == "--analyses" && has_value) {
            s.analyses = split(argv[++i]);
            for (const std::string &an : s.analyses)
                if (!kAnalysisLine.count(an))
                    return false;
        } else if (a == "--host" && has_value) {
            s.host = argv[++i];
        } else if (a == "--ngspice" && has_value) {
            s.ngspice = argv[++i];
        } else {
            return false;
        }
    }
    return !s.sizes.empty() && !s.analyses.empty();
}

struct Row {
    double ams_s, ng_s, ams_mb, ng_mb;
    bool agree;
};

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr, "usage: ladder [--sizes N,N...] [--repeat R] [--analyses op,ac,tran] "
                             "[--host PATH] [--ngspice PATH] [--keep]\n");
        return 2;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "ams_ladder_XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("RC ladder, N stages of 1k and 1n driven by one converter; median of %d alternating runs\n", s.repeat);
    std::printf("%8s  %-4s  %10s  %10s  %7s  %11s  %10s  %s\n", "N", "", "ams-host s", "ngspice s", "ratio",
                "ams-host MB", "ngspice MB", "same result");
    std::map<std::string, std::map<long, Row>> table;
    int status = 0;
    for (long n : s.sizes) {
        for (const std::string &an : s.analyses) {
            const std::string base = dir + "/" + an + "." + std::to_string(n);
            write_deck(base + ".ams.cir", n, an, false);
            write_deck(base + ".ng.cir", n, an, true);
            std::vector<double> ams_s, ng_s, ams_mb, ng_mb;
            Run ra, rn;
            for (int k = 0; k < s.repeat; ++k) {
                if (!run({s.host, "-q", base + ".ams.cir"}, base + ".ams.out", base + ".ams.err", ra)) {
                    std::fprintf(stderr, "ams-host failed on %s:\n%s", (base + ".ams.cir").c_str(),
                                 tail(base + ".ams.err").c_str());
                    return 1;
                }
                if (!run({s.ngspice, "-b", base + ".ng.cir"}, base + ".ng.out", base + ".ng.err", rn)) {
                    std::fprintf(stderr, "ngspice failed on %s:\n%s", (base + ".ng.cir").c_str(),
                                 tail(base + ".ng.err").c_str());
                    return 1;
                }
                ams_s.push_back(ra.seconds);
                ng_s.push_back(rn.seconds);
                ams_mb.push_back(ra.peak_mb);
                ng_mb.push_back(rn.peak_mb);
            }
            const bool op = an == "op";
            Row row{median(ams_s), median(ng_s), median(ams_mb), median(ng_mb),
                    agree(last_values(ra.out_path, false, op), last_values(rn.out_path, true, op))};
            if (!row.agree)
                status = 1;
            table[an][n] = row;
            std::printf("%8ld  %-4s  %10.3f  %10.3f  %6.1fx  %11.1f  %10.1f  %s\n", n, an.c_str(), row.ams_s, row.ng_s,
                        row.ng_s / row.ams_s, row.ams_mb, row.ng_mb, row.agree ? "yes" : "NO");
            std::fflush(stdout);
        }
    }
    const long lo = *std::min_element(s.sizes.begin(), s.sizes.end());
    const long hi = *std::max_element(s.sizes.begin(), s.sizes.end());
    if (lo != hi) {
        std::printf("\ntime growth from N = %ld to %ld (%.0fx the stages):\n", lo, hi,
                    static_cast<double>(hi) / static_cast<double>(lo));
        for (const std::string &an : s.analyses) {
            const Row &a = table[an][lo], &b = table[an][hi];
            std::printf("  %-4s  ams-host %5.1fx  ngspice %5.1fx\n", an.c_str(), b.ams_s / a.ams_s, b.ng_s / a.ng_s);
        }
    }
    if (s.keep)
        std::printf("\ndecks and outputs kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir);
    return status;
}
