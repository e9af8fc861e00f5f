/*
 * Writes and reads the part file of a study: a magic line, then blocks that each start with their
 * length in eight bytes, the first the header and the later ones point records.
 * PartWriter::create() puts down magic and header and take() appends one block per record;
 * PartReader::open() checks both and next() hands the records back in file order. The header's
 * fields carry no tags, so encode_header and decode_header must keep the same order and widths.
 */
#include "study/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "study/byte_codec.h"

namespace ams {

namespace {

const char kMagic[] = "ams-host part 1\n";
// Leaves out the literal's terminating zero, so 16 bytes go into the file.
constexpr size_t kMagicSize = sizeof kMagic - 1;

// 64-bit FNV-1a: each byte is xored in, then the hash is multiplied modulo 2^64. The state runs on
// across calls, so the order of the add calls is part of the result.
class Fnv1a {
public:
    void add(const void *data, size_t size)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
    }
    // The length goes in first, so "ab" then "c" hashes differently from "a" then "bc".
    void add(const std::string &s)
    {
        add_u64(s.size());
        add(s.data(), s.size());
    }
    void add_u64(uint64_t v)
    {
        ByteWriter w;
        w.u64(v);
        add(w.bytes().data(), 8);
    }
    void add_f64(double v)
    {
        ByteWriter w;
        w.f64(v);
        add(w.bytes().data(), 8);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::string encode_header(const PartHeader &h)
{
    ByteWriter w;
    w.u64(h.fingerprint);
    w.u64(h.shard.k);
    w.u64(h.shard.n);
    w.str(h.netlist);
    w.u64(h.steps.size());
    for (const StepAxis &a : h.steps) {
        w.str(a.name);
        w.f64s(a.values);
    }
    w.u64(h.analyses.size());
    for (size_t i = 0; i < h.analyses.size(); ++i) {
        w.u8(static_cast<uint8_t>(h.analyses[i]));
        // A `measured` list shorter than `analyses` counts as false for the rest.
        w.u8(i < h.measured.size() && h.measured[i] ? 1 : 0);
    }
    return std::move(w.bytes());
}

bool decode_header(std::string_view bytes, PartHeader &h)
{
    ByteReader in(bytes);
    h.fingerprint = in.u64();
    h.shard.k = in.u64();
    h.shard.n = in.u64();
    h.netlist = in.str();
    // An axis takes at least 16 bytes, the name's length and the count of values, so a damaged
    // count fails the reader before the resize could grow large.
    h.steps.resize(in.count(16));
    for (StepAxis &a : h.steps) {
        a.name = in.str();
        a.values = in.f64s();
    }
    h.analyses.resize(in.count(2));
    h.measured.assign(h.analyses.size(), false);
    for (size_t i = 0; i < h.analyses.size(); ++i) {
        const uint8_t v = in.u8();
        // Checked before the cast; a kind numbered above Tran would make its files unreadable.
        if (v > static_cast<uint8_t>(Analysis::Kind::Tran))
            return false;
        h.analyses[i] = static_cast<Analysis::Kind>(v);
        h.measured[i] = in.u8() != 0;
    }
    // Failed reads gave zeros, so one ok() here covers them all. Leftover bytes are refused too,
    // and shards count from 1: 2 of 2 passes, 0 of 2 and 3 of 2 do not.
    return in.ok() && in.at_end() && h.shard.n >= 1 && h.shard.k >= 1 && h.shard.k <= h.shard.n;
}

std::string with_length(const std::string &payload)
{
    ByteWriter w;
    w.u64(payload.size());
    return w.bytes() + payload;
}

} // namespace

uint64_t study_fingerprint(const PreparedDeck &deck, const StudyPlan &plan)
{
    Fnv1a h;
    h.add(deck.text);
    for (const StepSweep &s : plan.steps) {
        h.add_u64(static_cast<uint64_t>(s.target));
        h.add(s.name);
        h.add_u64(s.values.size());
        for (double v : s.values)
            h.add_f64(v);
    }
    h.add_u64(static_cast<uint64_t>(plan.seed));
    h.add_u64(static_cast<uint64_t>(static_cast<int64_t>(plan.run_step)));
    h.add_f64(plan.fixed_run);
    return h.value();
}

Expected<std::unique_ptr<PartWriter>> PartWriter::create(const std::string &path, const PartHeader &header)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    // From here the writer owns the descriptor, so a failed append closes it through the
    // destructor.
    std::unique_ptr<PartWriter> w(new PartWriter(path, fd));
    if (Status s = w->append(std::string(kMagic, kMagicSize) + with_length(encode_header(header))); !s)
        return s.error();
    return w;
}

PartWriter::~PartWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Status PartWriter::append(const std::string &block)
{
    // One write per record where the system allows, so a record is whole
    // or absent unless the process is killed in the middle of it.
    size_t done = 0;
    // A short write goes on where it stopped: 60 of 100 bytes taken, the next call offers the last
    // 40.
    while (done < block.size()) {
        const ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Error{"error writing '" + path_ + "': " + std::strerror(errno)};
        done += static_cast<size_t>(n);
    }
    return ok_status();
}

Status PartWriter::take(const PointRecord &record) { return append(with_length(encode_record(record))); }

Status PartWriter::close()
{
    const int fd = fd_;
    // Cleared before closing, so neither the destructor nor a second close() touches the
    // descriptor again.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0)
        return Error{"error writing '" + path_ + "': " + std::strerror(errno)};
    return ok_status();
}

Expected<std::unique_ptr<PartReader>> PartReader::open(const std::string &path)
{
    std::unique_ptr<PartReader> r(new PartReader(path));
    r->file_ = std::fopen(path.c_str(), "rb");
    if (!r->file_)
        return Error{"cannot read '" + path + "': " + std::strerror(errno)};
    char magic[kMagicSize];
    char size[8];
    const Error not_part{"'" + path + "' is not a part file of an ams-host study"};
    if (std::fread(magic, 1, kMagicSize, r->file_) != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0 ||
        std::fread(size, 1, 8, r->file_) != 8)
        return not_part;
    const uint64_t n = ByteReader(std::string_view(size, 8)).u64();
    if (n > (uint64_t(1) << 32))
        return not_part;
    std::string bytes(n, '\0');
    if (std::fread(bytes.data(), 1, n, r->file_) != n || !decode_header(bytes, r->header_))
        return not_part;
    return r;
}

PartReader::~PartReader()
{
    if (file_)
        std::fclose(file_);
}

// True with `record` filled, false at the end or at a cut-off record, an error when a whole block
// does not decode; `record` changes only on true.
Expected<bool> PartReader::next(PointRecord &record)
{
    if (truncated_)
        return false;
    char size[8];
    const size_t got = std::fread(size, 1, 8, file_);
    if (got == 0 && std::feof(file_))
        return false;
    // One to seven bytes of a length, or a read error, mark the file as truncated, and later calls
    // return false at once.
    if (got != 8) {
        truncated_ = true;
        return false;
    }
    const uint64_t n = ByteReader(std::string_view(size, 8)).u64();
    std::string bytes;
    // Read in slices so that a damaged length cannot ask for all memory.
    constexpr uint64_t kSlice = 1 << 24;
    // With 100 bytes left and a claimed length of 2^40, one 16 MiB slice is allocated before the
    // short read ends it.
    while (bytes.size() < n) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kSlice, n - bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        const size_t read = std::fread(bytes.data() + at, 1, want, file_);
        if (read != want) {
            truncated_ = true;
            return false;
        }
    }
    Expected<PointRecord> decoded = decode_record(bytes);
    if (!decoded)
        return Error{"'" + path_ + "': " + decoded.error().message};
    record = std::move(*decoded);
    return true;
}

} // namespace ams
