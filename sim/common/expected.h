// Errors travel as values through the simulator; only the CLI prints them.
#ifndef AMS_SIM_COMMON_EXPECTED_H
#define AMS_SIM_COMMON_EXPECTED_H

#include <string>
#include <utility>
#include <variant>

namespace ams {

struct Error {
    std::string message; // one line, already carrying file:line:column where known
};

template <class T>
class Expected {
public:
    Expected(T value) : v_(std::move(value)) {}
    Expected(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(v_); }
    const T &value() const { return std::get<0>(v_); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

struct Unit {};
using Status = Expected<Unit>;
inline Status ok_status() { return Unit{}; }

} // namespace ams

#endif
