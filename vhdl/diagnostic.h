// A place in a source file and an error found there. Every stage of the
// compiler returns these as values; only the command line prints them.
#ifndef AMS_VHDL_DIAGNOSTIC_H
#define AMS_VHDL_DIAGNOSTIC_H

#include <string>
#include <utility>
#include <variant>

namespace vhdl {

struct Location {
    int line = 0;
    int col = 0;
};

struct Diagnostic {
    Location at;
    std::string message;
};

// file:line:col: error: message, the form editors jump to.
inline std::string format_diagnostic(const std::string &file, const Diagnostic &d)
{
    return file + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.col) + ": error: " + d.message;
}

// A stage's result or the first error it met.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Diagnostic error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(v_); }
    const T &value() const { return std::get<0>(v_); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Diagnostic &error() const { return std::get<1>(v_); }

private:
    std::variant<T, Diagnostic> v_;
};

} // namespace vhdl

#endif
