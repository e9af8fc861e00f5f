/*
 * Works out which files each analysis of a run writes and checks that they can be written. Kinds,
 * tags, measured flags and plan entries are matched by index, so they must keep one order.
 * output_plan only builds names; check_outputs then walks the finished plan and returns the first
 * failure.
 */
#include "output/output_plan.h"

#include <map>

#include "output/gnuplot_runner.h"
#include "output/output_paths.h"

namespace ams {

std::vector<Analysis::Kind> analysis_kinds(const std::vector<Analysis> &analyses)
{
    std::vector<Analysis::Kind> kinds;
    for (const Analysis &a : analyses)
        kinds.push_back(a.kind);
    return kinds;
}

std::vector<std::string> analysis_tags(const std::vector<Analysis> &analyses)
{
    return analysis_tags(analysis_kinds(analyses));
}

std::vector<std::string> analysis_tags(const std::vector<Analysis::Kind> &analyses)
{
    std::map<std::string, int> seen;
    std::vector<std::string> tags;
    for (Analysis::Kind k : analyses) {
        const std::string kind = analysis_name(k);
        // Counts per name, so op, tran, tran gives "op", "tran", "tran2".
        const int n = ++seen[kind];
        tags.push_back(n == 1 ? kind : kind + std::to_string(n));
    }
    return tags;
}

std::string path_for_analysis(const std::string &path, const std::string &tag)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Guards against a dot in a directory: in "dir.v1/out" the dot is at 3 and the name starts at
    // 7, so the tag is appended at the end.
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot ("dir/.hidden") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= name_start)
        return path + "." + tag;
    return path.substr(0, dot) + "." + tag + path.substr(dot);
}

OutputPlan output_plan(const std::string &csv_path, const std::string &raw_path, const std::string &plot_path,
                       const std::vector<Analysis::Kind> &analyses, const std::vector<bool> &measured)
{
    const std::vector<std::string> tags = analysis_tags(analyses);
    // Operating points have no plot, so only sweeps share the plot path: with op and tran, out.svg
    // stays untagged while out.csv is split in two.
    size_t sweeps = 0;
    for (Analysis::Kind k : analyses)
        sweeps += k != Analysis::Kind::Op;
    const bool files = !csv_path.empty() || !raw_path.empty() || !plot_path.empty();
    OutputPlan plan(analyses.size());
    for (size_t i = 0; i < analyses.size(); ++i) {
        const bool is_op = analyses[i] == Analysis::Kind::Op;
        // An output shared by several analyses gets each one's tag.
        auto name = [&](const std::string &path, size_t sharing) {
            return path.empty() || sharing <= 1 ? path : path_for_analysis(path, tags[i]);
        };
        plan[i].csv = name(csv_path, analyses.size());
        plan[i].raw = name(raw_path, analyses.size());
        plan[i].plot = is_op ? std::string() : name(plot_path, sweeps);
        plan[i].table = is_op || !files;
        // A missing flag counts as false, as `measured` may be shorter than `analyses`.
        if (!plan[i].csv.empty() && i < measured.size() && measured[i])
            plan[i].meas = path_for_analysis(plan[i].csv, "meas");
    }
    return plan;
}

Status check_outputs(const OutputPlan &plan)
{
    // The plotter is looked for once, after the paths.
    bool plots = false;
    for (const AnalysisOutputs &a : plan) {
        for (const std::string *path : {&a.csv, &a.raw, &a.plot, &a.meas})
            if (!path->empty())
                if (Status s = check_writable(*path); !s)
                    return s;
        plots = plots || !a.plot.empty();
    }
    return plots ? check_plotter() : ok_status();
}

} // namespace ams
