// Writers for analysis results: aligned tables on a stream, CSV, the ASCII
// raw waveform format, and plots drawn by gnuplot. Each is a sink that takes
// the points as an analysis computes them; the functions on a whole Results
// replay it into the same sink.
#ifndef AMS_SIM_OUTPUT_H
#define AMS_SIM_OUTPUT_H

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "analyses/results.h"
#include "measure/measurements.h"

namespace ams {

// What one analysis writes: files (empty: none), its measurements beside
// its CSV, and whether its table goes to standard output.
struct AnalysisOutputs {
    std::string csv, raw, plot, meas;
    bool table = false;
};

// Column names of the signals, as the tabular writers head them: a complex
// signal takes two, "re(NAME)" and "im(NAME)".
std::vector<std::string> value_columns(const ResultShape &r);
// The columns before the signals in a sweep's table: the scale (named
// "point" when it has no name) and, for a nested .dc, the outer source.
std::vector<std::string> scale_columns(const ResultShape &r);

// ---- tables ----
// Operating point: one row per signal, name, value and unit aligned.
void write_op_table(std::ostream &out, const Results &results);
// Sweep: the scale (and a nested .dc's outer source) then one column per
// signal (complex: re and im columns). Tables never show a negative zero.
void write_sweep_table(std::ostream &out, const Results &results);

// What the terminal shows of an analysis: its table, or, for a sweep of
// more than `max_rows` points, a summary (each signal's lowest and highest
// value, where they occur, and its final value) that says how to get every
// point. Memory stays bounded by max_rows.
class TerminalWriter : public ResultSink {
public:
    static constexpr size_t kMaxRows = 10000;
    explicit TerminalWriter(std::ostream &out, size_t max_rows = kMaxRows);
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    struct Extremes {
        double low, low_at, high, high_at, last;
    };
    void track(double scale, size_t signal, double v);
    template <class T>
    void keep(double scale, double outer, const std::vector<T> &values, std::vector<std::vector<T>> &rows);

    std::ostream &out_;
    size_t max_rows_;
    Results table_;
    size_t points_ = 0;
    std::vector<Extremes> extremes_;
};

// ---- CSV ----
// A field as CSV holds it: quoted when it has a comma, a quote or a newline.
std::string csv_field(const std::string &s);
// One header row, then one row per point; values at full binary64 precision.
// Complex signals take two columns, "re(NAME)" and "im(NAME)". An operating
// point has no scale column; a nested .dc has the outer source's after it.
// A study's point leads each row with its step values (`lead`), the header
// with the steps' names; its header comes with its study's first point only.
class CsvWriter : public ResultSink {
public:
    explicit CsvWriter(std::ostream &out, std::vector<std::string> lead_names = {}, std::vector<double> lead = {},
                       bool header = true)
        : out_(out), lead_names_(std::move(lead_names)), lead_(std::move(lead)), header_(header)
    {
    }
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    void scale_cells(double scale, double outer);
    void cell(double v);

    std::ostream &out_;
    std::vector<std::string> lead_names_;
    std::vector<double> lead_;
    bool header_;
    bool has_scale_ = true, nested_ = false;
    bool first_ = true;
    std::string row_; // the cell being written
};
void write_csv(std::ostream &out, const Results &results);
Status write_csv_file(const std::string &path, const Results &results);
// A CSV file written as the points come.
Expected<std::unique_ptr<ResultSink>> open_csv_file(const std::string &path);

// ---- raw ----
// ASCII raw file with one plot; `date` fills the "Date:" line. Its point
// count heads the values: given when known, else written when the stream
// ends, in room left for it (the stream must then be seekable).
// `plot_note` (a study point's step values) follows the plot's name in
// parentheses.
class RawWriter : public ResultSink {
public:
    static constexpr long kCountUnknown = -1;
    RawWriter(std::ostream &out, std::string date, long points = kCountUnknown, std::string plot_note = "");
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    void start_point(double scale, double outer);
    void value(const std::string &text);

    std::ostream &out_;
    std::string date_;
    long known_points_;
    std::string plot_note_;
    std::streampos count_at_ = -1;
    size_t points_ = 0;
    bool has_scale_ = true, nested_ = false, complex_ = false;
};
void write_raw(std::ostream &out, const Results &results, const std::string &date);
Status write_raw_file(const std::string &path, const Results &results);
Expected<std::unique_ptr<ResultSink>> open_raw_file(const std::string &path);
// The "Date:" of raw files: now, or the time in SOURCE_DATE_EPOCH (UTC) when
// it is set, for output that is the same from run to run.
std::string raw_date();

// ---- measurements ----
// "name,value", then one row per measurement; the value is empty for one
// that could not be made.
void write_measurements_csv(std::ostream &out, const std::vector<MeasureResult> &results);
Status write_measurements_file(const std::string &path, const std::vector<MeasureResult> &results);

// ---- studies ----
// One analysis across the points of a study: the names of the steps, and
// for each point its step values, its label and its results.
struct SteppedResults {
    std::vector<std::string> step_names;
    struct Point {
        std::vector<double> values;
        std::string label; // "r=1000 run=3"
        Results results;
    };
    std::vector<Point> points;
};

// A study's operating points: one row per point, its step values then the
// signals. Its sweeps: each point's rows led by its step values, a blank
// line between points.
void write_stepped_op_table(std::ostream &out, const SteppedResults &results);
void write_stepped_sweep_table(std::ostream &out, const SteppedResults &results);
// Sweeps of more than TerminalWriter::kMaxRows rows in all: for each point
// and signal its lowest and highest value, where, and its last, as a single
// run's summary shows them.
void write_stepped_sweep_summary(std::ostream &out, const SteppedResults &results);

// The family of curves of a study's sweep: each signal at each point, the
// legend giving the points' step values; long runs decimated point by point.
Expected<std::string> family_plot_script(const SteppedResults &results, const std::string &path);
Status write_family_plot_file(const std::string &path, const SteppedResults &results);

// A study's measurements: the names of the steps, and for each point its
// step values and its measurements.
struct SteppedMeasurements {
    std::vector<std::string> step_names;
    struct Point {
        std::vector<double> values;
        std::vector<MeasureResult> results;
    };
    std::vector<Point> points;
};
// On the terminal: one row per point, the step values, then each
// measurement ("-" where it could not be made).
void write_stepped_measurements_table(std::ostream &out, const SteppedMeasurements &measured);
// As CSV: the same, empty where it could not be made.
void write_stepped_measurements_header(std::ostream &out, const std::vector<std::string> &step_names,
                                       const std::vector<MeasureResult> &results);
void write_stepped_measurements_row(std::ostream &out, const std::vector<double> &values,
                                    const std::vector<MeasureResult> &results);

// Whether a file can be written at `path`, found without writing it: an
// existing file must be a writable regular file, a new one needs a
// writable folder. Lets a run fail before, not after, a long simulation.
Status check_writable(const std::string &path);

// ---- plots ----
// gnuplot script drawing a sweep into `path`, whose extension (.png or .svg)
// picks the terminal; AC is drawn as magnitude in dB and phase in degrees
// against log frequency. A long run is drawn from the lowest and highest
// point of each signal in each pixel column (plus the first and last), so
// the picture keeps every peak while gnuplot reads a few thousand points.
Expected<std::string> plot_script(const Results &results, const std::string &path);
// Runs gnuplot on that script, fed through a pipe (no shell involved).
Status write_plot_file(const std::string &path, const Results &results);
// A plot drawn when the analysis ends.
Expected<std::unique_ptr<ResultSink>> open_plot_file(const std::string &path);
// Whether gnuplot can be found on PATH, before any plot is due.
Status check_plotter();

} // namespace ams

#endif
