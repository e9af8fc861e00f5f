// A writer on a stream, bound to the file it writes: opened with an error
// as a value, and checked after every call. The writers gather their text
// in blocks of their own, so the file's stream keeps no buffer besides.
#ifndef AMS_SIM_OUTPUT_FILE_SINK_H
#define AMS_SIM_OUTPUT_FILE_SINK_H

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "results/results.h"

namespace ams {

template <class Writer>
class FileSink : public ResultSink {
public:
    template <class... Args>
    FileSink(const std::string &path, Args &&...args)
        : path_(path), file_(unbuffered(path)), writer_(file_, std::forward<Args>(args)...)
    {
    }
    bool opened() const { return static_cast<bool>(file_); }

    Status begin(const ResultShape &shape) override { return checked(writer_.begin(shape)); }
    Status add(double scale, double outer, const std::vector<double> &values) override
    {
        return checked(writer_.add(scale, outer, values));
    }
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override
    {
        return checked(writer_.add(scale, outer, values));
    }
    Status end() override
    {
        Status s = writer_.end();
        file_.flush();
        return checked(s);
    }

private:
    static std::ofstream unbuffered(const std::string &path)
    {
        std::ofstream file;
        file.rdbuf()->pubsetbuf(nullptr, 0);
        file.open(path, std::ios::binary);
        return file;
    }
    Status checked(Status s)
    {
        if (s && !file_)
            return Error{"error writing '" + path_ + "'"};
        return s;
    }

    std::string path_;
    std::ofstream file_;
    Writer writer_;
};

template <class Writer, class... Args>
Expected<std::unique_ptr<ResultSink>> open_file_sink(const std::string &path, Args &&...args)
{
    auto sink = std::make_unique<FileSink<Writer>>(path, std::forward<Args>(args)...);
    if (!sink->opened())
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    return std::unique_ptr<ResultSink>(std::move(sink));
}

} // namespace ams

#endif
