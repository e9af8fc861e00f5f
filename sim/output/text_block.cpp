#include "output/text_block.h"

namespace ams {

void TextBlock::put(const char *s, size_t n)
{
    // Nothing to send (a stream would send a full buffer on it; no writer
    // sends an empty piece but at its start).
    if (n == 0)
        return;
    if (n >= kLongPiece) {
        flush();
        out_.write(s, static_cast<std::streamsize>(n));
        return;
    }
    std::memcpy(end(), s, n);
    used_ += n;
    settle();
}

void TextBlock::flush()
{
    if (used_ == 0)
        return;
    out_.write(text_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

} // namespace ams
