#include "netlist/netlist_reader.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "netlist/spice_number.h"

namespace ams {

namespace {

std::string to_lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// '(' ')' '=' stand alone; everything else between separators is a word.
struct Token {
    enum class Kind { Word, Open, Close, Equals };
    Kind kind = Kind::Word;
    std::string text;
    const std::string *file = nullptr;
    int line = 0;
    int column = 0;
    bool quoted = false;

    bool is_word() const { return kind == Kind::Word; }
    bool is_word(const char *lower_text) const { return is_word() && !quoted && to_lower(text) == lower_text; }
    SourceLocation where() const { return SourceLocation{*file, line, column}; }
};

using Line = std::vector<Token>;

// The offending text as it can be shown on one terminal line.
std::string printable(const std::string &text)
{
    constexpr size_t kMax = 60;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMax)
        out += "...";
    return out;
}

Error error_at(const Token &t, const std::string &message)
{
    return Error{*t.file + ":" + std::to_string(t.line) + ":" + std::to_string(t.column) + ": error: " + message +
                 ": '" + printable(t.text) + "'"};
}

std::string node_name(const Token &t)
{
    std::string n = to_lower(t.text);
    return n == "gnd" ? "0" : n;
}

// Cuts a physical line into tokens. Returns false for a comment or blank
// line. Commas separate like blanks, as SPICE lets PULSE(0,1,...) and V(a,b)
// be written either way.
bool lex_line(const std::string &text, const std::string *file, int line_no, bool &continuation, Line &out,
              Error &error, bool &failed)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && is_space(text[i]))
        ++i;
    if (i == n || text[i] == '*')
        return false;
    continuation = text[i] == '+';
    if (continuation)
        ++i;
    auto push = [&](Token::Kind kind, size_t begin, size_t end, bool quoted = false) {
        Token t;
        t.kind = kind;
        t.text = text.substr(begin, end - begin);
        t.file = file;
        t.line = line_no;
        t.column = static_cast<int>(begin) + 1;
        t.quoted = quoted;
        out.push_back(std::move(t));
    };
    while (i < n) {
        const char c = text[i];
        if (is_space(c) || c == ',') {
            ++i;
            continue;
        }
        if (c == ';')
            break;
        if (c == '$' && (i == 0 || is_space(text[i - 1])) && (i + 1 == n || is_space(text[i + 1])))
            break;
        if (c == '(' || c == ')' || c == '=') {
            push(c == '(' ? Token::Kind::Open : c == ')' ? Token::Kind::Close : Token::Kind::Equals, i, i + 1);
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                Token t;
                t.text = text.substr(i);
                t.file = file;
                t.line = line_no;
                t.column = static_cast<int>(i) + 1;
                error = error_at(t, "unterminated quoted name");
                failed = true;
                return false;
            }
            push(Token::Kind::Word, i + 1, close, true);
            out.back().column = static_cast<int>(i) + 1;
            i = close + 1;
            continue;
        }
        const size_t begin = i;
        while (i < n && !is_space(text[i]) && text[i] != ',' && text[i] != '(' && text[i] != ')' &&
               text[i] != '=' && text[i] != ';' && text[i] != '"')
            ++i;
        push(Token::Kind::Word, begin, i);
    }
    return true;
}

// A .print/.save signal, checked and named once the whole deck is read,
// since it may refer to elements written after it.
struct PendingSignal {
    char kind;               // 'v' node voltage, 'i' source current, 'q' quantity, 'f' pin flow
    std::vector<Token> refs; // v: one or two nodes; i: the source; q, f: the signal token
    std::string instance;    // q, f: as written
    std::string member;      // q: quantity, f: pin (lower-case)
};

class Reader {
public:
    Expected<Netlist> run(const std::string &text, const std::string &path)
    {
        netlist_.path = path;
        std::optional<std::string> canonical = canonical_path(path);
        if (canonical)
            include_stack_.push_back(*canonical);
        Status s = read_text(text, path, true);
        if (!s)
            return s.error();
        s = check_references();
        if (!s)
            return s.error();
        return std::move(netlist_);
    }

private:
    Netlist netlist_;
    std::deque<std::string> file_names_; // stable storage the tokens point into
    std::vector<std::string> include_stack_;
    std::map<std::string, size_t> element_index_; // lower-case name -> position in elements
    struct SweptSource {
        Token token;
        size_t analysis;
        bool outer; // the second source of a nested sweep
    };
    std::vector<SweptSource> dc_sources_;
    std::vector<std::pair<Token, size_t>> controls_;   // F/H control token, element index
    std::vector<std::pair<Token, bool>> node_values_;  // .ic/.nodeset node token, is .ic
    std::vector<PendingSignal> pending_signals_;
    bool ended_ = false;

    static std::optional<std::string> canonical_path(const std::string &path)
    {
        char *resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return std::nullopt;
        std::string r(resolved);
        std::free(resolved);
        return r;
    }

    Status read_text(const std::string &text, const std::string &path, bool top_level)
    {
        file_names_.push_back(path);
        const std::string *file = &file_names_.back();
        std::istringstream in(text);
        std::string physical;
        int line_no = 0;
        Line logical;
        auto flush = [&]() -> Status {
            if (logical.empty())
                return ok_status();
            Line l;
            l.swap(logical);
            return handle_line(l);
        };
        while (!ended_ && std::getline(in, physical)) {
            ++line_no;
            if (!physical.empty() && physical.back() == '\r')
                physical.pop_back();
            if (top_level && line_no == 1) {
                size_t b = 0, e = physical.size();
                while (b < e && is_space(physical[b]))
                    ++b;
                while (e > b && is_space(physical[e - 1]))
                    --e;
                netlist_.title = physical.substr(b, e - b);
                continue;
            }
            bool continuation = false, failed = false;
            Line tokens;
            Error error;
            if (!lex_line(physical, file, line_no, continuation, tokens, error, failed)) {
                if (failed)
                    return error;
                continue;
            }
            if (continuation) {
                if (logical.empty()) {
                    Token plus;
                    plus.text = "+";
                    plus.file = file;
                    plus.line = line_no;
                    plus.column = static_cast<int>(physical.find('+')) + 1;
                    return error_at(plus, "continuation line without a line to continue");
                }
                logical.insert(logical.end(), tokens.begin(), tokens.end());
                continue;
            }
            Status s = flush();
            if (!s)
                return s;
            logical = std::move(tokens);
        }
        return ended_ ? ok_status() : flush();
    }

    Status handle_line(const Line &l)
    {
        const Token &head = l[0];
        if (!head.is_word() || head.quoted)
            return error_at(head, "expected an element or a command");
        if (head.text[0] == '.')
            return handle_command(l);
        switch (std::tolower(static_cast<unsigned char>(head.text[0]))) {
        case 'r': return two_terminal(l, 'R');
        case 'c': return two_terminal(l, 'C');
        case 'l': return two_terminal(l, 'L');
        case 'v': return source(l, 'V');
        case 'i': return source(l, 'I');
        case 'g': return voltage_controlled(l, 'G');
        case 'e': return voltage_controlled(l, 'E');
        case 'f': return current_controlled(l, 'F');
        case 'h': return current_controlled(l, 'H');
        case 'n': return instance(l);
        default: return error_at(head, "unsupported element type");
        }
    }

    // ---- shared pieces ----------------------------------------------------

    static Expected<double> number(const Token &t, const std::string &what)
    {
        if (t.is_word() && !t.quoted)
            if (std::optional<double> v = parse_spice_number(t.text))
                return *v;
        return error_at(t, "invalid " + what);
    }

    static bool is_number(const Token &t) { return t.is_word() && !t.quoted && parse_spice_number(t.text); }

    Status add_element(Element e, const Token &name)
    {
        const std::string key = to_lower(e.name);
        if (element_index_.count(key))
            return error_at(name, "duplicate element name");
        element_index_[key] = netlist_.elements.size();
        netlist_.elements.push_back(std::move(e));
        return ok_status();
    }

    static Status expect_nodes(const Line &l, size_t count, const std::string &usage)
    {
        for (size_t i = 1; i <= count; ++i) {
            if (i >= l.size())
                return error_at(l[0], "too few fields; expected " + usage);
            if (!l[i].is_word())
                return error_at(l[i], "expected a node name");
        }
        return ok_status();
    }

    // ---- elements -----------------------------------------------------------

    Status two_terminal(const Line &l, char type)
    {
        static const std::map<char, std::pair<const char *, const char *>> kinds = {
            {'R', {"resistance", "R<name> n+ n- value"}},
            {'C', {"capacitance", "C<name> n+ n- value [IC=v]"}},
            {'L', {"inductance", "L<name> n+ n- value [IC=i]"}},
        };
        const auto &[quantity, usage] = kinds.at(type);
        Status s = expect_nodes(l, 2, usage);
        if (!s)
            return s;
        if (l.size() < 4)
            return error_at(l[0], std::string("too few fields; expected ") + usage);
        Element e;
        e.type = type;
        e.name = l[0].text;
        e.where = l[0].where();
        e.nodes = {node_name(l[1]), node_name(l[2])};
        Expected<double> v = number(l[3], quantity);
        if (!v)
            return v.error();
        e.value = *v;
        if (type == 'R' && e.value == 0.0)
            return error_at(l[3], "resistance must not be zero");
        size_t i = 4;
        if (type != 'R' && i < l.size() && l[i].is_word("ic")) {
            if (i + 2 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
                return error_at(l[i], "expected IC=value");
            Expected<double> ic = number(l[i + 2], "initial condition");
            if (!ic)
                return ic.error();
            e.has_ic = true;
            e.ic = *ic;
            i += 3;
        }
        if (i < l.size())
            return error_at(l[i], "unexpected field");
        return add_element(std::move(e), l[0]);
    }

    // G (VCCS) and E (VCVS): n+ n- nc+ nc- gain
    Status voltage_controlled(const Line &l, char type)
    {
        const bool g = type == 'G';
        const std::string usage = g ? "G<name> n+ n- nc+ nc- gm" : "E<name> n+ n- nc+ nc- gain";
        Status s = expect_nodes(l, 4, usage);
        if (!s)
            return s;
        if (l.size() < 6)
            return error_at(l[0], "too few fields; expected " + usage);
        Element e;
        e.type = type;
        e.name = l[0].text;
        e.where = l[0].where();
        for (size_t i = 1; i <= 4; ++i)
            e.nodes.push_back(node_name(l[i]));
        Expected<double> gain = number(l[5], g ? "transconductance" : "voltage gain");
        if (!gain)
            return gain.error();
        e.value = *gain;
        s = no_more(l, 6);
        if (!s)
            return s;
        return add_element(std::move(e), l[0]);
    }

    // F (CCCS) and H (CCVS): n+ n- vcontrol gain, the control resolved once
    // the whole deck is read.
    Status current_controlled(const Line &l, char type)
    {
        const bool f = type == 'F';
        const std::string usage = f ? "F<name> n+ n- vcontrol gain" : "H<name> n+ n- vcontrol transresistance";
        Status s = expect_nodes(l, 2, usage);
        if (!s)
            return s;
        if (l.size() < 5)
            return error_at(l[0], "too few fields; expected " + usage);
        if (!l[3].is_word())
            return error_at(l[3], "expected the name of the controlling voltage source");
        Element e;
        e.type = type;
        e.name = l[0].text;
        e.where = l[0].where();
        e.nodes = {node_name(l[1]), node_name(l[2])};
        e.control = l[3].text;
        Expected<double> gain = number(l[4], f ? "current gain" : "transresistance");
        if (!gain)
            return gain.error();
        e.value = *gain;
        s = no_more(l, 5);
        if (!s)
            return s;
        controls_.emplace_back(l[3], netlist_.elements.size());
        return add_element(std::move(e), l[0]);
    }

    // Parameters of PULSE/SIN/PWL, with or without parentheses.
    static Status waveform(const Line &l, size_t &i, Element &e)
    {
        const Token &kw = l[i];
        const std::string k = to_lower(kw.text);
        e.wave.kind = k == "pulse" ? Waveform::Kind::Pulse : k == "sin" ? Waveform::Kind::Sin : Waveform::Kind::Pwl;
        ++i;
        const bool paren = i < l.size() && l[i].kind == Token::Kind::Open;
        if (paren)
            ++i;
        std::vector<const Token *> param_tokens;
        while (i < l.size()) {
            if (paren && l[i].kind == Token::Kind::Close)
                break;
            if (!paren && !is_number(l[i]))
                break;
            Expected<double> v = number(l[i], k + " parameter");
            if (!v)
                return v.error();
            e.wave.params.push_back(*v);
            param_tokens.push_back(&l[i]);
            ++i;
        }
        if (paren) {
            if (i >= l.size())
                return error_at(kw, "missing ')' after " + k + " parameters");
            ++i;
        }
        const size_t n = e.wave.params.size();
        switch (e.wave.kind) {
        case Waveform::Kind::Pulse:
            if (n < 2 || n > 7)
                return error_at(kw, "PULSE takes 2 to 7 parameters (v1 v2 td tr tf pw per), got " + std::to_string(n));
            break;
        case Waveform::Kind::Sin:
            if (n < 2 || n > 6)
                return error_at(kw, "SIN takes 2 to 6 parameters (vo va freq td theta phase), got " + std::to_string(n));
            break;
        default:
            if (n < 2 || n % 2 != 0)
                return error_at(kw, "PWL takes time-value pairs, got " + std::to_string(n) + " numbers");
            for (size_t p = 2; p < n; p += 2)
                if (e.wave.params[p] < e.wave.params[p - 2])
                    return error_at(*param_tokens[p], "PWL times must not decrease");
            break;
        }
        return ok_status();
    }

    Status source(const Line &l, char type)
    {
        const std::string usage = std::string(1, type) +
                                  "<name> n+ n- [[DC] value] [AC mag [phase]] [PULSE(...)|SIN(...)|PWL(...)]";
        Status s = expect_nodes(l, 2, usage);
        if (!s)
            return s;
        Element e;
        e.type = type;
        e.name = l[0].text;
        e.where = l[0].where();
        e.nodes = {node_name(l[1]), node_name(l[2])};
        bool has_dc = false;
        size_t i = 3;
        while (i < l.size()) {
            const Token &t = l[i];
            if (t.is_word("dc") || (is_number(t) && !has_dc && i == 3)) {
                if (has_dc)
                    return error_at(t, "DC value given twice");
                if (t.is_word("dc")) {
                    ++i;
                    if (i >= l.size())
                        return error_at(t, "expected a value after DC");
                }
                Expected<double> v = number(l[i], "DC value");
                if (!v)
                    return v.error();
                e.value = *v;
                has_dc = true;
                ++i;
            } else if (t.is_word("ac")) {
                if (e.has_ac)
                    return error_at(t, "AC given twice");
                e.has_ac = true;
                e.ac_mag = 1.0; // SPICE's default when AC has no magnitude
                ++i;
                if (i < l.size() && is_number(l[i])) {
                    e.ac_mag = *number(l[i], "AC magnitude");
                    ++i;
                    if (i < l.size() && is_number(l[i])) {
                        e.ac_phase_deg = *number(l[i], "AC phase");
                        ++i;
                    }
                }
            } else if (t.is_word("pulse") || t.is_word("sin") || t.is_word("pwl")) {
                if (e.wave.kind != Waveform::Kind::None)
                    return error_at(t, "more than one transient function");
                Status w = waveform(l, i, e);
                if (!w)
                    return w;
            } else if (is_number(t)) {
                return error_at(t, has_dc ? "DC value given twice" : "unexpected number; write DC before the value");
            } else {
                return error_at(t, "unexpected field");
            }
        }
        e.dc_given = has_dc;
        return add_element(std::move(e), l[0]);
    }

    // N<name> node... model [name=number | name=V(a[,b]) ...]
    Status instance(const Line &l)
    {
        Element e;
        e.type = 'N';
        e.name = l[0].text;
        e.where = l[0].where();
        size_t i = 1;
        std::vector<const Token *> bare;
        while (i < l.size() && l[i].is_word() && !(i + 1 < l.size() && l[i + 1].kind == Token::Kind::Equals)) {
            bare.push_back(&l[i]);
            ++i;
        }
        if (i < l.size() && !l[i].is_word())
            return error_at(l[i], "expected a node, the model name or name=value");
        if (bare.size() < 2)
            return error_at(l[0], "too few fields; expected N<name> node... model [name=value ...]");
        for (size_t b = 0; b + 1 < bare.size(); ++b)
            e.nodes.push_back(node_name(*bare[b]));
        e.model = bare.back()->text;
        std::set<std::string> seen;
        while (i < l.size()) {
            const Token &key = l[i];
            if (!key.is_word() || i + 1 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
                return error_at(key, "expected name=value after the model name");
            const std::string name = to_lower(key.text);
            if (!seen.insert(name).second)
                return error_at(key, "parameter given twice");
            i += 2;
            if (i >= l.size())
                return error_at(key, "missing value after '='");
            const Token &val = l[i];
            if (val.is_word("v") && i + 1 < l.size() && l[i + 1].kind == Token::Kind::Open) {
                InputBinding b;
                b.quantity = name;
                i += 2;
                std::vector<const Token *> nodes;
                while (i < l.size() && l[i].is_word()) {
                    nodes.push_back(&l[i]);
                    ++i;
                }
                if (i >= l.size() || l[i].kind != Token::Kind::Close)
                    return error_at(val, "expected V(node) or V(node,node)");
                if (nodes.empty() || nodes.size() > 2)
                    return error_at(val, "V() takes one or two nodes");
                ++i;
                b.node_plus = node_name(*nodes[0]);
                if (nodes.size() == 2)
                    b.node_minus = node_name(*nodes[1]);
                e.inputs.push_back(std::move(b));
                continue;
            }
            if (!is_number(val))
                return error_at(val, "expected a number or V(node[,node])");
            e.generics.emplace_back(name, *number(val, "value"));
            ++i;
        }
        return add_element(std::move(e), l[0]);
    }

    // ---- commands -----------------------------------------------------------

    Status handle_command(const Line &l)
    {
        const Token &head = l[0];
        const std::string cmd = to_lower(head.text);
        if (cmd == ".end") {
            ended_ = true;
            return ok_status();
        }
        if (cmd == ".op")
            return op(l);
        if (cmd == ".dc")
            return dc(l);
        if (cmd == ".ac")
            return ac(l);
        if (cmd == ".tran")
            return tran(l);
        if (cmd == ".options" || cmd == ".option" || cmd == ".opt")
            return options(l);
        if (cmd == ".print" || cmd == ".save")
            return outputs(l);
        if (cmd == ".include" || cmd == ".inc")
            return include(l);
        if (cmd == ".ic" || cmd == ".nodeset")
            return node_values(l, cmd == ".ic");
        if (cmd == ".temp")
            return temp(l);
        return error_at(head, "unsupported command");
    }

    static Status no_more(const Line &l, size_t i)
    {
        if (i < l.size())
            return error_at(l[i], "unexpected field");
        return ok_status();
    }

    Status op(const Line &l)
    {
        Status s = no_more(l, 1);
        if (!s)
            return s;
        Analysis a;
        a.kind = Analysis::Kind::Op;
        a.where = l[0].where();
        netlist_.analyses.push_back(a);
        return ok_status();
    }

    // Parses l[first .. first+count) as numbers into out.
    static Status numbers(const Line &l, size_t first, size_t count, const char *const *what, double *const *out)
    {
        for (size_t k = 0; k < count; ++k) {
            Expected<double> v = number(l[first + k], what[k]);
            if (!v)
                return v.error();
            *out[k] = *v;
        }
        return ok_status();
    }

    // One source of .dc: name start stop step at l[first..first+3].
    static Status dc_sweep(const Line &l, size_t first, std::string &source, double &start, double &stop,
                           double &step)
    {
        if (!l[first].is_word())
            return error_at(l[first], "expected a source name");
        source = l[first].text;
        const char *what[] = {"sweep start", "sweep stop", "sweep step"};
        double *out[] = {&start, &stop, &step};
        Status s = numbers(l, first + 1, 3, what, out);
        if (!s)
            return s;
        if (step == 0.0)
            return error_at(l[first + 3], "sweep step must not be zero");
        if ((stop - start) / step < 0.0)
            return error_at(l[first + 3], "sweep step points away from the stop value");
        return ok_status();
    }

    // .dc src start stop step [src2 start2 stop2 step2]; the second source is
    // the outer loop.
    Status dc(const Line &l)
    {
        if (l.size() < 5)
            return error_at(l[0], "too few fields; expected .dc source start stop step [source2 start2 stop2 step2]");
        Analysis a;
        a.kind = Analysis::Kind::Dc;
        a.where = l[0].where();
        Status s = dc_sweep(l, 1, a.dc_source, a.dc_start, a.dc_stop, a.dc_step);
        if (!s)
            return s;
        const size_t index = netlist_.analyses.size();
        dc_sources_.push_back({l[1], index, false});
        if (l.size() > 5) {
            if (l.size() < 9)
                return error_at(l[5], "too few fields for a second sweep; expected source2 start2 stop2 step2");
            s = dc_sweep(l, 5, a.dc_source2, a.dc_start2, a.dc_stop2, a.dc_step2);
            if (!s)
                return s;
            if (to_lower(a.dc_source2) == to_lower(a.dc_source))
                return error_at(l[5], "the second sweep repeats the first source");
            dc_sources_.push_back({l[5], index, true});
        }
        s = no_more(l, 9);
        if (!s)
            return s;
        netlist_.analyses.push_back(a);
        return ok_status();
    }

    // .ic V(n)=value ... and .nodeset V(n)=value ...
    Status node_values(const Line &l, bool ic)
    {
        const char *usage = "expected V(node)=value";
        std::vector<NodeValue> &into = ic ? netlist_.initial_conditions : netlist_.nodesets;
        if (l.size() < 2)
            return error_at(l[0], std::string("too few fields; ") + usage);
        size_t i = 1;
        while (i < l.size()) {
            const Token &v = l[i];
            if (!v.is_word("v") || i + 5 >= l.size() || l[i + 1].kind != Token::Kind::Open || !l[i + 2].is_word() ||
                l[i + 3].kind != Token::Kind::Close || l[i + 4].kind != Token::Kind::Equals)
                return error_at(v, usage);
            Expected<double> value = number(l[i + 5], ic ? "initial condition" : "nodeset value");
            if (!value)
                return value.error();
            NodeValue nv;
            nv.node = node_name(l[i + 2]);
            nv.value = *value;
            nv.where = l[i + 2].where();
            if (nv.node == "0")
                return error_at(l[i + 2], "ground cannot be given a value");
            into.push_back(nv);
            node_values_.emplace_back(l[i + 2], ic);
            i += 6;
        }
        return ok_status();
    }

    // .temp value: the circuit temperature in degrees Celsius.
    Status temp(const Line &l)
    {
        if (l.size() < 2)
            return error_at(l[0], "too few fields; expected .temp value");
        Expected<double> t = number(l[1], "temperature");
        if (!t)
            return t.error();
        Status s = set_temp(l[1], *t);
        if (!s)
            return s;
        return no_more(l, 2);
    }

    Status set_temp(const Token &t, double celsius)
    {
        if (!(celsius > -273.15))
            return error_at(t, "temperature must be above absolute zero (-273.15 degrees Celsius)");
        netlist_.options.temp = celsius;
        return ok_status();
    }

    Status ac(const Line &l)
    {
        if (l.size() < 5)
            return error_at(l[0], "too few fields; expected .ac dec|oct|lin points fstart fstop");
        Analysis a;
        a.kind = Analysis::Kind::Ac;
        a.where = l[0].where();
        if (l[1].is_word("dec"))
            a.ac_sweep = Analysis::AcSweep::Dec;
        else if (l[1].is_word("oct"))
            a.ac_sweep = Analysis::AcSweep::Oct;
        else if (l[1].is_word("lin"))
            a.ac_sweep = Analysis::AcSweep::Lin;
        else
            return error_at(l[1], "expected dec, oct or lin");
        Expected<double> points = number(l[2], "number of points");
        if (!points)
            return points.error();
        if (!(*points >= 1.0 && *points <= 1e9 && std::floor(*points) == *points))
            return error_at(l[2], "number of points must be a positive whole number");
        a.ac_points = static_cast<int>(*points);
        const char *what[] = {"start frequency", "stop frequency"};
        double *out[] = {&a.ac_fstart, &a.ac_fstop};
        Status s = numbers(l, 3, 2, what, out);
        if (!s)
            return s;
        if (a.ac_sweep != Analysis::AcSweep::Lin ? !(a.ac_fstart > 0.0) : !(a.ac_fstart >= 0.0))
            return error_at(l[3], a.ac_sweep != Analysis::AcSweep::Lin ? "start frequency must be positive"
                                                                        : "start frequency must not be negative");
        if (a.ac_fstop < a.ac_fstart)
            return error_at(l[4], "stop frequency is below the start frequency");
        s = no_more(l, 5);
        if (!s)
            return s;
        netlist_.analyses.push_back(a);
        return ok_status();
    }

    Status tran(const Line &l)
    {
        Analysis a;
        a.kind = Analysis::Kind::Tran;
        a.where = l[0].where();
        size_t end = l.size();
        if (end > 1 && l[end - 1].is_word("uic")) {
            a.uic = true;
            --end;
        }
        if (end < 3)
            return error_at(l[0], "too few fields; expected .tran tstep tstop [tstart [tmax]] [uic]");
        if (end > 5)
            return error_at(l[5], "unexpected field");
        const char *what[] = {"time step", "stop time", "start time", "maximum step"};
        double *out[] = {&a.tstep, &a.tstop, &a.tstart, &a.tmax};
        Status s = numbers(l, 1, end - 1, what, out);
        if (!s)
            return s;
        if (!(a.tstep > 0.0))
            return error_at(l[1], "time step must be positive");
        if (!(a.tstop > 0.0))
            return error_at(l[2], "stop time must be positive");
        if (end > 3 && !(a.tstart >= 0.0 && a.tstart < a.tstop))
            return error_at(l[3], "start time must lie in [0, stop time)");
        if (end > 4 && !(a.tmax > 0.0))
            return error_at(l[4], "maximum step must be positive");
        netlist_.analyses.push_back(a);
        return ok_status();
    }

    Status options(const Line &l)
    {
        Options &o = netlist_.options;
        size_t i = 1;
        while (i < l.size()) {
            const Token &key = l[i];
            if (!key.is_word() || i + 2 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
                return error_at(key, "expected name=value");
            const Token &val = l[i + 2];
            const std::string name = to_lower(key.text);
            i += 3;
            if (name == "method") {
                if (val.is_word("trap") || val.is_word("trapezoidal"))
                    o.method = Options::Method::Trapezoidal;
                else if (val.is_word("euler"))
                    o.method = Options::Method::Euler;
                else
                    return error_at(val, "unsupported integration method (use trap or euler)");
                continue;
            }
            static const std::map<std::string, double Options::*> reals = {
                {"reltol", &Options::reltol}, {"abstol", &Options::abstol}, {"vntol", &Options::vntol},
                {"gmin", &Options::gmin},     {"chgtol", &Options::chgtol}, {"trtol", &Options::trtol},
            };
            static const std::map<std::string, int Options::*> ints = {
                {"itl1", &Options::itl1},
                {"itl4", &Options::itl4},
            };
            Expected<double> v = number(val, "value for option " + name);
            if (name == "temp") {
                if (!v)
                    return v.error();
                Status t = set_temp(val, *v);
                if (!t)
                    return t;
            } else if (reals.count(name)) {
                if (!v)
                    return v.error();
                if (!(*v > 0.0))
                    return error_at(val, "option " + name + " must be positive");
                o.*reals.at(name) = *v;
            } else if (ints.count(name)) {
                if (!v)
                    return v.error();
                if (!(*v >= 1.0 && *v <= INT_MAX && std::floor(*v) == *v))
                    return error_at(val, "option " + name + " must be a positive whole number");
                o.*ints.at(name) = static_cast<int>(*v);
            } else {
                return error_at(key, "unknown option");
            }
        }
        return ok_status();
    }

    // Signals: V(a), V(a,b), I(vsrc), inst.quantity, inst.flow(pin).
    Status outputs(const Line &l)
    {
        size_t i = 1;
        if (i < l.size() && (l[i].is_word("tran") || l[i].is_word("ac") || l[i].is_word("dc") || l[i].is_word("op")))
            ++i;
        if (i + 1 == l.size() && l[i].is_word("all"))
            return ok_status();
        while (i < l.size()) {
            const Token &t = l[i];
            if (!t.is_word())
                return error_at(t, "expected an output signal");
            const bool call = i + 1 < l.size() && l[i + 1].kind == Token::Kind::Open;
            const std::string lower = to_lower(t.text);
            const size_t dot = t.text.find('.');
            if (!call) {
                if (dot == std::string::npos || dot == 0 || dot + 1 == t.text.size())
                    return error_at(t, "expected V(node), I(source), instance.quantity or instance.flow(pin)");
                pending_signals_.push_back({'q', {t}, t.text.substr(0, dot), to_lower(t.text.substr(dot + 1))});
                ++i;
                continue;
            }
            std::vector<const Token *> args;
            size_t j = i + 2;
            while (j < l.size() && l[j].is_word()) {
                args.push_back(&l[j]);
                ++j;
            }
            if (j >= l.size() || l[j].kind != Token::Kind::Close)
                return error_at(t, "missing ')'");
            if (lower == "v") {
                if (args.empty() || args.size() > 2)
                    return error_at(t, "V() takes one or two nodes");
                PendingSignal p{'v', {}, "", ""};
                for (const Token *a : args)
                    p.refs.push_back(*a);
                pending_signals_.push_back(std::move(p));
            } else if (lower == "i") {
                if (args.size() != 1)
                    return error_at(t, "I() takes one voltage source");
                pending_signals_.push_back({'i', {*args[0]}, "", ""});
            } else if (dot != std::string::npos && dot > 0 && to_lower(t.text.substr(dot + 1)) == "flow") {
                if (args.size() != 1)
                    return error_at(t, "flow() takes one pin name");
                pending_signals_.push_back({'f', {t}, t.text.substr(0, dot), to_lower(args[0]->text)});
            } else {
                return error_at(t, "expected V(node), I(source), instance.quantity or instance.flow(pin)");
            }
            i = j + 1;
        }
        return ok_status();
    }

    Status include(const Line &l)
    {
        if (l.size() < 2 || !l[1].is_word())
            return error_at(l[0], "expected a file name after .include");
        Status s = no_more(l, 2);
        if (!s)
            return s;
        const Token &t = l[1];
        std::string target = t.text;
        if (target.empty() || target[0] != '/') {
            const std::string &from = *t.file;
            const size_t slash = from.rfind('/');
            if (slash != std::string::npos)
                target = from.substr(0, slash + 1) + target;
        }
        std::string text;
        std::string why;
        if (!read_whole_file(target, text, why))
            return error_at(t, "cannot read include file (" + why + ")");
        std::optional<std::string> canonical = canonical_path(target);
        if (canonical) {
            for (const std::string &open : include_stack_)
                if (open == *canonical)
                    return error_at(t, "include cycle");
            include_stack_.push_back(*canonical);
        }
        s = read_text(text, target, false);
        if (canonical)
            include_stack_.pop_back();
        ended_ = false; // .end in an included file ends only that file
        return s;
    }

public:
    static bool read_whole_file(const std::string &path, std::string &text, std::string &why)
    {
        struct stat st;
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
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = std::strerror(errno);
            return false;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        if (in.bad()) {
            why = "read error";
            return false;
        }
        text = ss.str();
        return true;
    }

private:
    // References that may be written before their target: .dc sources and
    // .print signals.
    Status check_references()
    {
        for (const SweptSource &swept : dc_sources_) {
            auto it = element_index_.find(to_lower(swept.token.text));
            if (it == element_index_.end())
                return error_at(swept.token, "unknown source in .dc");
            const Element &e = netlist_.elements[it->second];
            if (e.type != 'V' && e.type != 'I')
                return error_at(swept.token, ".dc sweeps a V or I source");
            Analysis &a = netlist_.analyses[swept.analysis];
            (swept.outer ? a.dc_source2 : a.dc_source) = e.name;
        }
        for (const auto &[tok, index] : controls_) {
            auto it = element_index_.find(to_lower(tok.text));
            if (it == element_index_.end() || netlist_.elements[it->second].type != 'V')
                return error_at(tok, "controlling source is no voltage source");
            netlist_.elements[index].control = netlist_.elements[it->second].name;
        }
        std::set<std::string> nodes{"0"};
        for (const Element &e : netlist_.elements) {
            nodes.insert(e.nodes.begin(), e.nodes.end());
            for (const InputBinding &b : e.inputs) {
                nodes.insert(b.node_plus);
                if (!b.node_minus.empty())
                    nodes.insert(b.node_minus);
            }
        }
        for (const auto &[tok, ic] : node_values_)
            if (!nodes.count(node_name(tok)))
                return error_at(tok, "unknown node");
        // Signals are named with the element's own spelling, so one written
        // as I(VAMB) and the source Vamb meet.
        std::set<std::string> seen;
        for (const PendingSignal &p : pending_signals_) {
            std::string name;
            if (p.kind == 'v') {
                name = "V(";
                for (size_t k = 0; k < p.refs.size(); ++k) {
                    const std::string node = node_name(p.refs[k]);
                    if (!nodes.count(node))
                        return error_at(p.refs[k], "unknown node");
                    name += (k ? "," : "") + node;
                }
                name += ")";
            } else {
                const std::string &element = p.kind == 'i' ? p.refs[0].text : p.instance;
                auto it = element_index_.find(to_lower(element));
                const char type = it == element_index_.end() ? 0 : netlist_.elements[it->second].type;
                const bool fits = p.kind == 'i' ? std::strchr("VEHL", type) != nullptr && type != 0 : type == 'N';
                if (!fits)
                    return error_at(p.refs[0], p.kind == 'i' ? "I() takes a V, E or H source or an inductor"
                                                             : "no plug-in instance of that name");
                const std::string &spelled = netlist_.elements[it->second].name;
                name = p.kind == 'i'   ? "I(" + spelled + ")"
                       : p.kind == 'q' ? spelled + "." + p.member
                                       : spelled + ".flow(" + p.member + ")";
            }
            if (seen.insert(name).second)
                netlist_.outputs.push_back(name);
        }
        return ok_status();
    }
};

} // namespace

Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path)
{
    return Reader().run(text, path);
}

Expected<Netlist> read_netlist_file(const std::string &path)
{
    std::string text, why;
    if (!Reader::read_whole_file(path, text, why))
        return Error{"cannot read netlist '" + path + "': " + why};
    return read_netlist_text(text, path);
}

} // namespace ams
