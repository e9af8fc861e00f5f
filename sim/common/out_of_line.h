// A member that most objects of a type leave as it was made, kept out of
// line: a large deck holds millions of elements, most of which never use
// it, and each would carry its whole size. Read while empty it is a default
// value; written, it is made.
#ifndef AMS_SIM_COMMON_OUT_OF_LINE_H
#define AMS_SIM_COMMON_OUT_OF_LINE_H

#include <memory>

namespace ams {

template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const OutOfLine &other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OutOfLine &operator=(const OutOfLine &other)
    {
        if (this != &other)
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLine(OutOfLine &&) noexcept = default;
    OutOfLine &operator=(OutOfLine &&) noexcept = default;

    const T &operator*() const { return value_ ? *value_ : empty(); }
    const T *operator->() const { return &**this; }
    T &operator*()
    {
        if (!value_)
            value_ = std::make_unique<T>();
        return *value_;
    }
    T *operator->() { return &**this; }

private:
    static const T &empty()
    {
        static const T value{};
        return value;
    }
    std::unique_ptr<T> value_;
};

} // namespace ams

#endif
