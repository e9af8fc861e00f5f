// Independent sources V and I: DC value, AC stimulus and transient shape.
#include "netlist/element_lines.h"
#include "netlist/fields.h"
#include "netlist/pwl_file.h"

namespace ams {

namespace {

// Runs after waveform() has gathered the numbers written in the deck. The tokens vector runs
// parallel to w.params, one token per number, which is how a bad PWL time gets reported at its own
// place in the line instead of at the keyword.
Status check_parameter_count(const Token &kw, const Waveform &w, const std::vector<const Token *> &tokens)
{
    const size_t n = w.params.size();
    switch (w.kind) {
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
        // Even indexes hold times and odd ones values, so each time is compared with the one two
        // places back. Equal times pass and give a jump: 0 0 1n 0 1n 5 is accepted, while 0 0 2n 1
        // 1n 5 fails at the 1n.
        for (size_t p = 2; p < n; p += 2)
            if (w.params[p] < w.params[p - 2])
                return error_at(*tokens[p], "PWL times must not decrease");
        break;
    }
    return ok_status();
}

// l[i] is `word =`.
bool is_keyword(const Line &l, size_t i, const char *word)
{
    return i + 1 < l.size() && l[i].is_word(word) && l[i + 1].kind == Token::Kind::Equals;
}

// PWL's r=value and td=value at l[i], as many as there are; i moves past.
Status pwl_options(const Line &l, size_t &i, Waveform &w)
{
    // The two options may come in either order. Each takes three tokens (word, equals sign,
    // value), hence the step of 3, and the loop ends at the first token that starts neither,
    // leaving i there for the caller.
    while (is_keyword(l, i, "r") || is_keyword(l, i, "td")) {
        const bool repeat = l[i].is_word("r");
        if (i + 2 >= l.size())
            return error_at(l[i], std::string("expected a value after ") + (repeat ? "r=" : "td="));
        Expected<double> v = number(l[i + 2], repeat ? "PWL r= time" : "PWL td= delay");
        if (!v)
            return v.error();
        if (repeat && *v < 0.0)
            return error_at(l[i + 2], "PWL r= must not be negative");
        (repeat ? w.repeat_from : w.delay) = *v;
        i += 3;
    }
    return ok_status();
}

// PWL FILE=name [COLUMN=n|name] at l[i], the FILE; i moves past them.
Status pwl_file(const Line &l, size_t &i, Waveform &w)
{
    // The length test comes first so that the two tokens after FILE exist before they are looked
    // at.
    if (i + 2 >= l.size() || l[i + 1].kind != Token::Kind::Equals || !l[i + 2].is_word() || l[i + 2].text.empty())
        return error_at(l[i], "expected FILE=name");
    const Token &name = l[i + 2];
    i += 3;
    const Token *column = nullptr;
    if (is_keyword(l, i, "column")) {
        if (i + 2 >= l.size() || !l[i + 2].is_word())
            return error_at(l[i], "expected COLUMN=number or COLUMN=name");
        column = &l[i + 2];
        i += 3;
    }
    // The column token stays null when COLUMN is absent. The pairs replace w.params as a whole,
    // and waveform() returns on this path without calling check_parameter_count, which needs deck
    // tokens to point at.
    Expected<std::vector<double>> pairs = read_pwl_file(name, column);
    if (!pairs)
        return pairs.error();
    w.params = std::move(*pairs);
    return ok_status();
}

// Parameters of PULSE/SIN/PWL, with or without parentheses.
Status waveform(const Line &l, size_t &i, Element &e)
{
    const Token &kw = l[i];
    const std::string k = lower_case(kw.text);
    // read_source calls this for the words pulse, sin and pwl alone, so the last case can only be
    // PWL. Setting the kind also marks the element as having a transient function, which is what
    // read_source tests to refuse a second one.
    e.wave->kind = k == "pulse" ? Waveform::Kind::Pulse : k == "sin" ? Waveform::Kind::Sin : Waveform::Kind::Pwl;
    ++i;
    const bool paren = i < l.size() && l[i].kind == Token::Kind::Open;
    if (paren)
        ++i;
    const bool pwl = e.wave->kind == Waveform::Kind::Pwl;
    // With a file, r= and td= may stand before the closing parenthesis or after it, so pwl_options
    // runs once on each side. Without parentheses the first call has already taken them and the
    // second finds nothing.
    if (pwl && i < l.size() && l[i].is_word("file")) {
        Status s = pwl_file(l, i, *e.wave);
        if (s)
            s = pwl_options(l, i, *e.wave);
        if (!s)
            return s;
        if (paren) {
            if (i >= l.size() || l[i].kind != Token::Kind::Close)
                return error_at(kw, "missing ')' after pwl parameters");
            ++i;
        }
        return pwl_options(l, i, *e.wave);
    }
    std::vector<const Token *> param_tokens;
    while (i < l.size()) {
        // Tested before the number checks because r and td are words, which would otherwise end a
        // bare list or fail as a parameter in a parenthesised one. This lets the options stand
        // anywhere among the pairs.
        if (pwl && (is_keyword(l, i, "r") || is_keyword(l, i, "td"))) {
            if (Status s = pwl_options(l, i, *e.wave); !s)
                return s;
            continue;
        }
        if (paren && l[i].kind == Token::Kind::Close)
            break;
        // A bare list ends at the first token that is no number, so in SIN 0 1 1k AC 1 the AC is
        // left for read_source. Inside parentheses such a token goes on to number() instead, since
        // there only ')' ends the list.
        if (!paren && !is_number(l[i]))
            break;
        Expected<double> v = number(l[i], k + " parameter");
        if (!v)
            return v.error();
        e.wave->params.push_back(*v);
        param_tokens.push_back(&l[i]);
        ++i;
    }
    if (paren) {
        if (i >= l.size())
            return error_at(kw, "missing ')' after " + k + " parameters");
        ++i;
    }
    // Options after the closing parenthesis are taken here, because read_source does not know r=
    // or td= and would refuse them.
    if (pwl)
        if (Status s = pwl_options(l, i, *e.wave); !s)
            return s;
    return check_parameter_count(kw, *e.wave, param_tokens);
}

} // namespace

Status read_source(const Line &l, char type, const NameMap &names, NetlistBuilder &out)
{
    const std::string usage =
        std::string(1, type) + "<name> n+ n- [[DC] value] [AC mag [phase]] [PULSE(...)|SIN(...)|PWL(...)]";
    Status s = expect_nodes(l, 2, usage);
    if (!s)
        return s;
    Element e = element_named(l, type, names);
    s = add_nodes(l, 1, 2, names, e);
    if (!s)
        return s;
    bool has_dc = false;
    // Fields 1 and 2 are the nodes. From here each pass either moves i forward or returns an
    // error, so the loop ends, and the DC, AC and transient clauses may come in any order.
    size_t i = 3;
    while (i < l.size()) {
        const Token &t = l[i];
        // A number without DC counts as the DC value only directly after the nodes. In V1 a 0 5 AC
        // 1 the 5 is taken here; in V1 a 0 AC 1 0 5 the AC clause takes 1 and 0, and the 5 is
        // reported as unexpected.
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
            // AC takes up to two numbers that follow it, magnitude then phase, so a DC value
            // written after AC needs its keyword.
            if (i < l.size() && is_number(l[i])) {
                e.ac_mag = *token_number(l[i]);
                ++i;
                if (i < l.size() && is_number(l[i])) {
                    e.ac_phase_deg = *token_number(l[i]);
                    ++i;
                }
            }
        } else if (t.is_word("pulse") || t.is_word("sin") || t.is_word("pwl")) {
            if (e.wave->kind != Waveform::Kind::None)
                return error_at(t, "more than one transient function");
            Status w = waveform(l, i, e);
            if (!w)
                return w;
        } else if (is_number(t)) {
            if (t.glued_by_comma)
                return unexpected_field(l, i);
            return error_at(t, has_dc ? "DC value given twice" : "unexpected number; write DC before the value");
        } else {
            return unexpected_field(l, i);
        }
    }
    // Keeps a DC value that was written apart from one left out, which e.value alone cannot show
    // when the value is zero.
    e.dc_given = has_dc;
    return out.add_element(std::move(e), l[0]);
}

} // namespace ams
