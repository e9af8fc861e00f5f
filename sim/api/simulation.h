// The host as a library: a deck read, built and run in this process, each
// analysis's points kept in memory, or a study's points run on worker
// processes as the command line runs them. The command line and the Python
// module are its users.
//
// Threads: a plug-in keeps module-level state, and the host services act on
// one current instance per process, so two simulations in one process would
// share them. run() therefore holds a process-wide lock from start to end:
// runs asked for from several threads at once are served one after another,
// each as if it were alone. Runs that should go in parallel go into a study,
// whose points run in processes of their own.
#ifndef AMS_SIM_API_SIMULATION_H
#define AMS_SIM_API_SIMULATION_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist_reader.h"
#include "netlist/study_plan.h"
#include "study/point_record.h"
#include "study/point_runner.h"
#include "study/study_points.h"

namespace ams {

// A deck file, or a deck's text (then `path` names it in messages and
// anchors its relative .include and PWL files).
struct DeckInput {
    std::string path;
    std::string text;
    bool from_text = false;
};

// Given values read as lines after the deck's own, so they replace its
// .param values and .options entries (a .step of the same parameter still
// sets it at each point); the deck's line numbers stay as written.
struct DeckSettings {
    std::vector<std::pair<std::string, double>> parameters;
    std::vector<std::string> options;    // "name=value", or a switch "name"
    std::vector<std::string> model_dirs; // searched first, as --models
};

// A deck ready to run: read once, its study plan and points known, the
// netlist at its first readable point checked, its plug-ins' folders found.
struct LoadedDeck {
    PreparedDeckPtr deck;
    StudyPlan plan;
    std::unique_ptr<StudyPoints> points;
    Netlist netlist;
    std::vector<std::string> model_search;

    bool is_study() const { return !plan.steps.empty(); }
    StudySetup setup() const { return StudySetup{*deck, plan, *points, model_search}; }
};

// Any point serves to check the deck, and one that cannot be read leaves
// the others; those `tried_first` accepts (a shard's own) are tried first.
Expected<std::unique_ptr<LoadedDeck>> load_deck(const DeckInput &input, const DeckSettings &settings,
                                                const std::function<bool(size_t)> &tried_first = {});

struct RunRequest {
    DeckInput deck;
    DeckSettings settings;
    size_t jobs = 0; // a study's worker processes; 0: one per core this process may use
    // The fraction of the run done, now and then: of the analyses of a
    // single run, of the points of a study.
    std::function<void(double fraction)> progress;
    // A single run polls it at every point it computes; true stops it. A
    // study stops on SIGINT, SIGTERM and SIGHUP, as the command line does.
    std::function<bool()> stop;
};

struct RunFailure {
    enum class Kind { Netlist, Simulation, Stopped };
    Kind kind = Kind::Simulation;
    std::string message; // one line, its place leading where it has one
    std::string file;    // that place, empty and 0 without one
    long line = 0, column = 0;
    long point = -1; // the study point (from 0) that failed
};

struct RunResult {
    std::vector<StepAxis> steps;     // empty for a deck without .step
    std::vector<PointRecord> points; // one per study point, one for a single run
    std::vector<std::string> notes;  // about the deck, located
    std::optional<RunFailure> failure;
};

RunResult run(const RunRequest &request);

// "deck.cir:3:7: message" taken apart; no place: the message alone.
RunFailure failure_from(RunFailure::Kind kind, const std::string &message);

} // namespace ams

#endif
