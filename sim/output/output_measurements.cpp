#include <cstdio>
#include <fstream>

#include "output/file_sink.h"
#include "output/output.h"

namespace ams {

void write_measurements_csv(std::ostream &out, const std::vector<MeasureResult> &results)
{
    out << "name,value\n";
    for (const MeasureResult &r : results) {
        out << csv_field(r.name) << ',';
        if (r.made) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", r.value);
            out << buf;
        }
        out << '\n';
    }
}

Status write_measurements_file(const std::string &path, const std::vector<MeasureResult> &results)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    write_measurements_csv(out, results);
    out.flush();
    if (!out)
        return Error{"error writing '" + path + "'"};
    return ok_status();
}

} // namespace ams
