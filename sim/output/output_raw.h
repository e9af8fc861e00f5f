// Results in the ASCII raw waveform format, written as the points come.
#ifndef AMS_SIM_OUTPUT_OUTPUT_RAW_H
#define AMS_SIM_OUTPUT_OUTPUT_RAW_H

#include <ios>
#include <memory>
#include <ostream>
#include <string>

#include "common/expected.h"
#include "output/text_block.h"
#include "results/results.h"

namespace ams {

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
    void value(double v);
    void value(double re, double im);
    void point_end(bool empty);

    std::ostream &out_;
    TextBlock text_; // the points; the header goes to out_ itself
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

} // namespace ams

#endif
