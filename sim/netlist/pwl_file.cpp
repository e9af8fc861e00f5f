/*
 * Turns the text of a waveform file into one flat vector: time, value, time, value. The file is
 * read whole, then walked line by line; split_fields cuts a line into words that remember their
 * column, so errors can point into the file. The first line with content may be a header, and a
 * requested column is resolved against it once, when the first data line arrives. The first fault
 * ends the reading, so a caller gets a complete list or an error, not a partial list.
 */
#include "netlist/pwl_file.h"

#include <sstream>

#include "common/names.h"
#include "netlist/deck_lines.h"
#include "netlist/spice_number.h"

namespace ams {

namespace {

// The carriage return counts as a separator because getline leaves it at the end of lines written
// with CR LF; otherwise it would stick to the last field.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r'; }

struct Field {
    std::string text;
    int column;
};

// A run of separators counts as one: "1, 2" gives "1" at column 1 and "2" at column 4. A line of
// separators alone gives an empty result.
std::vector<Field> split_fields(const std::string &line)
{
    std::vector<Field> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_separator(line[i]))
            ++i;
        const size_t begin = i;
        while (i < line.size() && !is_separator(line[i]))
            ++i;
        // Separators at the end of the line leave begin equal to i, and no empty field may come of
        // them.
        if (i > begin)
            out.push_back({line.substr(begin, i - begin), static_cast<int>(begin) + 1});
    }
    return out;
}

// The caller must have ruled out an empty list, since the first field is read unchecked.
bool is_comment(const std::vector<Field> &fields)
{
    const std::string &f = fields[0].text;
    return f[0] == '*' || f[0] == '#' || f[0] == ';' || f.compare(0, 2, "//") == 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "1e", "2.5E+": digits whose exponent was cut off, which would read as
// unit letters.
bool cut_exponent(const std::string &f)
{
    size_t e = f.find_first_of("eE");
    if (e == std::string::npos || e == 0 || !(is_digit(f[e - 1]) || f[e - 1] == '.'))
        return false;
    ++e;
    if (e < f.size() && (f[e] == '+' || f[e] == '-'))
        ++e;
    // The text must end right after the e and its sign, and nothing but digits, points and signs
    // may come before it. So "1e3" passes as a whole number, and "1meg" was already let through
    // above because its e follows a letter.
    return e == f.size() && f.find_first_not_of("0123456789.+-") == f.find_first_of("eE");
}

// In "1;10,5" or "1 10,5" the semicolon or blank separates and the comma
// between digits is a decimal one: the number meant, "10.5", else empty.
std::string decimal_comma(const std::string &line)
{
    // Without a blank, tab or semicolon the comma may itself be the separator, as in "1,5", so no
    // guess is made.
    if (line.find_first_of("; \t") == std::string::npos)
        return "";
    for (size_t c = line.find(','); c != std::string::npos; c = line.find(',', c + 1)) {
        if (c == 0 || c + 1 >= line.size() || !is_digit(line[c - 1]) || !is_digit(line[c + 1]))
            continue;
        size_t b = c, e = c + 1;
        // Widens from the comma to the separators around it: in "1 10,5" the comma is at 4, b
        // stops at 2 and e at 6, giving "10" + "." + "5".
        while (b > 0 && !is_separator(line[b - 1]))
            --b;
        while (e < line.size() && !is_separator(line[e]))
            ++e;
        return line.substr(b, c - b) + "." + line.substr(c + 1, e - c - 1);
    }
    return "";
}

// The 0-based field of `column`, a number from 2 or a header name.
Expected<size_t> column_index(const Token &column, const std::vector<Field> &header, const std::string &path)
{
    const std::string &c = column.text;
    if (!c.empty() && c.find_first_not_of("0123456789") == std::string::npos) {
        // More than six digits become 0 and are refused by the next test, so stoul can't throw on
        // a huge number.
        const size_t k = c.size() > 6 ? 0 : std::stoul(c);
        if (k < 2)
            return error_at(column, "COLUMN= counts from 1, the times; the values are column 2 or later");
        return k - 1;
    }
    // The search starts after the time field, so the header name of the times can't be picked as
    // the value; of two equal names the first wins.
    for (size_t k = 1; k < header.size(); ++k)
        if (same_name(header[k].text, c))
            return k;
    std::string names;
    for (const Field &f : header)
        names += (names.empty() ? "" : ", ") + f.text;
    return error_at(column, header.empty() ? "PWL file '" + path + "' has no header line to name its columns"
                                           : "no such column in the header of the PWL file (" + names + ")");
}

} // namespace

Expected<std::vector<double>> read_pwl_file(const Token &name, const Token *column)
{
    const std::string path = beside(name.file, name.text);
    std::string text, why;
    if (!read_whole_file(path, text, why))
        return error_at(name, "cannot read PWL file (" + why + ")");
    std::vector<double> pairs;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    bool header_allowed = true;
    std::vector<Field> header;
    size_t value_field = 1;
    // Without a requested column there is nothing to resolve, and value_field stays 1, the second
    // field.
    bool column_known = column == nullptr;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so that reported line numbers match the file.
        ++line_no;
        const std::vector<Field> fields = split_fields(line);
        if (fields.empty() || is_comment(fields))
            continue;
        // The chance to be a header is used up by the first line that is neither blank nor a
        // comment; later lines of words are reported as bad numbers.
        const bool first = header_allowed;
        header_allowed = false;
        NumberFault fault = NumberFault::NoDigits;
        // Only a first field without digits makes a header. One that starts as a number but is
        // malformed goes on as data and gets its error below.
        if (first && !parse_spice_number(fields[0].text, &fault) && fault == NumberFault::NoDigits) {
            header = fields; // such as "time,value"
            continue;
        }
        // Resolved here rather than before the loop because a name needs the header, which has
        // been read by now if there is one.
        if (!column_known) {
            Expected<size_t> k = column_index(*column, header, name.text);
            if (!k)
                return k.error();
            value_field = *k;
            column_known = true;
        }
        auto at = [&](const Field &f) { return SourceLocation{path, line_no, f.column}; };
        // Without a column the count must be exactly two, so a wider table isn't read by accident.
        // With one, extra fields are ignored: COLUMN=3 makes value_field 2 and needs at least
        // three fields.
        const bool fits = column ? fields.size() > value_field : fields.size() == 2;
        if (!fits) {
            std::string why = "expected a time and a value, got " + std::to_string(fields.size()) + " fields";
            if (column)
                why = "expected at least " + std::to_string(value_field + 1) + " fields (COLUMN=" + column->text +
                      "), got " + std::to_string(fields.size());
            if (const std::string meant = decimal_comma(line); !meant.empty())
                why += "; a decimal comma is not a number (write " + meant + ")";
            else if (!column && fields.size() > 2)
                why += "; COLUMN= picks the value from a file of more columns";
            return error_at(at(fields[0]), why, line);
        }
        double values[2];
        const size_t picked[2] = {0, value_field};
        for (size_t k = 0; k < 2; ++k) {
            const Field &f = fields[picked[k]];
            const char *what = k == 0 ? "time" : "value";
            // Tested before parsing, as the parser would take the lone e for a unit and accept the
            // number.
            if (cut_exponent(f.text))
                return error_at(at(f), std::string("invalid PWL ") + what + " (the exponent is missing)", f.text);
            std::optional<double> v = parse_spice_number(f.text, &fault);
            if (!v)
                return error_at(at(f),
                                std::string("invalid PWL ") + what +
                                    (fault == NumberFault::NoDigits ? "" : std::string(" (") + describe(fault) + ")"),
                                f.text);
            values[k] = *v;
        }
        // The previous time sits two places from the end of the flat vector. Equal times are
        // allowed, which lets a file write a vertical step.
        if (!pairs.empty() && values[0] < pairs[pairs.size() - 2])
            return error_at(at(fields[0]), "PWL times must not decrease", fields[0].text);
        pairs.push_back(values[0]);
        pairs.push_back(values[1]);
    }
    if (pairs.size() < 2)
        return error_at(name, "PWL file holds no time-value pair");
    return pairs;
}

} // namespace ams
