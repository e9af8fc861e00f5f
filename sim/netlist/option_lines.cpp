// .options, and the .print/.save signal lists.
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "netlist/command_lines.h"
#include "netlist/fields.h"
#include "netlist/measure_lines.h"
#include "netlist/signal_expression.h"
#include "netlist/signal_field.h"

namespace ams {

namespace {

// ngspice options that ams-host accepts without acting on them: output
// and bookkeeping switches, other solvers' settings, device-model defaults.
// Each is noted once. (klu needs no note: the host always solves with KLU.)
const std::set<std::string> &ignored_flags()
{
    // Looked up only for names without a value: acct=1 goes to valued_option, which does not
    // consult this list.
    static const std::set<std::string> names = {"acct",         "noacct", "noinit",    "norefvalue",  "list",
                                                "nomod",        "nopage", "node",      "opts",        "keepopinfo",
                                                "savecurrents", "sparse", "nodamping", "oldlimit",    "oldstepping",
                                                "noopiter",     "noopac", "autostop",  "trytocompact"};
    return names;
}

const std::set<std::string> &ignored_values()
{
    // These need name=value, and the value must still read as a number although nothing uses it.
    static const std::set<std::string> names = {"itl2",      "itl3",     "itl5",   "itl6",       "pivtol",    "pivrel",
                                                "gminsteps", "srcsteps", "rshunt", "cshunt",     "rseries",   "numdgt",
                                                "maxwarns",  "defad",    "defas",  "defl",       "defw",      "scale",
                                                "xmu",       "ramptime", "warn",   "maxevtiter", "maxopalter"};
    return names;
}

const std::map<std::string, double Options::*> &real_options()
{
    // Each name leads to the member it sets, so valued_option handles them all with one assignment
    // and one check, that the value is positive. An entry added here is accepted by applies() as
    // well.
    static const std::map<std::string, double Options::*> reals = {
        {"reltol", &Options::reltol}, {"abstol", &Options::abstol}, {"vntol", &Options::vntol},
        {"gmin", &Options::gmin},     {"chgtol", &Options::chgtol}, {"trtol", &Options::trtol},
    };
    return reals;
}

const std::map<std::string, int Options::*> &whole_options()
{
    // All of these share the range check of whole_option, from 1 to INT_MAX.
    static const std::map<std::string, int Options::*> ints = {
        {"itl1", &Options::itl1},
        {"itl4", &Options::itl4},
        {"maxord", &Options::maxord},
        {"logpoints", &Options::log_points},
    };
    return ints;
}

// Options this host acts on.
bool applies(const std::string &name)
{
    // Must agree with the branches of valued_option: a name accepted here but handled by none of
    // them would reach whole_options().at(), which throws for a missing key.
    return name == "temp" || name == "tnom" || name == "method" || name == "seed" || name == "modelerrors" ||
           real_options().count(name) || whole_options().count(name);
}

Status whole_option(const Token &val, const std::string &name, double v, int &into)
{
    // Written as a negated condition so that NaN fails as well. The range is checked before the
    // cast, because converting a double outside the range of int is undefined. 2.5 is refused
    // since its floor is 2, and `into` then keeps its old value.
    if (!(v >= 1.0 && v <= INT_MAX && std::floor(v) == v))
        return error_at(val, "option " + name + " must be a whole number from 1 to " + std::to_string(INT_MAX));
    into = static_cast<int>(v);
    return ok_status();
}

// One name=value option at l[i]; i moves past it.
Status valued_option(const Line &l, size_t &i, NetlistBuilder &out)
{
    Options &o = out.netlist().options;
    const Token &key = l[i];
    // read_options has made sure that l[i + 1] is the equals sign and that l[i + 2] exists.
    const Token &val = l[i + 2];
    const std::string name = lower_case(key.text);
    // Moved on before any return; `key` and `val` are references to the tokens and do not follow
    // i.
    i += 3;
    // This option and modelerrors take words, so both are settled before the value is read as a
    // number.
    if (name == "method") {
        if (val.is_word("trap") || val.is_word("trapezoidal"))
            o.method = Options::Method::Trapezoidal;
        else if (val.is_word("euler"))
            o.method = Options::Method::Euler;
        else if (val.is_word("gear"))
            o.method = Options::Method::Gear;
        else
            return error_at(val, "unsupported integration method (use trap, gear or euler)");
        return ok_status();
    }
    if (name == "modelerrors") {
        if (val.is_word("fatal") || val.is_word("warn"))
            o.model_errors_fatal = val.is_word("fatal");
        else
            return error_at(val, "option modelerrors is fatal or warn");
        return ok_status();
    }
    const bool known = applies(name);
    // Tested before the value is parsed, so a misspelt option is reported by its name and not by a
    // fault in its value.
    if (!known && !ignored_values().count(name))
        return error_at(key, "unknown option");
    Expected<double> v = number(val, "value for option " + name);
    if (!v)
        return v.error();
    if (!known) {
        out.note_once("option " + name, key.where(), "option " + name + " does not apply to ams-host; ignored");
        return ok_status();
    }
    if (name == "temp")
        return set_temperature(val, *v, out);
    if (name == "tnom") {
        // Absolute zero itself is refused, and so is NaN, for which the comparison is false.
        if (!(*v > -273.15))
            return error_at(val, "temperature must be above absolute zero (-273.15 degrees Celsius)");
        o.tnom = *v;
        return ok_status();
    }
    if (name == "seed") {
        // Whole numbers up to 2^53 are the ones a binary64 value holds exactly.
        constexpr double kLargest = 9007199254740992.0;
        // Within these bounds the cast to long long is exact; a fraction such as 1.5 is refused
        // because its floor is 1.
        if (!(std::fabs(*v) <= kLargest && std::floor(*v) == *v))
            return error_at(val, "option seed must be a whole number from -9007199254740992 to 9007199254740992");
        o.seed = static_cast<long long>(*v);
        return ok_status();
    }
    if (real_options().count(name)) {
        if (!(*v > 0.0))
            return error_at(val, "option " + name + " must be positive");
        o.*real_options().at(name) = *v;
        return ok_status();
    }
    // Only the whole-number options are left at this point, so at() finds the name.
    if (Status s = whole_option(val, name, *v, o.*whole_options().at(name)); !s)
        return s;
    // The value was stored by whole_option and is lowered afterwards: maxord=6 leaves a note and
    // 2, while maxord=1 stands.
    if (name == "maxord" && o.maxord > 2) {
        out.note_once("option maxord", val.where(), "integration above second order is not available; maxord=2 used");
        o.maxord = 2;
    }
    return ok_status();
}

} // namespace

// Options are name=value, or a lone name for ngspice's switches.
Status read_options(const Line &l, NetlistBuilder &out)
{
    size_t i = 1;
    while (i < l.size()) {
        const Token &key = l[i];
        if (!key.is_word() || key.quoted)
            return error_at(key, "expected name=value");
        // The token after the name decides the form: an equals sign makes it a valued option,
        // anything else a switch.
        if (i + 1 < l.size() && l[i + 1].kind == Token::Kind::Equals) {
            if (i + 2 >= l.size())
                return error_at(key, "expected name=value");
            Status s = valued_option(l, i, out);
            if (!s)
                return s;
            // valued_option has already moved i past the three tokens: from 1 to 4 for a first
            // option.
            continue;
        }
        const std::string name = lower_case(key.text);
        if (name == "interp") {
            out.netlist().options.interp = true;
        } else if (name != "klu") {
            // A known option that lacks its value gets a different message from an unknown one: a
            // lone reltol is told to use name=value.
            if (!ignored_flags().count(name))
                return error_at(key, applies(name) || ignored_values().count(name) ? "expected name=value"
                                                                                   : "unknown option");
            out.note_once("option " + name, key.where(), "option " + name + " does not apply to ams-host; ignored");
        }
        ++i;
    }
    return ok_status();
}

namespace {

// par('expression'): a column named as written, blanks left out, since the
// files' formats separate names by them.
Status computed_output(const Token &e, NetlistBuilder &out)
{
    Expected<SplitExpression> split = split_signal_expression(e, 0);
    if (!split)
        return split.error();
    // Checked against the parameters in scope at this .print line, so a bad expression is reported
    // before anything is queued.
    if (Status s = check_signal_expression(e, *split, out.print_parameters()); !s)
        return s;
    ComputedOutput c;
    // A copy, because set_print_parameters replaces the builder's values when they are set for
    // another line.
    c.parameters = out.print_parameters();
    // V(a) - V(b) gives the name par('V(a)-V(b)'). The cast is needed because isspace is undefined
    // for negative char values.
    for (char ch : e.text)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            c.name += ch;
    c.name = "par('" + c.name + "')";
    c.expression = split->expression;
    c.where = e.where();
    out.add_computed_output(std::move(c), std::move(split->signals));
    return ok_status();
}

} // namespace

// Signals: V(a), V(a,b), I(element), inst.quantity, inst.flow(pin), and
// par('expression') of them.
Status read_outputs(const Line &l, NetlistBuilder &out)
{
    size_t i = 1;
    // The analysis word is skipped and not recorded, so the signals after it are queued the same
    // way whichever it is.
    if (i < l.size() && (l[i].is_word("tran") || l[i].is_word("ac") || l[i].is_word("dc") || l[i].is_word("op")))
        ++i;
    // A lone `all` asks for no particular signal and queues nothing.
    if (i + 1 == l.size() && l[i].is_word("all"))
        return ok_status();
    while (i < l.size()) {
        if (is_par(l, i)) {
            if (Status s = computed_output(l[i + 2], out); !s)
                return s;
            // Four tokens are passed: par, the opening parenthesis, the expression at l[i + 2] and
            // the closing parenthesis.
            i += 4;
            continue;
        }
        // read_signal has to move i past what it reads, or the loop would not end.
        Expected<PendingSignal> signal = read_signal(l, i);
        if (!signal)
            return signal.error();
        out.add_signal(std::move(*signal));
    }
    return ok_status();
}

} // namespace ams
