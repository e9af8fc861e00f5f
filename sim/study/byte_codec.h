// Little-endian fields in a byte string, for the records that cross from a
// worker process to the study and into part files. Numbers travel as their
// binary64 bit patterns, so every value (-0, infinities, NaN) comes back
// exactly.
#ifndef AMS_SIM_STUDY_BYTE_CODEC_H
#define AMS_SIM_STUDY_BYTE_CODEC_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ams {

// The 8 bytes of v at `out`, and back.
inline void put_u64(char *out, uint64_t v)
{
    for (int b = 0; b < 8; ++b)
        out[b] = static_cast<char>((v >> (8 * b)) & 0xff);
}
inline uint64_t get_u64(const char *in)
{
    uint64_t v = 0;
    for (int b = 0; b < 8; ++b)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(in[b])) << (8 * b);
    return v;
}

class ByteWriter {
public:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u64(uint64_t v)
    {
        char bytes[8];
        put_u64(bytes, v);
        out_.append(bytes, sizeof bytes);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void str(const std::string &s)
    {
        u64(s.size());
        out_ += s;
    }
    void strings(const std::vector<std::string> &v)
    {
        u64(v.size());
        for (const std::string &s : v)
            str(s);
    }
    void f64s(const std::vector<double> &v)
    {
        u64(v.size());
        for (double x : v)
            f64(x);
    }
    std::string &bytes() { return out_; }

private:
    std::string out_;
};

// Reads what a ByteWriter wrote; once a read runs past the end every later
// read yields zero and ok() turns false.
class ByteReader {
public:
    explicit ByteReader(std::string_view in) : in_(in) {}

    bool ok() const { return ok_; }
    bool at_end() const { return pos_ == in_.size(); }

    uint8_t u8()
    {
        if (!have(1))
            return 0;
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint64_t u64()
    {
        if (!have(8))
            return 0;
        const uint64_t v = get_u64(in_.data() + pos_);
        pos_ += 8;
        return v;
    }
    double f64()
    {
        const uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string str()
    {
        const uint64_t n = u64();
        if (!have(n))
            return {};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A count of items of at least `item_size` bytes each: one that the
    // remaining bytes cannot hold fails the reader instead of allocating.
    uint64_t count(size_t item_size)
    {
        const uint64_t n = u64();
        if (ok_ && n > (in_.size() - pos_) / item_size)
            ok_ = false;
        return ok_ ? n : 0;
    }
    std::vector<std::string> strings()
    {
        std::vector<std::string> v(count(8));
        for (std::string &s : v)
            s = str();
        return v;
    }
    std::vector<double> f64s()
    {
        std::vector<double> v(count(8));
        for (double &x : v)
            x = f64();
        return v;
    }

private:
    bool have(uint64_t n)
    {
        if (ok_ && n <= in_.size() - pos_)
            return true;
        ok_ = false;
        return false;
    }

    std::string_view in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace ams

#endif
