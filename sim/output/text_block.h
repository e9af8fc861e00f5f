// A writer's text gathered into blocks before it goes to its stream: a long
// run writes millions of short pieces, and a trip through the stream for
// each cost more than making a number's digits. The blocks go out where a
// file stream's own buffer would have sent the same pieces (8 KiB; a piece
// that reaches its end, or of 1 KiB or more, goes with what is buffered; a
// single character fills the buffer, and goes with it when it overflows),
// so a full disk stops the run at the same row as writing piece by piece.
#ifndef AMS_SIM_OUTPUT_TEXT_BLOCK_H
#define AMS_SIM_OUTPUT_TEXT_BLOCK_H

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "common/number_text.h"

namespace ams {

class TextBlock {
public:
    static constexpr size_t kSendAt = 8191;    // the stream's buffer less the byte it keeps for overflow
    static constexpr size_t kLongPiece = 1024; // goes on by itself
    static constexpr size_t kRoom = kSendAt + kLongPiece;

    explicit TextBlock(std::ostream &out) : out_(out), text_(new char[kRoom]) {}
    // What is gathered goes to the stream, so a run that stops early leaves
    // the rows it made.
    ~TextBlock() { flush(); }
    TextBlock(const TextBlock &) = delete;
    TextBlock &operator=(const TextBlock &) = delete;

    // Each call is one piece.
    void put(char c)
    {
        text_[used_++] = c;
        if (used_ > kSendAt)
            flush();
    }
    void put(const char *s, size_t n);
    void put(const char *s) { put(s, std::strlen(s)); }
    void put(const std::string &s) { put(s.data(), s.size()); }
    // %.17g, after `lead` when it is not 0.
    void full_precision(double v, char lead = 0)
    {
        if (lead)
            text_[used_++] = lead;
        used_ = static_cast<size_t>(put_full_precision(end(), v) - text_.get());
        settle();
    }
    // %.16e; a complex value as "re,im".
    void raw_precision(double v)
    {
        used_ = static_cast<size_t>(put_raw_precision(end(), v) - text_.get());
        settle();
    }
    void raw_precision(double re, double im)
    {
        used_ = static_cast<size_t>(put_raw_precision(end(), re) - text_.get());
        text_[used_++] = ',';
        used_ = static_cast<size_t>(put_raw_precision(end(), im) - text_.get());
        settle();
    }
    void whole(size_t n)
    {
        used_ = static_cast<size_t>(std::to_chars(end(), text_.get() + kRoom, n).ptr - text_.get());
        settle();
    }
    // Bytes gathered and not yet handed on.
    size_t pending() const { return used_; }
    // Hands the gathered text to the stream.
    void flush();

private:
    char *end() { return text_.get() + used_; }
    void settle()
    {
        if (used_ >= kSendAt)
            flush();
    }

    std::ostream &out_;
    std::unique_ptr<char[]> text_; // never more than kSendAt bytes between pieces, and a piece
    size_t used_ = 0;
};

} // namespace ams

#endif
