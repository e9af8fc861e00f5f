/*
 * Joins the part files of a sharded study into the study's outputs. The parts are opened and
 * matched against each other first; then the points are walked in the study's order, each taken
 * from the shard that holds it and passed through a PointReporter to StudyOutputs. A point that
 * its part lacks is marked missing and the walk goes on, so the outputs still get the points that
 * are there. A damaged part or a failing output ends the merge.
 */
#include "cli/merge_command.h"

#include <iostream>
#include <map>
#include <memory>

#include "cli/cli_options.h"
#include "cli/messages.h"
#include "cli/point_reporter.h"
#include "cli/study_command.h"
#include "study/part_file.h"
#include "study/study_outputs.h"

namespace ams {

namespace {

struct Shards {
    std::vector<std::unique_ptr<PartReader>> parts; // by shard, k - 1; null where none was given
    PartHeader header;                              // the first part's
};

// Every part of one study, at most one per shard.
Expected<Shards> open_parts(const std::vector<std::string> &paths)
{
    Shards out;
    for (const std::string &path : paths) {
        Expected<std::unique_ptr<PartReader>> part = PartReader::open(path);
        if (!part)
            return part.error();
        const PartHeader &h = (*part)->header();
        // The first part sets the header and the number of slots; each later part must match its
        // fingerprint and shard count before it gets a slot.
        if (out.parts.empty()) {
            out.header = h;
            out.parts.resize(h.shard.n);
        } else if (h.fingerprint != out.header.fingerprint || h.shard.n != out.header.shard.n) {
            return Error{"'" + path + "' is a part of another study than '" + paths.front() +
                         "' (another deck, other steps, or another number of shards)"};
        }
        std::unique_ptr<PartReader> &slot = out.parts[h.shard.k - 1];
        if (slot)
            return Error{"'" + path + "' and '" + slot->path() + "' are both shard " + std::to_string(h.shard.k) +
                         " of " + std::to_string(h.shard.n)};
        slot = std::move(*part);
    }
    return out;
}

} // namespace

int run_merge(const std::vector<std::string> &args)
{
    Expected<MergeOptions> parsed = parse_merge_cli(args);
    if (!parsed) {
        report_error(parsed.error().message);
        return kUsage;
    }
    const MergeOptions &cli = *parsed;
    if (cli.help) {
        std::cout << merge_help_text();
        return kOk;
    }
    Expected<Shards> shards = open_parts(cli.parts);
    if (!shards) {
        report_error(shards.error().message);
        return kFailed;
    }
    const PartHeader &header = shards->header;
    // The header carries the steps, the analyses and which of them are measured, so the merge
    // reads neither the deck nor its plug-ins.
    const StudyPoints points(header.steps);
    const OutputPlan plan = output_plan(cli.csv_path, cli.raw_path, cli.plot_path, header.analyses, header.measured);
    if (Status s = check_outputs(plan); !s) {
        report_error(s.error().message);
        return kFailed;
    }
    Notes notes(cli.quiet);
    const size_t n = header.shard.n;
    StudyOutputs outputs(points, plan, std::cout, [&](const std::string &p) { notes.say("wrote " + p); });
    // There is no progress bar to clear here, so the hook is left empty; the reporter tests it
    // before each call.
    PointReporter reporter(points, notes, outputs, {});
    // Shard k holds the points k-1, k-1+n, ...: each part is read in step.
    std::vector<PointRecord> ahead(n);
    // have[k] marks a record read from a part but not yet handed on, ended[k] a part with no more
    // records. holds[k] counts the points due from the shard, lacking[k] those it did not supply.
    std::vector<bool> have(n, false), ended(n, false);
    std::vector<size_t> lacking(n, 0), holds(n, 0);
    for (size_t point = 0; point < points.count(); ++point) {
        const size_t k = point % n;
        ++holds[k];
        PartReader *part = shards->parts[k].get();
        // Reads one record ahead, and only once the last one is used up. With n = 3, if the first
        // shard's part goes from point 0 to point 6, record 6 is read at point 3, waits while 3 is
        // counted as missing, and is taken at point 6.
        if (part && !have[k] && !ended[k]) {
            Expected<bool> got = part->next(ahead[k]);
            if (!got) {
                report_error(got.error().message);
                return kFailed;
            }
            have[k] = *got;
            ended[k] = !*got;
        }
        // The walk never goes back, so a record behind it has no place left. A point of another
        // shard ends here too: with n = 3, record 4 in the first shard's part waits at point 3 and
        // is refused at point 6.
        if (have[k] && ahead[k].index < point) {
            report_error("'" + part->path() + "' is damaged: its points are out of order");
            return kFailed;
        }
        if (have[k] && ahead[k].index == point) {
            if (Status s = reporter.take(ahead[k]); !s) {
                report_error(s.error().message);
                return kFailed;
            }
            have[k] = false;
        } else {
            reporter.missing(point);
            ++lacking[k];
        }
    }
    // The reporter only lists the missing points; the reason is told here, once per shard, and
    // does not end the merge.
    for (size_t k = 0; k < n; ++k) {
        const std::string shard = "shard " + std::to_string(k + 1) + " of " + std::to_string(n);
        const PartReader *part = shards->parts[k].get();
        if (!part)
            report_error(shard + " of '" + header.netlist + "' is not among the parts");
        else if (lacking[k])
            report_error("'" + part->path() + "' (" + shard + ") lacks " + std::to_string(lacking[k]) + " of its " +
                         std::to_string(holds[k]) + " points" +
                         (part->truncated() ? ", and its last record is cut short" : "") +
                         ": was the shard stopped before it finished?");
    }
    if (Status s = outputs.finish(); !s) {
        report_error(s.error().message);
        return kFailed;
    }
    return reporter.summary(StudyRun{}, points.count());
}

} // namespace ams
