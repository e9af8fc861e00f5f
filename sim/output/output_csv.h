// Results as CSV, written as the points come.
#ifndef AMS_SIM_OUTPUT_OUTPUT_CSV_H
#define AMS_SIM_OUTPUT_OUTPUT_CSV_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "output/text_block.h"
#include "results/results.h"

namespace ams {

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
        : text_(out), lead_names_(std::move(lead_names)), lead_(std::move(lead)), header_(header)
    {
    }
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    void scale_cells(double scale, double outer);
    void cell(double v);

    TextBlock text_;
    std::vector<std::string> lead_names_;
    std::vector<double> lead_;
    bool header_;
    bool has_scale_ = true, nested_ = false;
    bool first_ = true;
};
void write_csv(std::ostream &out, const Results &results);
Status write_csv_file(const std::string &path, const Results &results);
// A CSV file written as the points come.
Expected<std::unique_ptr<ResultSink>> open_csv_file(const std::string &path);

} // namespace ams

#endif
