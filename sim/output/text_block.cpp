#include "output/text_block.h"

namespace ams {

void TextBlock::put(const char *s, size_t n)
{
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
