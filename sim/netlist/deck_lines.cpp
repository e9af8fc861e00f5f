/*
 * Reads the text of a deck into logical lines of tokens, with a title and notes beside them. The
 * text is cut into physical lines, and each is lexed raw or in the ordinary way. Continuations are
 * added to the logical line being gathered, which is handed on only when the next line begins or
 * the text ends. A handed-on line is stored, ends the text, sets the title, or is replaced by the
 * lines of a file it names, read by the same routine recursively. The nested reads share the
 * collected lines, the stack of open files and the end flag.
 */
#include "netlist/deck_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string_view>

#include "netlist/behavioural_lines.h"
#include "netlist/library_sections.h"

namespace ams {

namespace {

// '\n' is not listed because the text has already been cut there.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The first word of a physical line: enough to spot the lines that are not
// tokenised the usual way.
std::string_view first_word(std::string_view text)
{
    size_t b = 0;
    while (b < text.size() && is_blank(text[b]))
        ++b;
    size_t e = b;
    // A ';' ends the word as well, so ".control;x" is still recognised as .control.
    while (e < text.size() && !is_blank(text[e]) && text[e] != ';')
        ++e;
    return text.substr(b, e - b);
}

// The physical lines of a text, as std::getline cuts them.
class PhysicalLines {
public:
    explicit PhysicalLines(std::string_view text) : text_(text) {}
    bool next(std::string_view &line)
    {
        // A final newline yields no extra line: "a\nb\n" gives "a" and "b". Empty lines in between
        // are returned, which keeps the caller's line count right.
        if (at_ >= text_.size())
            return false;
        const size_t end = text_.find('\n', at_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(at_, stop - at_);
        at_ = stop == text_.size() ? stop : stop + 1;
        return true;
    }

private:
    // The lines handed out are views into this text, which must outlive them.
    std::string_view text_;
    size_t at_ = 0;
};

// Resolves symbolic links and ".." so that two spellings of one file compare equal; gives nothing
// when the path cannot be resolved.
std::optional<std::string> canonical_path(const std::string &path)
{
    // With a null second argument realpath allocates the result, which has to be released with
    // free after it is copied.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string r(resolved);
    std::free(resolved);
    return r;
}

std::string trimmed(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r\f\v");
    if (b == std::string_view::npos)
        return "";
    return std::string(s.substr(b, s.find_last_not_of(" \t\r\f\v") - b + 1));
}

// Serves a single run: run() moves the collected lines out, and the stack and end flag are not
// reset for another.
class DeckReader {
public:
    DeckReader() = default;

    Expected<DeckLines> run(const std::string &text, const std::string &path)
    {
        // The deck itself goes on the stack first, so a file that includes the deck again is found
        // to be a cycle.
        if (std::optional<std::string> canonical = canonical_path(path))
            include_stack_.push_back(*canonical);
        // About a logical line per physical one.
        deck_.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        Status s = read_text(text, path, true);
        if (!s)
            return s.error();
        return std::move(deck_);
    }

private:
    std::vector<std::string> include_stack_;
    DeckLines deck_;
    // Set by .end to stop the loop of the text being read; read_included clears it so that the
    // including file goes on.
    bool ended_ = false;

    Status read_text(const std::string &text, const std::string &path, bool top_level)
    {
        const FileName file(path);
        PhysicalLines in(text);
        std::string_view physical;
        int line_no = 0;
        Line logical;
        // How the first physical line of `logical` was lexed; its continuations have to be lexed
        // the same way.
        bool logical_raw = false;
        auto flush = [&]() -> Status {
            if (logical.empty())
                return ok_status();
            Line l;
            // The swap leaves `logical` empty, ready for the next line, before take() runs.
            l.swap(logical);
            return take(std::move(l));
        };
        while (!ended_ && in.next(physical)) {
            ++line_no;
            if (!physical.empty() && physical.back() == '\r')
                physical.remove_suffix(1);
            // The first line of a deck is its title even when it looks like a command; an included
            // file has no such line.
            if (top_level && line_no == 1) {
                deck_.title = trimmed(physical);
                continue;
            }
            const std::string_view head = first_word(physical);
            if (same_name(head, ".control")) {
                // The line gathered so far ends here, so a '+' line right after .endc has nothing
                // to continue and is an error.
                Status s = flush();
                if (!s)
                    return s;
                s = skip_control(in, physical, file, line_no);
                if (!s)
                    return s;
                continue;
            }
            // Decided before lexing, from the start of the physical line, because the ordinary
            // lexer would split the text these lines need whole. A '+' line follows the line it
            // continues.
            const bool raw = same_name(head, ".param") || same_name(head, ".func") || same_name(head, ".title") ||
                             (!head.empty() && head[0] == '+' && logical_raw) || is_behavioural_line(physical);
            LexedLine lexed;
            if (raw) {
                lexed = lex_raw_line(physical, file, line_no);
            } else {
                Expected<LexedLine> l = lex_line(physical, file, line_no);
                if (!l)
                    return l.error();
                lexed = std::move(*l);
            }
            // Blank lines do not end the logical line, so "R1 a b", an empty line and "+ 1k" still
            // make one line.
            if (lexed.blank && !lexed.continuation)
                continue;
            if (lexed.continuation) {
                if (logical.empty()) {
                    Token plus;
                    plus.text = "+";
                    plus.file = file;
                    plus.line = line_no;
                    plus.column = static_cast<int>(physical.find('+')) + 1;
                    return error_at(plus, "continuation line without a line to continue");
                }
                logical.insert(logical.end(), lexed.tokens.begin(), lexed.tokens.end());
                continue;
            }
            // Only now is the previous line known to be complete. If it was .end, this call sets
            // ended_ and the loop stops after the current line has been stored below.
            Status s = flush();
            if (!s)
                return s;
            logical = std::move(lexed.tokens);
            logical_raw = raw;
        }
        // After .end, `logical` may hold the line that followed it, which must be dropped and not
        // flushed.
        return ended_ ? ok_status() : flush();
    }

    // Lines up to .endc are ngspice's own script language: not read at all.
    Status skip_control(PhysicalLines &in, std::string_view first, const FileName &file, int &line_no)
    {
        const size_t column = first.find_first_not_of(" \t\r\f\v") + 1;
        const SourceLocation where{file, line_no, static_cast<int>(column)};
        std::string_view physical;
        while (in.next(physical)) {
            // line_no is the caller's counter, so the lines after the block keep their true
            // numbers.
            ++line_no;
            if (same_name(first_word(physical), ".endc")) {
                deck_.notes.push_back(
                    note_at(where, ".control block skipped; ams-host runs the analyses written in the deck"));
                return ok_status();
            }
        }
        // Placed at the opening line, since the search has run to the end of the text.
        return error_at(where, "missing .endc for this .control block", ".control");
    }

    Status take(Line l)
    {
        // l must not be empty, which flush() ensures. cmd is a view into l and must not be read
        // once l has been moved.
        const std::string_view cmd = l[0].is_word() ? std::string_view(l[0].text) : std::string_view();
        if (cmd.empty() || cmd[0] != '.') {
            deck_.lines.push_back(std::move(l));
            return ok_status();
        }
        if (same_name(cmd, ".end")) {
            ended_ = true;
            return ok_status();
        }
        if (same_name(cmd, ".include") || same_name(cmd, ".inc"))
            return include(l);
        if (same_name(cmd, ".lib"))
            return library(l);
        if (same_name(cmd, ".title")) {
            // Replaces the title from the first line; a .title without text clears it.
            deck_.title = l.size() > 1 ? l[1].text : "";
            return ok_status();
        }
        deck_.lines.push_back(std::move(l));
        return ok_status();
    }

    // A file name written bare, in double quotes or in single ones (which
    // the lexer takes for an expression).
    static bool is_file_name(const Token &t) { return t.is_word() || t.kind == Token::Kind::Expression; }

    Status include(const Line &l)
    {
        if (l.size() < 2 || !is_file_name(l[1]))
            return error_at(l[0], "expected a file name after .include");
        if (l.size() > 2)
            return error_at(l[2], "unexpected field");
        const Token &t = l[1];
        const std::string target = beside(t.file, t.text);
        std::string text;
        std::string why;
        if (!read_whole_file(target, text, why))
            return error_at(t, "cannot read include file (" + why + ")");
        return read_included(t, target, text, target);
    }

    // .lib FILE SECTION: the lines of that section of the file, in place.
    Status library(const Line &l)
    {
        // This form opens a section inside a library file, so it gets a message of its own.
        if (l.size() == 2 && l[1].is_word())
            return error_at(l[0], ".lib NAME opens a section of a library file; a deck reads one with "
                                  ".lib FILE NAME");
        if (l.size() < 3 || !is_file_name(l[1]) || !l[2].is_word())
            return error_at(l[0], "expected .lib FILE SECTION");
        if (l.size() > 3)
            return error_at(l[3], "unexpected field");
        const Token &t = l[1], &name = l[2];
        const std::string target = beside(t.file, t.text);
        std::string text;
        std::string why;
        if (!read_whole_file(target, text, why))
            return error_at(t, "cannot read library file (" + why + ")");
        const LibrarySection section = library_section(text, name.text);
        if (section.result == LibrarySection::Result::Missing)
            return error_at(name, "no such section in library file '" + t.text + "'");
        if (section.result == LibrarySection::Result::Unended)
            return error_at(SourceLocation{FileName(target), section.header_line, 1},
                            "missing .endl for library section '" + lower_case(name.text) + "'", ".lib");
        // The section name is part of the key, so one section may read another of the same file,
        // while a section that leads back to itself is a cycle.
        return read_included(t, target, section.text, target + "\n" + lower_case(name.text));
    }

    // `key` names what is being read, for the cycle check: the file, or the
    // file and its section.
    Status read_included(const Token &t, const std::string &target, const std::string &text, const std::string &key)
    {
        std::optional<std::string> canonical = canonical_path(target);
        if (canonical) {
            // `key` must begin with `target`. Cutting that off leaves nothing for a plain include,
            // or a newline and the section name, which is put behind the canonical path.
            const std::string open_key = *canonical + key.substr(target.size());
            // The stack holds only files still being read. Including a file twice in a row is
            // allowed; a, then b from a, then a from b is refused.
            for (const std::string &open : include_stack_)
                if (open == open_key)
                    return error_at(t, "include cycle");
            include_stack_.push_back(open_key);
        }
        Status s = read_text(text, target, false);
        // Popped before the status is returned, so the stack is also right after an error.
        if (canonical)
            include_stack_.pop_back();
        ended_ = false; // .end in an included file ends only that file
        return s;
    }
};

} // namespace

std::string beside(const std::string &from_file, const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    const size_t slash = from_file.rfind('/');
    // The slash stays with the directory: "lib/top.cir" and "m.inc" give "lib/m.inc". Without a
    // slash in from_file the name is used as it is.
    return slash == std::string::npos ? name : from_file.substr(0, slash + 1) + name;
}

bool read_whole_file(const std::string &path, std::string &text, std::string &why)
{
    struct stat st;
    // `text` is changed only on success and `why` only on failure.
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a directory";
        return false;
    }
    // Devices and pipes could block or never end.
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // One read into a buffer of the file's size; a file that grew since
    // stat is read to its end.
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    // The extra byte lets an unchanged file finish in one pass: for 100 bytes the buffer has 101,
    // fread returns 100, and the short count ends the loop without growing the buffer.
    std::string content(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        got += std::fread(&content[got], 1, content.size() - got, in);
        // A short count means the end of the file or an error; ferror tells them apart below.
        if (got < content.size())
            break;
        content.resize(2 * content.size());
    }
    // Has to be asked before fclose, after which the stream may not be used.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        why = "read error";
        return false;
    }
    // Cuts off the unused zero bytes behind the data read.
    content.resize(got);
    text = std::move(content);
    return true;
}

Expected<DeckLines> read_deck_lines(const std::string &text, const std::string &path)
{
    // A fresh reader for each call, so no state passes from one deck to the next.
    return DeckReader().run(text, path);
}

} // namespace ams
