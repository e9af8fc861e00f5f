#include "cli/study_command.h"

#include <iostream>
#include <memory>

#include "api/simulation.h"
#include "cli/messages.h"
#include "common/cores.h"
#include "cli/point_reporter.h"
#include "netlist/study_plan.h"
#include "output/progress_bar.h"
#include "output/sinks.h"
#include "study/part_file.h"
#include "study/plain_output.h"
#include "study/point_runner.h"
#include "study/study_outputs.h"
#include "study/study_runner.h"

namespace ams {

namespace {

// The measurements each analysis has, one flag per analysis.
std::vector<bool> measured(const Netlist &netlist)
{
    std::vector<bool> flags;
    for (const Analysis &a : netlist.analyses)
        flags.push_back(!MeasurementSink(netlist.measurements, a.kind).empty());
    return flags;
}

// A deck without steps: each analysis streams its points to its outputs as
// they are computed.
int run_single(const CliOptions &cli, const std::vector<std::string> &model_search, Netlist &netlist, Notes &notes)
{
    const OutputPlan plan = output_plan(cli.csv_path, cli.raw_path, cli.plot_path, analysis_kinds(netlist.analyses),
                                        measured(netlist));
    if (Status s = check_outputs(plan); !s) {
        report_error(s.error().message);
        return kFailed;
    }
    Expected<CircuitPtr> circuit = build_circuit(netlist, model_search);
    if (!circuit) {
        report_error(circuit.error().message);
        return kFailed;
    }
    notes.located(build_notes(**circuit));
    // The circuit holds all it needs of the elements: their memory goes back
    // before the analyses take theirs.
    std::vector<Element>().swap(netlist.elements);
    bool any_sweep = false;
    for (const Analysis &a : netlist.analyses)
        any_sweep = any_sweep || a.kind != Analysis::Kind::Op;
    if (!cli.plot_path.empty() && !any_sweep)
        std::cerr << "ams-host: warning: --plot: no .dc, .ac or .tran analysis to draw\n";
    const bool show_progress = !cli.quiet && stderr_is_terminal();
    const std::vector<std::string> tags = analysis_tags(netlist.analyses);
    bool printed = false;
    for (size_t i = 0; i < netlist.analyses.size(); ++i) {
        const Analysis &a = netlist.analyses[i];
        Expected<std::unique_ptr<PlainOutput>> out = PlainOutput::open(plan[i], std::cout, plan[i].table && printed);
        if (!out) {
            report_error(out.error().message);
            return kFailed;
        }
        printed = printed || plan[i].table;
        // The outputs take the deck's signals; the measurements see every
        // signal they need.
        ReportedOnly reported((*out)->points());
        MeasurementSink measurements(netlist.measurements, a.kind);
        SinkFanout all;
        all.attach(reported);
        if (!measurements.empty())
            all.attach(measurements);
        Expected<RunReport> run = [&] {
            ProgressBar bar(tags[i], show_progress && a.kind != Analysis::Kind::Op);
            return run_analysis(**circuit, a, netlist.options, netlist.outputs, measurements.watched(), all,
                                [&bar](double fraction) { bar.update(fraction); });
        }();
        std::cout.flush();
        if (!run) {
            report_error(run.error().message);
            return kFailed;
        }
        for (const std::string &w : run->warnings)
            report_warning(w);
        std::vector<std::string> not_made;
        if (Status s = (*out)->finish(measurements.results(), not_made); !s) {
            report_error(s.error().message);
            return kFailed;
        }
        notes.located(not_made);
        for (const std::string &path : (*out)->written())
            notes.say("wrote " + path);
    }
    return kOk;
}

int run_study(const CliOptions &cli, const StudySetup &setup, const std::vector<size_t> &indices,
              const Netlist &netlist, Notes &notes)
{
    const std::vector<Analysis::Kind> kinds = analysis_kinds(netlist.analyses);
    std::unique_ptr<PartWriter> part;
    std::unique_ptr<StudyOutputs> outputs;
    const std::string part_path =
        cli.part_path.empty() ? default_part_path(cli.netlist, cli.shard_k, cli.shard_n) : cli.part_path;
    if (cli.sharded) {
        PartHeader header{study_fingerprint(setup.deck, setup.plan), Shard{cli.shard_k, cli.shard_n}, cli.netlist,
                          setup.points.axes(), kinds, measured(netlist)};
        Expected<std::unique_ptr<PartWriter>> created = PartWriter::create(part_path, header);
        if (!created) {
            report_error(created.error().message);
            return kFailed;
        }
        part = std::move(*created);
    } else {
        const OutputPlan plan = output_plan(cli.csv_path, cli.raw_path, cli.plot_path, kinds, measured(netlist));
        if (Status s = check_outputs(plan); !s) {
            report_error(s.error().message);
            return kFailed;
        }
        outputs = std::make_unique<StudyOutputs>(setup.points, plan, std::cout,
                                                 [&](const std::string &p) { notes.say("wrote " + p); });
    }
    StudySink &destination = part ? static_cast<StudySink &>(*part) : *outputs;

    ProgressBar bar("study", !cli.quiet && stderr_is_terminal());
    PointReporter reporter(setup.points, notes, destination, [&bar] { bar.finish(); });
    const size_t jobs = cli.jobs ? cli.jobs : available_cores();
    Expected<StudyRun> run = run_study(setup, indices, jobs, reporter,
                                       [&bar](size_t done, size_t total) { bar.update_count(done, total); });
    bar.finish();
    if (!run) {
        report_error(run.error().message);
        return kFailed;
    }
    Status closed = part ? part->close() : outputs->finish();
    if (!closed) {
        report_error(closed.error().message);
        return kFailed;
    }
    if (part)
        notes.say("wrote " + part_path);
    return reporter.summary(*run, indices.size());
}

} // namespace

int run_deck(const CliOptions &cli)
{
    const Shard shard{cli.shard_k, cli.shard_n};
    auto own = [&](size_t i) { return !cli.sharded || shard.holds(i); };
    Expected<std::unique_ptr<LoadedDeck>> loaded =
        load_deck(DeckInput{cli.netlist, {}, false}, DeckSettings{{}, {}, cli.model_dirs}, own);
    if (!loaded) {
        report_error(loaded.error().message);
        return kFailed;
    }
    LoadedDeck &deck = **loaded;
    Notes notes(cli.quiet);
    notes.located(deck.netlist.notes);
    if (!deck.is_study() && !cli.sharded) {
        // One run reads the deck once: its lines go back before the circuit
        // takes its memory.
        deck.deck.reset();
        return run_single(cli, deck.model_search, deck.netlist, notes);
    }
    std::vector<size_t> indices;
    for (size_t i = 0; i < deck.points->count(); ++i)
        if (own(i))
            indices.push_back(i);
    return run_study(cli, deck.setup(), indices, deck.netlist, notes);
}

} // namespace ams
