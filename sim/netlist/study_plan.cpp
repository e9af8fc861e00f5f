/*
 * Finds the study's steps, seed and run number from the top-level statements, in two passes. The
 * first evaluates and checks the .step lines and only sets the .options lines aside. The stepped
 * parameters then take their first values, and only after that are the options evaluated, since
 * they may use those parameters.
 */
#include "netlist/study_plan.h"

#include "netlist/command_lines.h"
#include "netlist/netlist_builder.h"
#include "netlist/parameters.h"
#include "netlist/tolerance_functions.h"

namespace ams {

namespace {

// The kind of target counts as well, so stepping a parameter named v1 and a source named v1 is no
// clash.
bool same_target(const StepSweep &a, const StepSweep &b) { return a.target == b.target && same_name(a.name, b.name); }

} // namespace

Expected<StudyPlan> read_study_plan(const PreparedDeck &deck)
{
    // Parameters that draw are evaluated only when a .step or .options
    // value uses them; any draw does then.
    ExpressionEvaluator evaluator;
    RandomDraws draws(1, 1.0);
    define_tolerance_functions(evaluator, draws);
    ParameterScope top(evaluator, nullptr);
    for (const UserFunction &f : deck.shape.top->functions)
        top.define_function(f);
    for (const Assignment &a : deck.shape.top->params)
        top.define(a.name, a.value);

    StudyPlan plan;
    std::vector<const Line *> options;
    double points = 1.0;
    for (const Line *statement : deck.shape.top->statements) {
        const std::string &cmd = (*statement)[0].text;
        if (cmd.empty() || cmd[0] != '.')
            continue;
        if (same_name(cmd, ".options") || same_name(cmd, ".option") || same_name(cmd, ".opt"))
            options.push_back(statement);
        if (!same_name(cmd, ".step"))
            continue;
        // Works on a copy, so the deck's own statement keeps its expressions.
        Line l = *statement;
        if (Status s = top.evaluate_tokens(l); !s)
            return s.error();
        Expected<StepSweep> sweep = read_step_line(l);
        if (!sweep)
            return sweep.error();
        for (const StepSweep &earlier : plan.steps)
            if (same_target(earlier, *sweep))
                return error_at(sweep->where, "stepped twice", sweep->name);
        // The steps nest, so their sizes multiply: 1000, 1000 and 100 values make 1e8 points,
        // which is refused. A double holds the product without integer overflow.
        points *= static_cast<double>(sweep->values.size());
        if (!(points <= kMaxStudyPoints))
            return error_at(l[0], "the .step lines make too many points (at most 10000000)");
        // The index is taken before the push, when the size is still the position this sweep will
        // get.
        if (sweep->target == StepSweep::Target::Parameter && sweep->name == "run")
            plan.run_step = static_cast<int>(plan.steps.size());
        plan.steps.push_back(std::move(*sweep));
    }

    for (const StepSweep &s : plan.steps)
        if (s.target == StepSweep::Target::Parameter)
            top.set(s.name, s.values.front());
    // read_options needs a builder to write to; just the seed is taken from this one and the rest
    // is dropped.
    NetlistBuilder scratch;
    for (const Line *statement : options) {
        Line l = *statement;
        if (Status s = top.evaluate_tokens(l); !s)
            return s.error();
        if (Status s = read_options(l, scratch); !s)
            return s.error();
    }
    plan.seed = scratch.netlist().options.seed;
    // Applies only when run is not stepped. With no run parameter at all, fixed_run keeps its
    // default.
    if (plan.run_step < 0 && top.declares("run")) {
        ExpressionSource run;
        run.text = "run";
        Expected<double> v = top.evaluate(run);
        if (!v)
            return v.error();
        plan.fixed_run = *v;
    }
    return plan;
}

} // namespace ams
