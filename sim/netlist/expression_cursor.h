// The text of a behavioural expression read left to right: blanks
// skipped, operators, numbers as SPICE writes them, names, the references
// inside V( ) and I( ), and faults located at their offset.
#ifndef AMS_SIM_NETLIST_EXPRESSION_CURSOR_H
#define AMS_SIM_NETLIST_EXPRESSION_CURSOR_H

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "netlist/behavioural_expression.h"
#include "netlist/lexer.h"

namespace ams::expression_text {

inline bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
inline bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '#';
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text of one expression, read left to right, and its located faults.
class Cursor {
public:
    explicit Cursor(const ExpressionSource &source) : src_(source), s_(source.text) {}

    const ExpressionSource &source() const { return src_; }
    size_t pos() const { return i_; }
    bool at_end()
    {
        skip();
        return i_ >= s_.size();
    }
    char peek()
    {
        skip();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    char peek_next() const { return i_ + 1 < s_.size() ? s_[i_ + 1] : '\0'; }
    std::string text(size_t from, size_t to) const { return s_.substr(from, to - from); }
    SourceLocation at(size_t offset) const { return src_.at(offset); }

    void skip()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    // Consumes `op` when it comes next and is not followed by one of
    // `not_before` (so '*' does not take the first half of '**').
    bool take(const char *op, const char *not_before = "")
    {
        skip();
        const std::string o(op);
        if (s_.compare(i_, o.size(), o) != 0)
            return false;
        const size_t after = i_ + o.size();
        if (after < s_.size() && std::string(not_before).find(s_[after]) != std::string::npos)
            return false;
        i_ = after;
        return true;
    }

    Error fault(size_t at, const std::string &message, const std::string &culprit) const
    {
        return error_at(src_.at(at), message, culprit);
    }
    Error expected(const char *what)
    {
        skip();
        if (i_ >= s_.size())
            return fault(s_.empty() ? 0 : s_.size() - 1,
                         std::string("expected ") + what + " at the end of the expression", s_);
        return fault(i_, std::string("expected ") + what, s_.substr(i_, 12));
    }

    // A number as SPICE writes it: digits, point, exponent, then letters.
    std::string number_word()
    {
        const size_t begin = i_;
        while (i_ < s_.size() && (is_digit(s_[i_]) || s_[i_] == '.'))
            ++i_;
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-'))
                ++j;
            if (j < s_.size() && is_digit(s_[j])) {
                while (j < s_.size() && is_digit(s_[j]))
                    ++j;
                i_ = j;
            }
        }
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        return s_.substr(begin, i_ - begin);
    }
    std::string name_word()
    {
        const size_t begin = i_;
        while (i_ < s_.size() && is_name_char(s_[i_]))
            ++i_;
        return s_.substr(begin, i_ - begin);
    }

    // The names inside V( ) or I( ) (the cursor on '('), each with its offset.
    using References = std::vector<std::pair<std::string, size_t>>;
    Expected<References> references(size_t at, const char *what)
    {
        ++i_;
        References refs;
        while (true) {
            skip();
            const size_t begin = i_;
            while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) &&
                   std::string(",()").find(s_[i_]) == std::string::npos)
                ++i_;
            if (i_ == begin)
                return fault(at, std::string("expected ") + what, s_.substr(at, i_ - at + 1));
            refs.emplace_back(s_.substr(begin, i_ - begin), begin);
            if (take(")"))
                return refs;
            if (!take(","))
                return fault(at, std::string("expected ") + what, s_.substr(at, i_ - at + 1));
        }
    }

private:
    const ExpressionSource &src_;
    const std::string &s_;
    size_t i_ = 0;
};

} // namespace ams::expression_text

#endif
