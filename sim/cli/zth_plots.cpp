/*
 * Draws each picture by writing a gnuplot script as text and handing it to run_gnuplot. A plot
 * function begins with header() for the terminal and output file, puts its data in the script with
 * block(), then adds the axes and the plot command. The data blocks must precede the plot command
 * that names them. When no terminal can be had for the path, the error is returned and gnuplot is
 * not run.
 */
#include "cli/zth_plots.h"

#include <sstream>

#include "output/gnuplot.h"
#include "output/gnuplot_runner.h"

namespace ams {

namespace {

Expected<std::string> header(const std::string &path)
{
    ResultShape shape; // the terminal needs a curve to draw: there is one
    shape.signals.push_back({"Zth", "K/W"});
    Expected<std::string> terminal = gnuplot_terminal(shape, path);
    if (!terminal)
        return terminal;
    // The terminal comes before the output, the order gnuplot asks for.
    return *terminal + "set output " + gnuplot_quoted(path) + "\nset grid\n";
}

// Writes a named data block, which keeps the data inside the script with no temporary file: x {1,
// 2} and y {3, 4} become the lines "1 3" and "2 4" between the EOD marks. y must be at least as
// long as x.
void block(std::ostringstream &out, const std::string &name, const std::vector<double> &x, const std::vector<double> &y)
{
    out << "$" << name << " << EOD\n";
    for (size_t i = 0; i < x.size(); ++i)
        out << gnuplot_number(x[i]) << ' ' << gnuplot_number(y[i]) << '\n';
    out << "EOD\n";
}

} // namespace

Status plot_curve(const std::string &path, const std::string &title, const thermal::Curve &curve,
                  const thermal::Curve &fitted)
{
    Expected<std::string> head = header(path);
    if (!head)
        return head.error();
    std::ostringstream out;
    out << *head;
    block(out, "curve", curve.t, curve.zth);
    if (!fitted.t.empty())
        block(out, "fitted", fitted.t, fitted.zth);
    out << "set title " << gnuplot_quoted(title) << "\nset logscale xy\nset format x '1e%T'\n"
        << "set xlabel 'time (s)'\nset ylabel 'Zth (K/W)'\nset key left top\n";
    // Must agree with the test above that writes $fitted: naming a block that was not defined
    // would fail in gnuplot.
    if (fitted.t.empty())
        out << "plot $curve using 1:2 with lines lw 2 title 'Zth'\n";
    else
        out << "plot $curve using 1:2 with points pt 7 ps 0.5 title 'curve', "
               "$fitted using 1:2 with lines lw 2 title 'Foster fit'\n";
    // Setting the output to nothing makes gnuplot close the file, so the picture is complete.
    out << "set output\n";
    return run_gnuplot(path, out.str());
}

Status plot_structure(const std::string &path, const thermal::StructureFunction &sf)
{
    Expected<std::string> head = header(path);
    if (!head)
        return head.error();
    std::vector<double> r, c, k;
    // Stages with sums R 1, C 2 and then R 3, C 5 give r = 0, 1, 1, 3 and c = 2, 2, 5, 5: two
    // points per stage, with a vertical step at R = 1.
    double r_before = 0.0;
    for (const thermal::StructurePoint &p : sf) {
        // the ladder's staircase: C steps up at the stage's node, then R runs on
        r.insert(r.end(), {r_before, p.r_sum});
        c.insert(c.end(), {p.c_sum, p.c_sum});
        k.insert(k.end(), {p.k, p.k});
        r_before = p.r_sum;
    }
    std::ostringstream out;
    out << *head;
    block(out, "cumulative", r, c);
    block(out, "differential", r, k);
    // Settings last from one plot to the next, so the log axis and the x label set here serve both
    // halves.
    out << "set multiplot layout 2,1\nset logscale y\nset xlabel 'cumulative Rth (K/W)'\n"
        << "set title 'cumulative structure function'\nset ylabel 'cumulative Cth (J/K)'\n"
        << "plot $cumulative using 1:2 with lines lw 2 notitle\n"
        << "set title 'differential structure function'\nset ylabel 'K = dC/dR (J/K^2 W)'\n"
        << "plot $differential using 1:2 with lines lw 2 notitle\nunset multiplot\nset output\n";
    return run_gnuplot(path, out.str());
}

Status plot_pulse_chart(const std::string &path, const thermal::PulseChart &chart)
{
    Expected<std::string> head = header(path);
    if (!head)
        return head.error();
    std::ostringstream out;
    out << *head;
    // The blocks are named d0, d1 and so on by their index; the plot command below builds the same
    // names.
    for (size_t d = 0; d < chart.duty.size(); ++d)
        block(out, "d" + std::to_string(d), chart.tp, chart.zth[d]);
    out << "set title 'peak Zth of rectangular power pulses'\nset logscale xy\nset format x '1e%T'\nset key right "
           "bottom\n"
        << "set xlabel 'pulse length tp (s)'\nset ylabel 'peak Zth (K/W)'\nplot ";
    // The curves form one plot command, joined by commas. Separate commands would each start a new
    // picture.
    for (size_t d = 0; d < chart.duty.size(); ++d) {
        std::ostringstream name;
        // A duty of exactly zero stands for the single pulse and gets its own label.
        if (chart.duty[d] == 0.0)
            name << "single pulse";
        else
            name << "D = " << chart.duty[d];
        out << (d ? ", " : "") << "$d" << d << " using 1:2 with lines lw 2 title " << gnuplot_quoted(name.str());
    }
    out << "\nset output\n";
    return run_gnuplot(path, out.str());
}

} // namespace ams
