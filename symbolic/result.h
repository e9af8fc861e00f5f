// Errors as values: a value or the error that took its place. The
// expression engine depends on nothing else in the project, so the type is
// defined here, and the simulator's Expected is this same template.
#ifndef AMS_SYMBOLIC_RESULT_H
#define AMS_SYMBOLIC_RESULT_H

#include <string>
#include <utility>
#include <variant>

namespace ams::symbolic {

struct Error {
    std::string message; // one line, already carrying file:line:column where known
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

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

} // namespace ams::symbolic

#endif
