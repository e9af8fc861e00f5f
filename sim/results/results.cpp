/*
 * Keeps a streamed analysis in memory, plays such a table back into a sink, and maps analysis
 * kinds to names and back. ResultTable cuts each row to the reported signals, which is why replay
 * can offer every stored signal as reported. begin must come before add, since it empties the
 * table and sets how many values add copies from each row.
 */
#include "results/results.h"

#include <algorithm>

namespace ams {

Status ResultTable::begin(const ResultShape &shape)
{
    r_ = Results{};
    static_cast<ResultShape &>(r_) = shape;
    // A reported count beyond the signal list is cut to it: 5 reported of 3 signals keeps 3. Each
    // row given to add must hold at least that many values.
    r_.signals.resize(std::min(shape.reported, shape.signals.size()));
    r_.reported = r_.signals.size();
    return ok_status();
}

Status ResultTable::add(double scale, double outer, const std::vector<double> &values)
{
    r_.scale.push_back(scale);
    // replay reads outer[p] under this same condition, so outer must grow with scale whenever an
    // outer source is named.
    if (!r_.outer_name.empty())
        r_.outer.push_back(outer);
    r_.real.emplace_back(values.begin(), values.begin() + static_cast<long>(r_.reported));
    return ok_status();
}

Status ResultTable::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    r_.scale.push_back(scale);
    if (!r_.outer_name.empty())
        r_.outer.push_back(outer);
    r_.cplx.emplace_back(values.begin(), values.begin() + static_cast<long>(r_.reported));
    return ok_status();
}

namespace {

constexpr Analysis::Kind kKinds[] = {Analysis::Kind::Op, Analysis::Kind::Dc, Analysis::Kind::Ac, Analysis::Kind::Tran};

} // namespace

const char *analysis_name(Analysis::Kind kind)
{
    switch (kind) {
    case Analysis::Kind::Op:
        return "op";
    case Analysis::Kind::Dc:
        return "dc";
    case Analysis::Kind::Ac:
        return "ac";
    case Analysis::Kind::Tran:
        return "tran";
    }
    return "?";
}

// On false, kind is left as the caller had it.
bool analysis_named(const std::string &name, Analysis::Kind &kind)
{
    for (Analysis::Kind k : kKinds)
        if (name == analysis_name(k)) {
            kind = k;
            return true;
        }
    return false;
}

Status replay(const Results &r, ResultSink &sink)
{
    ResultShape shape = r;
    shape.reported = r.signals.size(); // a table holds its reported signals only
    // Two zero ends count as a range not filled in, and the stored points supply it: a scale of 1,
    // 2, 5 gives 1 and 5.
    if (!r.scale.empty() && shape.scale_first == 0.0 && shape.scale_last == 0.0) {
        shape.scale_first = r.scale.front();
        shape.scale_last = r.scale.back();
    }
    if (Status s = sink.begin(shape); !s)
        return s;
    for (size_t p = 0; p < r.scale.size(); ++p) {
        const double outer = r.outer_name.empty() ? 0.0 : r.outer[p];
        Status s = r.is_complex ? sink.add(r.scale[p], outer, r.cplx[p]) : sink.add(r.scale[p], outer, r.real[p]);
        if (!s)
            return s;
    }
    return sink.end();
}

} // namespace ams
