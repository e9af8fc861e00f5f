/*
 * Writes measurements as CSV, either one per row for a single run or one per column for a study.
 * In a study the header and the rows are separate calls, so both must be given the same steps and
 * measurements in the same order for the columns to line up.
 */
#include <fstream>

#include "output/file_sink.h"
#include "common/number_text.h"
#include "output/output_measurements.h"
#include "output/output_csv.h"

namespace ams {

void write_measurements_csv(std::ostream &out, const std::vector<MeasureResult> &results)
{
    out << "name,value\n";
    for (const MeasureResult &r : results) {
        out << csv_field(r.name) << ',';
        // The comma is already out, so a measurement that was not made still leaves a row of two
        // fields.
        if (r.made)
            out << full_precision(r.value);
        out << '\n';
    }
}

void write_stepped_measurements_header(std::ostream &out, const std::vector<std::string> &step_names,
                                       const std::vector<MeasureResult> &results)
{
    bool first = true;
    for (const std::string &name : step_names) {
        out << (first ? "" : ",") << csv_field(name);
        first = false;
    }
    for (const MeasureResult &r : results) {
        out << (first ? "" : ",") << csv_field(r.name);
        first = false;
    }
    out << '\n';
}

void write_stepped_measurements_row(std::ostream &out, const std::vector<double> &values,
                                    const std::vector<MeasureResult> &results)
{
    char buf[40];
    bool first = true;
    for (double v : values) {
        // 17 significant digits bring a binary64 back exactly; the longest such text has 24
        // characters and fits the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        out << (first ? "" : ",") << buf;
        first = false;
    }
    for (const MeasureResult &r : results) {
        // The comma comes before the test, so later values keep their columns: step 1, then 2.5,
        // then one not made gives "1,2.5,".
        out << (first ? "" : ",");
        first = false;
        if (r.made) {
            std::snprintf(buf, sizeof buf, "%.17g", r.value);
            out << buf;
        }
    }
    out << '\n';
}

Status write_measurements_file(const std::string &path, const std::vector<MeasureResult> &results)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    write_measurements_csv(out, results);
    // Flushing before the test brings out write errors that would otherwise wait in the stream's
    // buffer.
    out.flush();
    if (!out)
        return Error{"error writing '" + path + "'"};
    return ok_status();
}

} // namespace ams
