/*
 * Writes a thermal network as SPICE subcircuit text, one resistor line and one capacitor line per
 * term or stage, with node naming and number format shared by both writers.
 */
#include "thermal/subcircuit_text.h"

#include <cstdio>

namespace ams::thermal {

namespace {

std::string number(double v)
{
    char buf[32];
    // Seventeen significant digits bring back the same double when the text is read; the longest
    // such text, some 24 characters, fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string node(size_t k, size_t last)
{
    if (k == 0)
        return "in";
    // With last = 2 the nodes run in, n1, ref, so n1 is the second node, not the first.
    return k == last ? "ref" : "n" + std::to_string(k);
}

} // namespace

std::string foster_subcircuit(const std::string &name, const Foster &f)
{
    std::string s = "* Foster network, " + std::to_string(f.size()) + " terms\n.subckt " + name + " in ref\n";
    for (size_t i = 0; i < f.size(); ++i) {
        const std::string a = node(i, f.size()), b = node(i + 1, f.size()), k = std::to_string(i + 1);
        s += "R" + k + " " + a + " " + b + " " + number(f[i].r) + "\n";
        s += "C" + k + " " + a + " " + b + " " + number(f[i].tau / f[i].r) + "\n";
    }
    return s + ".ends " + name + "\n";
}

std::string cauer_subcircuit(const std::string &name, const Cauer &c)
{
    std::string s =
        "* Cauer ladder, " + std::to_string(c.size()) + " stages, junction first\n.subckt " + name + " in ref\n";
    for (size_t i = 0; i < c.size(); ++i) {
        const std::string a = node(i, c.size()), b = node(i + 1, c.size()), k = std::to_string(i + 1);
        s += "C" + k + " " + a + " 0 " + number(c[i].c) + "\n";
        s += "R" + k + " " + a + " " + b + " " + number(c[i].r) + "\n";
    }
    return s + ".ends " + name + "\n";
}

} // namespace ams::thermal
