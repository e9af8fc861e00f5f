#include "check/model_check.h"

#include "check/consistency_check.h"
#include "check/findings.h"
#include "check/jacobian_check.h"
#include "check/model_probe.h"

namespace ams {

namespace {

std::string counted(size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Every check at one point, in the order a host meets them: the real
// evaluation, its Jacobian, the end of that computation, then AC. False
// when an evaluation failed: the host's error is the finding, and the
// other points would only repeat it.
bool check_point(CheckBench &bench, ModelProbe &probe, JacobianCheck &jacobian, size_t k, Findings &findings)
{
    const std::vector<double> &x = bench.points[k];
    const std::string &where = bench.point_names[k];
    auto failed = [&](const Error &e) {
        findings.add(e.message, e.message);
        return false;
    };
    Expected<RealSample> first = probe.real(x, where);
    if (!first)
        return failed(first.error());
    if (Status s = jacobian.at_point(k, *first); !s)
        return failed(s.error());
    // Once more at the point itself: the differences left the model at
    // their last step, and an AC evaluation takes its bias from the last
    // real one.
    Expected<RealSample> real = probe.real(x, where);
    if (!real)
        return failed(real.error());
    check_quantities(bench, x, *real, where, findings);
    const bool callback = has_end_computed(bench);
    if (callback) {
        Expected<Recomputed<double>> again = probe.end_computed(x);
        if (!again)
            return failed(again.error());
        check_recomputed(bench, *real, *again, where, findings);
    }
    const std::vector<std::complex<double>> xc = ac_values(bench);
    Expected<AcSample> ac = probe.ac(xc, where + " in AC");
    if (!ac)
        return failed(ac.error());
    check_ac_against_real(bench, xc, *real, *ac, where, findings);
    check_quantities(bench, xc, *ac, where, findings);
    if (callback) {
        Expected<Recomputed<std::complex<double>>> again = probe.end_computed_ac(xc);
        if (!again)
            return failed(again.error());
        check_recomputed(bench, *ac, *again, where, findings);
    }
    return true;
}

} // namespace

std::string CheckReport::summary() const
{
    const std::string checked = " (" + counted(points, "point", "points") + ", " +
                                counted(locations, "Jacobian location", "Jacobian locations") + ")";
    if (findings.empty())
        return "check-model " + model + ": no findings" + checked;
    return "check-model " + model + ": " + counted(findings.size(), "finding", "findings") + checked;
}

Expected<CheckReport> check_model(const CheckRequest &request)
{
    CheckReport report;
    report.model = request.model;
    std::string so_path;
    Expected<ModelInterface> mi = check_interface(request, so_path);
    if (!mi && so_path.empty())
        return mi.error();
    if (!mi) {
        report.findings.push_back(mi.error().message);
        return report;
    }
    Expected<CheckBench> bench = make_check_bench(request, *mi);
    if (!bench) {
        report.findings.push_back(bench.error().message);
        return report;
    }
    report.notes = bench->notes;
    report.locations = bench->instance->locations.size();
    report.points = bench->points.size();

    Findings findings;
    if (!has_end_computed(*bench))
        findings.add("no callback", "no end-of-computation callback: the model never calls add_endComputed, so its "
                                    "quantities are not recomputed from the solution when a computation ends");
    ModelProbe probe(*bench);
    JacobianCheck jacobian(*bench, probe, findings);
    bool evaluated = true;
    for (size_t k = 0; k < bench->points.size() && evaluated; ++k)
        evaluated = check_point(*bench, probe, jacobian, k, findings);
    if (evaluated)
        jacobian.unfilled_locations();
    report.findings = findings.list();
    return report;
}

} // namespace ams
