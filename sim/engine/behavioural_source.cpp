/*
 * Carries sources defined by an expression from their signals to the matrix. Compiling resolves
 * each signal to an unknown or a parameter and builds a tape that yields the value and its
 * partials; the matrix slots are then added to the pattern and, once it has positions, located.
 * Each real stamp runs the tape at the present solution and writes the linearised source, into its
 * branch row for a voltage source or its two node rows for a current source. The AC stamp uses
 * partials saved by settle_behavioural, which therefore has to run first.
 */
#include "engine/behavioural_source.h"

#include <cmath>

#include "engine/behavioural_corners.h"
#include "engine/circuit.h"
#include "engine/node_table.h"
#include "engine/stamper.h"
#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace ams {

namespace sy = symbolic;
using SignalKind = BehaviouralSignal::Kind;

namespace {

Error at_expression(const BehaviouralSource &b, const SourceLocation &where, const std::string &message)
{
    return Error{located(where, b.name + ": " + message)};
}

// The unknown a node or current signal reads; kGround for the ground node.
Expected<int> signal_unknown(const Element &e, const BehaviouralSignal &sig, const BehaviouralTargets &t)
{
    auto fail = [&](const std::string &message) { return Error{located(sig.where, e.name + ": " + message)}; };
    if (sig.kind == SignalKind::Node) {
        const int id = t.nodes->find(sig.name);
        // A name can be in the table without being a terminal; only a terminal's unknown is looked
        // up.
        if (id < 0 || !t.nodes->is_terminal(id))
            return fail("unknown node '" + sig.name + "' in the expression");
        return (*t.node_unknown)[static_cast<size_t>(id)];
    }
    // The element maps are searched in lower case, whereas the node name above goes to the table
    // as written.
    const std::string key = lower_case(sig.name);
    if (auto it = t.branch_of.find(key); it != t.branch_of.end())
        return it->second;
    // Tells an element that exists but carries no branch unknown from a name that is not in the
    // deck's maps at all.
    if (t.type_of.count(key))
        return fail("I(" + sig.name + "): " + sig.name +
                    " has no branch current (I() takes a V, E, H or B V= source or an inductor)");
    return fail("unknown element '" + sig.name + "' in I()");
}

} // namespace

// Tape inputs are the unknowns first, then the parameters, and signal_input maps a signal to its
// input. With signals time, V(a) and V(b), where b is ground, V(a) becomes input 0, time 1 and
// V(b) 2, so signal_input is {1, 0, 2}. Pass a fresh `out`: input_unknown and partial_unknown are
// appended to, not reset.
Status compile_behavioural(const Element &e, const BehaviouralTargets &targets, double temper, BehaviouralSource &out)
{
    out.name = e.name;
    out.voltage = e.behavioural->voltage;
    out.source = *e.behavioural;
    out.temper = temper;
    const std::vector<BehaviouralSignal> &signals = e.behavioural->signals;
    std::vector<sy::Expr> variables, parameters;
    std::vector<int> parameter_signal;
    out.signal_input.assign(signals.size(), -1);
    for (size_t k = 0; k < signals.size(); ++k) {
        const BehaviouralSignal &sig = signals[k];
        // The variable's index is the signal's number, which by_signal relies on when it lays out
        // values for a direct evaluation.
        const sy::Expr var = sy::variable(k, sig.variable_name());
        if (sig.kind == SignalKind::Time)
            out.corners = time_corners(e.behavioural->value, var);
        if (sig.kind == SignalKind::Time || sig.kind == SignalKind::Temperature) {
            parameters.push_back(var);
            parameter_signal.push_back(static_cast<int>(k));
            continue;
        }
        Expected<int> unknown = signal_unknown(e, sig, targets);
        if (!unknown)
            return unknown.error();
        // Ground has no column in the matrix, so it becomes a parameter; evaluate never writes its
        // input, which keeps the 0.0 given below.
        if (*unknown == kGround) {
            parameters.push_back(var);
            parameter_signal.push_back(static_cast<int>(k));
            continue;
        }
        out.signal_input[k] = static_cast<int>(variables.size());
        variables.push_back(var);
        out.input_unknown.push_back(*unknown);
    }
    // Parameters are numbered in a second pass because their inputs start after the last variable,
    // and that count is known only now.
    for (size_t p = 0; p < parameters.size(); ++p) {
        const int k = parameter_signal[p];
        const int input = static_cast<int>(variables.size() + p);
        out.signal_input[static_cast<size_t>(k)] = input;
        if (signals[static_cast<size_t>(k)].kind == SignalKind::Time)
            out.time_input = input;
        else if (signals[static_cast<size_t>(k)].kind == SignalKind::Temperature)
            out.temper_input = input;
    }
    auto tape = sy::Tape::compile({e.behavioural->value}, variables, parameters);
    if (!tape)
        return Error{located(e.behavioural->where, e.name + ": " + tape.error().message)};
    out.tape = std::move(*tape);
    // One column for each partial, in the tape's order: the same k then indexes partials,
    // partial_unknown and the located positions.
    for (const sy::Tape::Partial &p : out.tape.partials())
        out.partial_unknown.push_back(out.input_unknown[p.variable]);
    out.inputs.assign(out.tape.input_count(), 0.0);
    out.partials.assign(out.tape.partials().size(), 0.0);
    out.op_partials.assign(out.partials.size(), 0.0);
    return ok_status();
}

// Reserves the entries that the stamps write later. A voltage source puts its partials in its
// branch row alone; a current source needs them in both node rows. Any entry added to a stamp has
// to be added here and in locate_behavioural_slots too.
void add_behavioural_slots(const Circuit &c, SparsePattern &p)
{
    for (const BehaviouralSource &b : c.behavioural) {
        const int row_plus = b.voltage ? b.branch : b.a;
        for (int col : b.partial_unknown) {
            p.add(row_plus, col);
            if (!b.voltage)
                p.add(b.b, col);
        }
        if (b.voltage) {
            p.add(b.a, b.branch);
            p.add(b.b, b.branch);
            p.add(b.branch, b.a);
            p.add(b.branch, b.b);
        }
    }
}

void locate_behavioural_slots(Circuit &c, const SparsePattern &p)
{
    for (BehaviouralSource &b : c.behavioural) {
        const int row_plus = b.voltage ? b.branch : b.a;
        // Cleared first, so that locating again after a new pattern does not append to the old
        // positions.
        b.pos_plus.clear();
        b.pos_minus.clear();
        for (int col : b.partial_unknown) {
            b.pos_plus.push_back(p.position(row_plus, col));
            // A voltage source has no second row; the -1 only keeps this list as long as pos_plus.
            b.pos_minus.push_back(b.voltage ? -1 : p.position(b.b, col));
        }
        if (b.voltage) {
            b.pos[0] = p.position(b.a, b.branch);
            b.pos[1] = p.position(b.b, b.branch);
            b.pos[2] = p.position(b.branch, b.a);
            b.pos[3] = p.position(b.branch, b.b);
        }
    }
}

namespace {

// Values of the expression's variables by signal, for a direct evaluation.
std::vector<double> by_signal(const BehaviouralSource &b)
{
    // The inputs are in tape order, but the expression's variables are numbered by signal, so the
    // values are put back in that order.
    std::vector<double> v(b.signal_input.size(), 0.0);
    for (size_t k = 0; k < v.size(); ++k)
        v[k] = b.inputs[static_cast<size_t>(b.signal_input[k])];
    return v;
}

// Why the value or a partial is not finite, said at the expression.
Error not_finite(const BehaviouralSource &b, const std::string &point_label)
{
    const std::string where = point_label.empty() ? "" : " at " + point_label;
    const std::vector<double> values = by_signal(b);
    // The value comes first: when it is not finite, the message names the expression node at fault
    // and the partials are not looked at.
    if (!std::isfinite(b.value)) {
        const sy::NonFinite f = sy::find_non_finite(b.source.value, values);
        std::string why;
        if (!f.node.empty())
            why = (f.division ? ": division by zero in " : ": ") + sy::to_string(f.node) +
                  (f.division ? "" : " is not finite");
        return at_expression(b, b.source.where, "the value of '" + b.source.text + "' is not finite" + where + why);
    }
    for (size_t k = 0; k < b.partials.size(); ++k)
        if (!std::isfinite(b.partials[k])) {
            // A partial knows only its input number; the search through signal_input turns it back
            // into the name the expression uses.
            const size_t input = b.tape.partials()[k].variable;
            std::string of;
            for (size_t s = 0; s < b.signal_input.size(); ++s)
                if (b.signal_input[s] == static_cast<int>(input))
                    of = b.source.signals[s].variable_name();
            return at_expression(b, b.source.where,
                                 "the derivative of '" + b.source.text + "' with respect to " + of + " is not finite" +
                                     where);
        }
    // Not reached from evaluate, which calls this only when the value or a partial is not finite.
    return Error{};
}

// Leaves the inputs, value and partials in b, where both the stamps and not_finite read them, so a
// later call for another point overwrites them.
Status evaluate(BehaviouralSource &b, double time, const std::vector<double> &x, const std::string &point_label)
{
    for (size_t k = 0; k < b.input_unknown.size(); ++k)
        b.inputs[k] = x[static_cast<size_t>(b.input_unknown[k])];
    if (b.time_input >= 0)
        b.inputs[static_cast<size_t>(b.time_input)] = time;
    if (b.temper_input >= 0)
        b.inputs[static_cast<size_t>(b.temper_input)] = b.temper;
    b.tape.evaluate(b.inputs.data(), &b.value, b.partials.data());
    bool finite = std::isfinite(b.value);
    for (double d : b.partials)
        finite = finite && std::isfinite(d);
    if (!finite)
        return not_finite(b, point_label);
    return ok_status();
}

} // namespace

Status stamp_behavioural_real(Circuit &c, double time, const std::vector<double> &x, Stamper<double> &s,
                              const std::string &point_label)
{
    for (BehaviouralSource &b : c.behavioural) {
        // Stops at the first failure, with the sources before this one already stamped.
        if (Status st = evaluate(b, time, x, point_label); !st)
            return st;
        s.element(b.element);
        // f(x) ~ f(x0) + sum J_k (x_k - x0_k): the J_k into the matrix, the
        // constant part to the right.
        double constant = b.value;
        for (size_t k = 0; k < b.partials.size(); ++k)
            constant -= b.partials[k] * x[static_cast<size_t>(b.partial_unknown[k])];
        if (b.voltage) {
            s.branch(b.pos);
            // The partials move to the left side of the branch equation, hence the minus sign,
            // while the constant stays on the right.
            for (size_t k = 0; k < b.partials.size(); ++k)
                s.matrix(b.pos_plus[k], -b.partials[k]);
            s.rhs(b.branch, constant);
        } else {
            // What leaves one node enters the other, so each partial appears in the two rows with
            // opposite signs.
            for (size_t k = 0; k < b.partials.size(); ++k) {
                s.matrix(b.pos_plus[k], b.partials[k]);
                s.matrix(b.pos_minus[k], -b.partials[k]);
            }
            s.current(b.a, b.b, constant);
        }
    }
    return ok_status();
}

// Small signals see only the slopes at the operating point, so the constant part is left out and
// nothing goes to the right-hand side.
void stamp_behavioural_ac(const Circuit &c, Stamper<std::complex<double>> &s)
{
    using cd = std::complex<double>;
    for (const BehaviouralSource &b : c.behavioural) {
        s.element(b.element);
        if (b.voltage) {
            s.branch(b.pos);
            for (size_t k = 0; k < b.op_partials.size(); ++k)
                s.matrix(b.pos_plus[k], cd(-b.op_partials[k]));
        } else {
            for (size_t k = 0; k < b.op_partials.size(); ++k) {
                s.matrix(b.pos_plus[k], cd(b.op_partials[k]));
                s.matrix(b.pos_minus[k], cd(-b.op_partials[k]));
            }
        }
    }
}

Status settle_behavioural(Circuit &c, const std::vector<double> &x, const std::string &point_label)
{
    // The time of the point does not matter for the partials AC needs,
    // which come from the operating point (time 0).
    for (BehaviouralSource &b : c.behavioural) {
        if (Status st = evaluate(b, 0.0, x, point_label); !st)
            return st;
        // Kept apart from partials, which the next evaluation overwrites. If a source fails, those
        // before it already have new values and the rest keep their old ones.
        b.op_partials = b.partials;
    }
    return ok_status();
}

// Looks only at voltages of the first two nodes, with names compared exactly; a current read
// through I() does not count. The element must have a behavioural part.
bool reads_own_nodes(const Element &e)
{
    for (const BehaviouralSignal &sig : e.behavioural->signals)
        if (sig.kind == SignalKind::Node && e.nodes.size() >= 2 && (sig.name == e.nodes[0] || sig.name == e.nodes[1]))
            return true;
    return false;
}

} // namespace ams
