/*
 * Turns a PointRecord into one flat byte string and back. encode_record and decode_record handle
 * the outer fields and call a put_ or get_ helper for each analysis and each list of measurements.
 * The bytes carry no field names, tags or version, so each get_ helper must read exactly what its
 * put_ twin writes, in the same order and widths; a change to one side needs the same change to
 * the other. The decoder also checks counts and shapes as it goes and gives up on the whole record
 * at the first mismatch.
 */
#include "study/point_record.h"

#include "study/byte_codec.h"

namespace ams {

namespace {

void put_location(ByteWriter &w, const SourceLocation &where)
{
    w.str(where.file);
    // Widened through int64_t so that a negative number keeps its sign: -1 travels as 2^64-1 and
    // the reader's reverse casts give -1 again.
    w.u64(static_cast<uint64_t>(static_cast<int64_t>(where.line)));
    w.u64(static_cast<uint64_t>(static_cast<int64_t>(where.column)));
}

SourceLocation get_location(ByteReader &in)
{
    SourceLocation where;
    where.file = in.str();
    where.line = static_cast<int>(static_cast<int64_t>(in.u64()));
    where.column = static_cast<int>(static_cast<int64_t>(in.u64()));
    return where;
}

void put_measurements(ByteWriter &w, const std::vector<MeasureResult> &results)
{
    w.u64(results.size());
    for (const MeasureResult &m : results) {
        w.str(m.name);
        w.u8(m.made ? 1 : 0);
        w.f64(m.value);
        w.u64(m.details.size());
        for (const auto &[key, value] : m.details) {
            w.str(key);
            w.f64(value);
        }
        w.str(m.why_not);
        put_location(w, m.where);
    }
}

bool get_measurements(ByteReader &in, std::vector<MeasureResult> &results)
{
    // The argument is the size of one result with empty strings and no details: 8 for the name's
    // length, 1 for made, 8 for the value, 8 for the number of details, 8 for why_not and 3 * 8
    // for the location, 57 bytes in all. A field added to put_measurements changes this sum.
    results.resize(in.count(8 + 1 + 8 + 8 + 8 + 8 * 3));
    for (MeasureResult &m : results) {
        m.name = in.str();
        m.made = in.u8() != 0;
        m.value = in.f64();
        m.details.resize(in.count(16));
        for (auto &[key, value] : m.details) {
            key = in.str();
            value = in.f64();
        }
        m.why_not = in.str();
        m.where = get_location(in);
    }
    return in.ok();
}

void put_results(ByteWriter &w, const Results &r)
{
    // The kind travels as its name, not as the enum's number, and a name that analysis_named
    // doesn't know makes get_results fail.
    w.str(analysis_name(r.analysis));
    w.str(r.title);
    w.str(r.scale_name);
    w.u8(r.is_complex ? 1 : 0);
    w.u64(r.reported);
    w.f64(r.scale_first);
    w.f64(r.scale_last);
    w.u64(r.signals.size());
    for (const Signal &s : r.signals) {
        w.str(s.name);
        w.str(s.unit);
    }
    // The signals, the scale and is_complex have to come before the rows, because the reader takes
    // the number of rows and their width from them; the rows carry no counts of their own.
    w.f64s(r.scale);
    w.str(r.outer_name);
    w.f64s(r.outer);
    // Rows as the writers need them: one per scale point, one value (or
    // two parts) per signal.
    for (size_t p = 0; p < r.scale.size(); ++p)
        for (size_t s = 0; s < r.signals.size(); ++s) {
            if (r.is_complex) {
                w.f64(r.cplx[p][s].real());
                w.f64(r.cplx[p][s].imag());
            } else {
                w.f64(r.real[p][s]);
            }
        }
    w.strings(r.warnings);
}

bool get_results(ByteReader &in, Results &r)
{
    if (!analysis_named(in.str(), r.analysis))
        return false;
    r.title = in.str();
    r.scale_name = in.str();
    r.is_complex = in.u8() != 0;
    r.reported = static_cast<size_t>(in.u64());
    r.scale_first = in.f64();
    r.scale_last = in.f64();
    r.signals.resize(in.count(16));
    for (Signal &s : r.signals) {
        s.name = in.str();
        s.unit = in.str();
    }
    r.scale = in.f64s();
    r.outer_name = in.str();
    r.outer = in.f64s();
    // The outer values are either absent or one per scale point.
    if (!r.outer.empty() && r.outer.size() != r.scale.size())
        return false;
    // Doubles per row: 3 complex signals make 6. The division below tests that rows times width
    // fits in size_t without overflowing, and a width of 0 skips it to avoid dividing by zero.
    const size_t width = r.signals.size() * (r.is_complex ? 2 : 1);
    if (!in.ok() || (width && r.scale.size() > ~size_t(0) / width))
        return false;
    // Rows are added one at a time and the loop ends once the reader has failed, so short input
    // doesn't build rows for the rest of the scale.
    for (size_t p = 0; p < r.scale.size() && in.ok(); ++p) {
        if (r.is_complex) {
            std::vector<std::complex<double>> row(r.signals.size());
            for (std::complex<double> &z : row) {
                const double re = in.f64();
                z = {re, in.f64()};
            }
            r.cplx.push_back(std::move(row));
        } else {
            std::vector<double> row(r.signals.size());
            for (double &v : row)
                v = in.f64();
            r.real.push_back(std::move(row));
        }
    }
    r.warnings = in.strings();
    return in.ok();
}

} // namespace

std::string encode_record(const PointRecord &record)
{
    ByteWriter w;
    w.u64(record.index);
    w.u8(record.failed ? 1 : 0);
    w.str(record.error);
    w.strings(record.notes);
    w.u64(record.analyses.size());
    for (const Results &r : record.analyses)
        put_results(w, r);
    w.u64(record.measurements.size());
    for (const std::vector<MeasureResult> &m : record.measurements)
        put_measurements(w, m);
    return std::move(w.bytes());
}

Expected<PointRecord> decode_record(std::string_view bytes)
{
    ByteReader in(bytes);
    PointRecord record;
    record.index = in.u64();
    record.failed = in.u8() != 0;
    record.error = in.str();
    record.notes = in.strings();
    // 64 is a lower bound for one analysis: its four strings and four lists take 8 bytes of length
    // each even when empty, and the flag and three numbers come on top.
    record.analyses.resize(in.count(64));
    for (Results &r : record.analyses)
        if (!get_results(in, r))
            return Error{"a point record is damaged"};
    record.measurements.resize(in.count(8));
    for (std::vector<MeasureResult> &m : record.measurements)
        if (!get_measurements(in, m))
            return Error{"a point record is damaged"};
    // The plain fields above are read without a test of their own, so this one covers them. Bytes
    // left over are an error too, since they mean the two sides disagree about the layout.
    if (!in.ok() || !in.at_end())
        return Error{"a point record is damaged"};
    return record;
}

} // namespace ams
