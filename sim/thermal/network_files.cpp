/*
 * Turns text tables into number pairs and back. The readers go through read_pairs, which checks
 * the format alone, and then copy the pairs into the wanted type; sign and order of the values are
 * not checked here. In the other direction rows_of flattens a network or curve into rows for
 * write_csv. Failures come back as errors, with a line number where one line is to blame.
 */
#include "thermal/network_files.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>

namespace ams::thermal {

namespace {

// The numbers of one line; false when a field is not a number.
bool numbers_of(const std::string &line, std::vector<double> &out)
{
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        // Empty fields are dropped: "1, 2" splits into "1", an empty field between comma and
        // blank, and "2", so it holds two numbers. "1,,2" holds two as well.
        const size_t end = line.find_first_of(",; \t\r", i);
        const std::string f = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? line.size() : end + 1;
        if (f.empty())
            continue;
        char *stop = nullptr;
        // strtod reports overflow through errno but does not clear it on success. It also accepts
        // "inf" and "nan", hence the finite test below.
        errno = 0;
        const double v = std::strtod(f.c_str(), &stop);
        if (*stop != '\0' || errno == ERANGE || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return true;
}

std::string where(const std::string &path, int line) { return path + ":" + std::to_string(line) + ": "; }

} // namespace

Expected<Pairs> read_pairs(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return Error{"cannot read '" + path + "' (" + std::strerror(errno) + ")"};
    Pairs pairs;
    std::string line;
    std::vector<double> v;
    int no = 0;
    bool first = true;
    while (std::getline(in, line)) {
        ++no;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Only the first line that is neither blank nor a comment may be words; a second such line
        // is an error.
        const bool header_allowed = first;
        first = false;
        if (!numbers_of(line, v)) {
            if (header_allowed)
                continue;
            return Error{where(path, no) + "a field is not a number: '" + line + "'"};
        }
        if (v.size() != 2)
            return Error{where(path, no) + "expected 2 columns, got " + std::to_string(v.size())};
        pairs.emplace_back(v[0], v[1]);
    }
    if (pairs.empty())
        return Error{"'" + path + "' holds no rows"};
    return pairs;
}

namespace {

// The rows as items of two values: Foster terms, Cauer stages.
template <class Item>
Expected<std::vector<Item>> read_items(const std::string &path)
{
    Expected<Pairs> p = read_pairs(path);
    if (!p)
        return p.error();
    std::vector<Item> items;
    // Filled by position: the first column goes to the item's first member, so the order of the
    // members is part of the file format.
    for (const auto &[a, b] : *p)
        items.push_back({a, b});
    return items;
}

template <class Network>
std::vector<std::vector<double>> item_rows(const Network &net)
{
    std::vector<std::vector<double>> rows;
    for (const auto &item : net) {
        // Compiles only for items of exactly two members.
        const auto [a, b] = item;
        rows.push_back({a, b});
    }
    return rows;
}

} // namespace

Expected<Curve> read_curve(const std::string &path)
{
    Expected<Pairs> p = read_pairs(path);
    if (!p)
        return p.error();
    Curve c;
    for (const auto &[t, z] : *p) {
        c.t.push_back(t);
        c.zth.push_back(z);
    }
    return c;
}

Expected<Foster> read_foster(const std::string &path) { return read_items<FosterTerm>(path); }
Expected<Cauer> read_cauer(const std::string &path) { return read_items<CauerStage>(path); }

Status write_csv(const std::string &path, const std::string &header, const std::vector<std::vector<double>> &rows)
{
    std::ofstream out(path);
    if (!out)
        return Error{"cannot write '" + path + "' (" + std::strerror(errno) + ")"};
    out << header << '\n';
    // Enough for the longest %.17g output of a finite double, 24 characters as in
    // -1.2345678901234567e-308, and the terminator.
    char buf[32];
    for (const std::vector<double> &row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            std::snprintf(buf, sizeof buf, "%.17g", row[k]);
            out << (k ? "," : "") << buf;
        }
        out << '\n';
    }
    // Closing flushes the buffer, so a write that fails only now still shows in the test that
    // follows.
    out.close();
    if (!out)
        return Error{"cannot write '" + path + "'"};
    return ok_status();
}

std::vector<std::vector<double>> rows_of(const Curve &c)
{
    std::vector<std::vector<double>> rows;
    for (size_t i = 0; i < c.t.size(); ++i)
        rows.push_back({c.t[i], c.zth[i]});
    return rows;
}

std::vector<std::vector<double>> rows_of(const Foster &f) { return item_rows(f); }
std::vector<std::vector<double>> rows_of(const Cauer &c) { return item_rows(c); }

} // namespace ams::thermal
