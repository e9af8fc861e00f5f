/*
 * Runs a deck from loading to exit status. run_deck() loads it and chooses the way: without steps
 * or a shard, run_single() streams each analysis through PlainDestination to its files and the
 * terminal; otherwise run_study() sends finished points through a PointReporter to a part file or
 * to the study's outputs. Errors in setting up, running or closing are printed and give kFailed,
 * while failed points of a study only show in the status that summary() returns.
 */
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
#include "plugins/host_context.h"
#include "study/part_file.h"
#include "output/plain_output.h"
#include "run/deck_run.h"
#include "study/point_runner.h"
#include "study/study_outputs.h"
#include "study/study_runner.h"

namespace ams {

namespace {

// Each analysis of a single run to its files and the terminal as its points
// come, with a progress bar on a terminal; its warnings, notes and
// measurements told once it has run.
class PlainDestination : public DeckDestination {
public:
    // plan and tags are kept by reference and indexed by the analysis's number, so both need an
    // entry for each analysis and must outlive this object.
    PlainDestination(const OutputPlan &plan, const std::vector<std::string> &tags, bool show_progress, Notes &notes)
        : plan_(plan), tags_(tags), show_progress_(show_progress), notes_(notes)
    {
    }

    // Points flow from the analysis into reported_ and on into out_. The sink and the progress
    // function handed out here point into members that end_analysis() resets, so neither may be
    // used after that.
    Status begin_analysis(size_t i, const Analysis &a, ResultSink *&points, Progress &progress) override
    {
        Expected<std::unique_ptr<PlainOutput>> out = PlainOutput::open(plan_[i], std::cout, plan_[i].table && printed_);
        if (!out)
            return out.error();
        out_ = std::move(*out);
        // Updated only after the open, which thus learns whether an earlier analysis had a table:
        // with tables for the first and third of three analyses, it is told false, false, true.
        printed_ = printed_ || plan_[i].table;
        // The outputs take the deck's signals; the measurements see every
        // signal they need.
        reported_ = std::make_unique<ReportedOnly>(out_->points());
        points = reported_.get();
        bar_ = std::make_unique<ProgressBar>(tags_[i], show_progress_ && a.kind != Analysis::Kind::Op);
        progress = [bar = bar_.get()](double fraction) { bar->update(fraction); };
        return ok_status();
    }

    Status end_analysis(size_t, const Expected<RunReport> &run, const std::vector<MeasureResult> &measurements) override
    {
        // This analysis's files close as it is done with, as the bar goes.
        const std::unique_ptr<PlainOutput> out = std::move(out_);
        // reported_ wraps the output's points, so it goes first; the output itself lives in the
        // local until this method returns.
        reported_.reset();
        bar_.reset();
        // What was printed to stdout goes out before the warnings and notes that follow on stderr.
        std::cout.flush();
        // A failed analysis leaves without finish(), so no "wrote" line names its files; its error
        // is not told here.
        if (!run)
            return ok_status();
        for (const std::string &w : run->warnings)
            report_warning(w);
        std::vector<std::string> not_made;
        // finish() also fills not_made with the notes on measurements that could not be made,
        // which is why they are told only after it.
        if (Status s = out->finish(measurements, not_made); !s)
            return s;
        notes_.located(not_made);
        for (const std::string &path : out->written())
            notes_.say("wrote " + path);
        return ok_status();
    }

private:
    const OutputPlan &plan_;
    const std::vector<std::string> &tags_;
    bool show_progress_;
    Notes &notes_;
    bool printed_ = false;
    // Set from begin_analysis() to end_analysis(). reported_ refers to out_ and is declared after
    // it, so it is also destroyed before it if an analysis never reaches its end.
    std::unique_ptr<PlainOutput> out_;
    std::unique_ptr<ReportedOnly> reported_;
    std::unique_ptr<ProgressBar> bar_;
};

// A deck without steps: each analysis streams its points to its outputs as
// they are computed.
int run_single(const CliOptions &cli, const std::vector<std::string> &model_search, Netlist &netlist, Notes &notes)
{
    const OutputPlan plan = output_plan(cli.csv_path, cli.raw_path, cli.plot_path, analysis_kinds(netlist.analyses),
                                        measured_analyses(netlist));
    // Checked before the circuit is built, so that a refused plan costs no computing.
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
    const std::vector<std::string> tags = analysis_tags(netlist.analyses);
    PlainDestination destination(plan, tags, !cli.quiet && stderr_is_terminal(), notes);
    // The netlist passed here has no elements left, only the rest of the deck, such as its
    // analyses; whatever needs the elements must come before the swap above.
    if (Status s = run_deck_analyses(**circuit, netlist, destination); !s) {
        report_error(s.error().message);
        return kFailed;
    }
    return kOk;
}

int run_study(const CliOptions &cli, const StudySetup &setup, const std::vector<size_t> &indices,
              const Netlist &netlist, Notes &notes)
{
    const std::vector<Analysis::Kind> kinds = analysis_kinds(netlist.analyses);
    // Exactly one of the two gets set: the part file for a shard, the final outputs otherwise.
    std::unique_ptr<PartWriter> part;
    std::unique_ptr<StudyOutputs> outputs;
    const std::string part_path =
        cli.part_path.empty() ? default_part_path(cli.netlist, cli.shard_k, cli.shard_n) : cli.part_path;
    if (cli.sharded) {
        // Holds what run_merge() needs to do without the deck: the fingerprint tells parts of
        // another study apart, and the axes, kinds and measured analyses lay out the outputs.
        PartHeader header{study_fingerprint(setup.deck, setup.plan),
                          Shard{cli.shard_k, cli.shard_n},
                          cli.netlist,
                          setup.points.axes(),
                          kinds,
                          measured_analyses(netlist)};
        Expected<std::unique_ptr<PartWriter>> created = PartWriter::create(part_path, header);
        if (!created) {
            report_error(created.error().message);
            return kFailed;
        }
        part = std::move(*created);
    } else {
        const OutputPlan plan =
            output_plan(cli.csv_path, cli.raw_path, cli.plot_path, kinds, measured_analyses(netlist));
        if (Status s = check_outputs(plan); !s) {
            report_error(s.error().message);
            return kFailed;
        }
        outputs = std::make_unique<StudyOutputs>(setup.points, plan, std::cout,
                                                 [&](const std::string &p) { notes.say("wrote " + p); });
    }
    StudySink &destination = part ? static_cast<StudySink &>(*part) : *outputs;

    ProgressBar bar("study", !cli.quiet && stderr_is_terminal());
    // The hook ends the bar before each message. finish() is called again after the run and by
    // summary(), so it has to bear repeated calls.
    PointReporter reporter(setup.points, notes, destination, [&bar] { bar.finish(); });
    const size_t jobs = cli.jobs ? cli.jobs : available_cores();
    // Not a recursion: these arguments select the overload that runs the points, not this
    // function.
    Expected<StudyRun> run = run_study(
        setup, indices, jobs, reporter, [&bar](size_t done, size_t total) { bar.update_count(done, total); },
        cli.point_timeout);
    bar.finish();
    if (!run) {
        report_error(run.error().message);
        return kFailed;
    }
    // Reached after a stop by signal too, since that comes back within the run and not as an
    // error. The files are closed with the points that finished, and summary() reports the signal.
    Status closed = part ? part->close() : outputs->finish();
    if (!closed) {
        report_error(closed.error().message);
        return kFailed;
    }
    if (part)
        notes.say("wrote " + part_path);
    // Counts are out of the points asked of this process, so a shard reports failures out of its
    // own share, though each point keeps its number in the whole study.
    return reporter.summary(*run, indices.size());
}

} // namespace

int run_deck(const CliOptions &cli)
{
    // Set before load_deck(), so that it holds for the loading as well as the run.
    host_settings().model_errors_fatal = cli.fatal_model_errors;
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
    // A shard goes the study's way even if the deck has no steps, because only run_study() writes
    // a part file.
    if (!deck.is_study() && !cli.sharded) {
        // One run reads the deck once: its lines go back before the circuit
        // takes its memory.
        deck.deck.reset();
        return run_single(cli, deck.model_search, deck.netlist, notes);
    }
    // The indices keep the numbering of the whole study, which is how the merge finds their
    // places: of 8 points, shard 2 of 3 gets 1, 4 and 7. A shard beyond the number of points gets
    // an empty list.
    std::vector<size_t> indices;
    for (size_t i = 0; i < deck.points->count(); ++i)
        if (own(i))
            indices.push_back(i);
    return run_study(cli, deck.setup(), indices, deck.netlist, notes);
}

} // namespace ams
