// Errors as values for the expression engine, which depends on nothing else
// in the project; callers turn the message into their own error type.
#ifndef AMS_SYMBOLIC_RESULT_H
#define AMS_SYMBOLIC_RESULT_H

#include <string>
#include <utility>
#include <variant>

namespace ams::symbolic {

struct Failure {
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Failure failure) : v_(std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(v_); }
    const T &value() const { return std::get<0>(v_); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Failure &failure() const { return std::get<1>(v_); }

private:
    std::variant<T, Failure> v_;
};

} // namespace ams::symbolic

#endif
