// The parsed netlist, flat: what the reader hands to circuit construction
// and the analyses. Node names are lower-cased ("0" and "gnd" are ground);
// element names keep their spelling and are matched case-insensitively.
// Subcircuit instances are expanded, their names as ngspice prints them
// (node x1.n3, element r.x1.r1).
#ifndef AMS_SIM_NETLIST_NETLIST_H
#define AMS_SIM_NETLIST_NETLIST_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "common/file_name.h"
#include "common/out_of_line.h"
#include "symbolic/expr.h"

namespace ams {

struct SourceLocation {
    FileName file;
    int line = 0;   // 1-based
    int column = 0; // 1-based, of the offending token
};

// Time-domain shape of an independent source; params in SPICE order:
// PULSE(v1 v2 td tr tf pw per), SIN(vo va freq td theta phase), PWL(t1 v1 t2 v2 ...).
struct Waveform {
    enum class Kind { None, Pulse, Sin, Pwl };
    Kind kind = Kind::None;
    std::vector<double> params;
    // PWL r= and td=: from the time point `repeat_from` on (negative: none)
    // the pairs repeat for ever, and all of it starts `delay` later.
    double repeat_from = -1.0;
    double delay = 0.0;
};

// Binding of a plug-in's input quantity: V(node_plus[,node_minus]) or a constant.
struct InputBinding {
    std::string quantity; // lower-cased name from the interface file
    bool constant = false;
    double value = 0.0;
    std::string node_plus;
    std::string node_minus; // empty: ground
    // Tokens of the two nodes, when the reader knows them (line 0: unknown).
    SourceLocation node_plus_where, node_minus_where;
};

// What a behavioural source's expression reads: variable i of the
// expression is signals[i].
struct BehaviouralSignal {
    enum class Kind { Node, Current, Time, Temperature };
    Kind kind = Kind::Node;
    std::string name; // Node: flat node name; Current: flat element name
    SourceLocation where;

    // The name of the signal's variable in the expression: V(node),
    // I(element), time or temper.
    std::string variable_name() const
    {
        return kind == Kind::Node ? "V(" + name + ")" : kind == Kind::Current ? "I(" + name + ")" : name;
    }
};

// B V=/I=, and E/G written with VALUE= or TABLE: a voltage or current that
// is an expression of node voltages, branch currents, time and temperature
// (parameters already replaced by their values).
struct Behavioural {
    bool voltage = false; // V(n+) - V(n-) = value; else a current from n+ through the element to n-
    symbolic::Expr value;
    std::vector<BehaviouralSignal> signals;
    std::string text;     // the expression as written, for messages
    SourceLocation where; // of the expression
};

// What a plug-in instance line names besides its nodes: kept out of line in
// an element, as most elements of a large deck are not plug-ins.
struct PluginFields {
    std::string model; // as written; the loader looks it up as NAME.so
    // name=number pairs as written (lower-cased names). The reader cannot tell a
    // generic from an input bound to a constant; the engine sorts them out
    // with the model's interface file.
    std::vector<std::pair<std::string, double>> generics;
    std::vector<InputBinding> inputs; // name=V(a[,b]) pairs; constant is false here
};

struct Element {
    // 'R', 'C', 'L', 'V', 'I', 'G' (VCCS), 'E' (VCVS), 'F' (CCCS), 'H' (CCVS),
    // 'B' (behavioural source: B, and E or G with VALUE or TABLE) or 'N'
    // (plug-in instance)
    char type = 0;
    // The flags sit beside the type, where they fill what would be padding:
    // a large deck holds many elements.
    // V/I: false when no DC value was written; DC analyses then take the
    // waveform's value at t = 0, as SPICE does.
    bool dc_given = true;
    bool has_ic = false; // C: initial voltage, L: initial current (IC=), in `ic`
    bool has_ac = false; // V/I small-signal stimulus, `ac_mag` and `ac_phase_deg`
    // As written, e.g. "N1"; inside a subcircuit instance the instance path
    // leads, as ngspice prints it.
    std::string name;
    // R C L V I F H: {n+, n-}; G E: {n+, n-, nc+, nc-}; N: one node per pin, in pin order
    std::vector<std::string> nodes;
    // R ohms, C farads, L henries, G siemens, E volts per volt, F amperes per
    // ampere, H ohms, V/I DC value
    double value = 0.0;
    // F H: the voltage source whose branch current controls the element
    OutOfLine<std::string> control;
    // R: temperature coefficients (per K and per K^2) about tnom: the
    // resistance at T is value * (1 + tc1 (T - tnom) + tc2 (T - tnom)^2).
    double tc1 = 0.0, tc2 = 0.0;
    double ic = 0.0;
    double ac_mag = 0.0;
    double ac_phase_deg = 0.0;
    OutOfLine<Waveform> wave;           // V/I transient shape; DC value used when Kind::None
    OutOfLine<PluginFields> plugin;     // N only
    OutOfLine<Behavioural> behavioural; // B only
    SourceLocation where;
    // Inside a subcircuit: the deck's X line that brought it in; line 0 at
    // the top level.
    SourceLocation instance_where = {};
};

struct Analysis {
    enum class Kind { Op, Dc, Ac, Tran };
    enum class AcSweep { Dec, Oct, Lin };
    Kind kind = Kind::Op;
    // .dc SRC start stop step [SRC2 start2 stop2 step2]; the second source is
    // the outer loop, as in ngspice. dc_source2 empty: a single sweep.
    std::string dc_source;
    double dc_start = 0.0, dc_stop = 0.0, dc_step = 0.0;
    std::string dc_source2;
    double dc_start2 = 0.0, dc_stop2 = 0.0, dc_step2 = 0.0;
    // .ac dec|oct|lin N fstart fstop
    AcSweep ac_sweep = AcSweep::Dec;
    int ac_points = 0;
    double ac_fstart = 0.0, ac_fstop = 0.0;
    // .tran tstep tstop [tstart [tmax]] [uic]
    double tstep = 0.0, tstop = 0.0, tstart = 0.0, tmax = 0.0; // tmax 0: not given
    bool uic = false;
    SourceLocation where;
};

struct Options {
    double reltol = 1e-3;
    double abstol = 1e-12;
    double vntol = 1e-6;
    double gmin = 1e-12;
    double chgtol = 1e-14;
    double trtol = 7.0;
    int itl1 = 100;     // DC iteration limit
    int itl4 = 50;      // transient iteration limit per time point
    double temp = 27.0; // circuit temperature in degrees Celsius (.temp, .options temp=)
    double tnom = 27.0; // where values are as written (.options tnom=)
    enum class Method { Trapezoidal, Euler, Gear };
    Method method = Method::Trapezoidal; // .options method=trap|euler|gear
    int maxord = 2;                      // highest order of the method (trap and gear: 2)
    bool interp = false;                 // .options interp: output on the tstep grid
    int log_points = 0;                  // .options logpoints=N: output N times per decade from tstep
    // .options seed=: with the run number, keys the draws of gauss(), unif()
    // and limit()
    long long seed = 1;
    // .options modelerrors=fatal: a model's runtime error message ends the
    // run instead of being a warning (modelerrors=warn)
    bool model_errors_fatal = false;
};

// A signal as a measurement reads it. In AC, V() and I() are the real
// part, as in ngspice; VR VI VM VDB VP (and IR II IM IDB IP) pick a part,
// the phase in radians.
struct MeasureSignal {
    std::string name; // as the analyses name it: "V(out)", "V(a,b)", "I(V1)", "N1.through"
    enum class Part { Real, Imaginary, Magnitude, Decibels, Phase };
    Part part = Part::Real;
    // par('expression'): computed at each point from the measurement's
    // signals before it, named _s0, _s1, ... in the expression; the name
    // is then the expression as written.
    std::string expression = {};
};

// A point of a sweep: a given scale value (AT=), or where a signal crosses
// a level or another signal.
struct MeasureEvent {
    bool at_given = false;
    double at = 0.0;
    int signal = -1;       // index in Measurement::signals
    int level_signal = -1; // WHEN a=b: b's index; -1: the fixed `level`
    double level = 0.0;
    enum class Edge { Cross, Rise, Fall };
    Edge edge = Edge::Cross;
    long count = 1;     // the count-th crossing of that edge; 0: the last
    double delay = 0.0; // TD=: crossings before it do not count
};

// .meas[ure] tran|ac|dc name ...: what to measure after each analysis of
// that kind, over which part of its sweep.
struct Measurement {
    enum class Kind {
        FindAt,   // FIND sig AT=x: sig at x
        FindWhen, // FIND sig WHEN event: sig where the event happens
        When,     // WHEN event: where it happens
        TrigTarg, // TRIG event TARG event: from the one to the other
        Max,
        Min,
        Pp, // highest minus lowest
        Avg,
        Rms,
        Integ,   // MAX ... INTEG over FROM= to TO=, the whole sweep by default
        Param,   // PARAM='expr': of the analysis's measurements before it and the deck's parameters
        DerivAt, // DERIV sig AT=x: the slope of sig at x
    };
    std::string name; // as written
    Analysis::Kind analysis = Analysis::Kind::Tran;
    Kind kind = Kind::Max;
    std::vector<MeasureSignal> signals;
    int target = -1;   // the measured signal (FIND, MAX ... INTEG)
    MeasureEvent when; // FIND ... AT / FIND ... WHEN / WHEN / TRIG
    MeasureEvent targ; // TARG
    bool has_from = false, has_to = false;
    double from = 0.0, to = 0.0;
    std::string expression = {};                   // PARAM
    SourceLocation expression_where = {};          // of its first character
    std::map<std::string, double> parameters = {}; // PARAM: the deck's top-level values, by lower-case name
    SourceLocation where;
};

// .ic V(node)=value or .nodeset V(node)=value
struct NodeValue {
    std::string node; // lower-cased
    double value = 0.0;
    SourceLocation where;
};

// A .print par('expression'): a column computed at each point from the
// `inputs` signals, named _s0, _s1, ... in `expression`.
struct ComputedOutput {
    std::string name; // par('...') as written, without blanks: also its place in Netlist::outputs
    std::string expression;
    std::vector<std::string> inputs;          // as the analyses name them
    std::map<std::string, double> parameters; // the deck's, by lower-case name, where the .print is
    SourceLocation where;
};

// A model given by its VHDL-AMS source (.hdl), compiled for the run.
struct HdlSource {
    std::string path; // resolved against the file that names it
    SourceLocation where;
};

struct Netlist {
    std::string title;
    std::string path; // file the netlist was read from; its folder is on the model path
    std::vector<Element> elements;
    std::vector<Analysis> analyses;
    Options options;
    SourceLocation temp_where = {}; // the .temp or .options temp= that set it; line 0: none
    // .print / .save signal names as written, e.g. "V(out)", "N1.through"; empty: all
    std::vector<std::string> outputs;
    std::vector<ComputedOutput> computed_outputs; // the par() among the outputs
    std::vector<NodeValue> initial_conditions;    // .ic
    std::vector<NodeValue> nodesets;              // .nodeset
    std::vector<Measurement> measurements;        // .meas, in the deck's order
    std::vector<HdlSource> hdl_sources;           // .hdl
    // Of the values given to the reader for parameters (a study's steps):
    // those no expression named, and those a subcircuit's default of the
    // same name hides (with the default's name token's place).
    std::vector<std::string> unused_given = {};
    std::vector<std::pair<std::string, SourceLocation>> hidden_given = {};
    // One-line notes for the user about what the deck asked and the host does
    // not honour (a skipped .control block, an option that does not apply),
    // each once, already located; the CLI prints them on stderr.
    std::vector<std::string> notes;
};

} // namespace ams

#endif
