// ams._core: the host library (api/simulation.h) for Python. Hands back
// plain containers and NumPy arrays; the ams package builds its result
// objects and exceptions from them.
#include <dlfcn.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "api/simulation.h"

namespace py = pybind11;

namespace {

// Python is called back at most this often while a run goes on.
constexpr std::chrono::milliseconds kCallbackPeriod{20};

// The host services this module carries must be where a plug-in loaded
// later looks for them: the process's global symbols. Python loads an
// extension with its symbols kept local, so they are made global here.
void export_host_services()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&export_host_services), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

template <class T>
py::array_t<T> column(const std::vector<std::vector<T>> &rows, size_t signal)
{
    py::array_t<T> out(static_cast<py::ssize_t>(rows.size()));
    T *data = out.mutable_data();
    for (size_t p = 0; p < rows.size(); ++p)
        data[p] = rows[p][signal];
    return out;
}

py::array_t<double> array_of(const std::vector<double> &values)
{
    py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

py::dict analysis_dict(const ams::Results &r, const std::vector<ams::MeasureResult> &measurements)
{
    py::dict a;
    a["kind"] = ams::analysis_name(r.analysis);
    a["title"] = r.title;
    a["scale_name"] = r.scale_name;
    a["outer_name"] = r.outer_name;
    a["scale"] = array_of(r.scale);
    a["outer"] = array_of(r.outer);
    py::list signals;
    for (size_t s = 0; s < r.signals.size(); ++s) {
        py::object values = r.is_complex ? py::object(column(r.cplx, s)) : py::object(column(r.real, s));
        signals.append(py::make_tuple(r.signals[s].name, r.signals[s].unit, values));
    }
    a["signals"] = signals;
    a["warnings"] = r.warnings;
    py::list meas;
    for (const ams::MeasureResult &m : measurements)
        meas.append(py::make_tuple(m.name, m.made, m.value, m.details, m.why_not));
    a["measurements"] = meas;
    return a;
}

py::dict point_dict(const ams::PointRecord &p, const ams::StudyPoints &points, bool study)
{
    py::dict d;
    d["index"] = p.index;
    d["values"] = study ? points.values(static_cast<size_t>(p.index)) : std::vector<double>{};
    d["notes"] = p.notes;
    py::list analyses;
    for (size_t i = 0; i < p.analyses.size(); ++i)
        analyses.append(analysis_dict(p.analyses[i], p.measurements[i]));
    d["analyses"] = analyses;
    d["failed"] = p.failed;
    d["error"] = p.error;
    return d;
}

py::object failure_dict(const std::optional<ams::RunFailure> &f)
{
    if (!f)
        return py::none();
    static const char *const kinds[] = {"netlist", "simulation", "stopped"};
    py::dict d;
    d["kind"] = kinds[static_cast<int>(f->kind)];
    d["message"] = f->message;
    d["file"] = f->file;
    d["line"] = f->line;
    d["column"] = f->column;
    d["point"] = f->point;
    return d;
}

// Throttled calls into Python from the run: the progress callback, and the
// check for a signal (Ctrl-C) that Python's handler has noted. The first
// Python error, the KeyboardInterrupt among them, stops the run and is
// raised again when it returns.
class Callbacks {
public:
    explicit Callbacks(py::object progress) : progress_(std::move(progress)) {}
    ~Callbacks()
    {
        py::gil_scoped_acquire gil;
        error_.reset();
    }

    bool stop()
    {
        if (error_)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kCallbackPeriod)
            return false;
        last_ = now;
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0)
            error_.emplace();
        return error_.has_value();
    }

    void progress(double fraction)
    {
        if (progress_.is_none() || error_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (fraction < 1.0 && now - last_progress_ < kCallbackPeriod)
            return;
        last_progress_ = now;
        py::gil_scoped_acquire gil;
        try {
            progress_(fraction);
        } catch (py::error_already_set &e) {
            error_.emplace(std::move(e));
        }
    }

    // With the GIL held.
    void raise_if_failed()
    {
        if (error_) {
            py::error_already_set e = std::move(*error_);
            error_.reset();
            throw e;
        }
    }

private:
    py::object progress_;
    std::optional<py::error_already_set> error_;
    std::chrono::steady_clock::time_point last_{}, last_progress_{};
};

py::tuple run(const std::string &path, const std::string &text, bool from_text,
              const std::vector<std::pair<std::string, double>> &parameters, const std::vector<std::string> &options,
              const std::vector<std::string> &model_dirs, size_t jobs, py::object progress)
{
    ams::RunRequest request;
    request.deck = ams::DeckInput{path, text, from_text};
    request.settings = ams::DeckSettings{parameters, options, model_dirs};
    request.jobs = jobs;
    Callbacks callbacks(std::move(progress));
    request.progress = [&](double f) { callbacks.progress(f); };
    request.stop = [&] { return callbacks.stop(); };
    ams::RunResult result;
    {
        py::gil_scoped_release free;
        result = ams::run(request);
    }
    callbacks.raise_if_failed();
    const ams::StudyPoints points(result.steps);
    py::list steps;
    for (const ams::StepAxis &axis : result.steps)
        steps.append(py::make_tuple(axis.name, array_of(axis.values)));
    py::list point_list;
    for (const ams::PointRecord &p : result.points)
        point_list.append(point_dict(p, points, !result.steps.empty()));
    py::dict out;
    out["steps"] = steps;
    out["points"] = point_list;
    out["notes"] = result.notes;
    return py::make_tuple(out, failure_dict(result.failure));
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    export_host_services();
    m.doc() = "The ams-host simulator in this process (use the ams package)";
    m.def("run", &run, py::arg("path"), py::arg("text"), py::arg("from_text"), py::arg("parameters"),
          py::arg("options"), py::arg("model_dirs"), py::arg("jobs"), py::arg("progress"));
}
