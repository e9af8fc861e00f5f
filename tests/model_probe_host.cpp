/*
 * Plays the simulator's part for one compiled model, so that tests can evaluate it alone and see
 * what it reports. Host::load() opens the shared library, builds the instance from the JSON file
 * beside it and runs the model's set-up. Callers then fill the pin and input values, and real() or
 * ac() runs one evaluation and returns a report. The C functions at the end are the services the
 * model calls back during this; those that carry values reach the same Host through Host::get().
 */
#include "model_probe_host.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ams_host_services.h"

namespace probe {

// A single instance, because the C services receive no pointer to a host.
Host &Host::get()
{
    static Host h;
    return h;
}

// Returns an empty string on success, otherwise the reason. The pin and input values are reset, so
// callers set them afterwards.
std::string Host::load(const std::string &so_path, const std::map<std::string, double> &generics)
{
    unload();
    // Cuts the three characters of ".so": "dir/x.so" becomes "dir/x.json".
    std::ifstream in(so_path.substr(0, so_path.size() - 3) + ".json");
    // With exceptions off, a missing or malformed file gives a discarded value, tested next.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded())
        return "cannot read the interface file of " + so_path;
    // RTLD_NOW resolves the model's functions here, so a service it lacks shows up as a dlerror()
    // text instead of stopping a later call.
    handle_ = dlopen(so_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return dlerror();
    desc_ = static_cast<const ams_descriptor *>(dlsym(handle_, "elab_funcs"));
    if (!desc_)
        return "no elab_funcs";

    std::map<std::string, int> pin_index;
    const size_t npins = j["pins"].size();
    // The vectors get their full size before addresses into them are taken; growing one later
    // would leave the pointers in nodes, terminals and quantities dangling.
    terms_.assign(npins, ams_terminal{});
    nodes_.assign(npins, ams_node{});
    node_value_.assign(npins, 0.0);
    node_ac_.assign(npins, ac_complex{0.0, 0.0});
    term_ptrs_.clear();
    for (size_t p = 0; p < npins; ++p) {
        pin_index[j["pins"][p]["name"].get<std::string>()] = static_cast<int>(p);
        nodes_[p].value = &node_value_[p];
        nodes_[p].ac_value = &node_ac_[p];
        terms_[p].node = &nodes_[p];
        term_ptrs_.push_back(&terms_[p]);
    }
    generics_.assign(j["generics"].size(), ams_generic{});
    generic_ptrs_.clear();
    for (size_t g = 0; g < generics_.size(); ++g) {
        const nlohmann::json &item = j["generics"][g];
        // The caller's value wins over the file's default; with neither, loading stops.
        const std::string name = item["name"].get<std::string>();
        if (auto it = generics.find(name); it != generics.end())
            generics_[g].value = it->second;
        else if (item.contains("default"))
            generics_[g].value = item["default"].get<double>();
        else
            return "generic " + name + " needs a value";
        generic_ptrs_.push_back(&generics_[g]);
    }
    const size_t nq = j["quantities"].size();
    qtys_.assign(nq, ams_quantity{});
    q_value_.assign(nq, 0.0);
    q_ac_.assign(nq, ac_complex{0.0, 0.0});
    qty_ptrs_.clear();
    input_qty_.clear();
    for (size_t q = 0; q < nq; ++q) {
        const nlohmann::json &item = j["quantities"][q];
        qtys_[q].value = &q_value_[q];
        qtys_[q].ac_value = &q_ac_[q];
        if (item.contains("plus"))
            qtys_[q].plus = &terms_[static_cast<size_t>(pin_index.at(item["plus"].get<std::string>()))];
        if (item.contains("minus"))
            qtys_[q].minus = &terms_[static_cast<size_t>(pin_index.at(item["minus"].get<std::string>()))];
        // Keeps the quantity numbers of the inputs in file order, so entry k of `input_values` and
        // `input_ac` belongs to the k-th input.
        if (item["role"] == "input")
            input_qty_.push_back(static_cast<int>(q));
        qty_ptrs_.push_back(&qtys_[q]);
    }
    inst_ = ams_instance{};
    inst_.generics = generic_ptrs_.data();
    inst_.pins = term_ptrs_.data();
    inst_.quantities = qty_ptrs_.data();
    pin_values.assign(npins, 0.0);
    pin_ac.assign(npins, ac_complex{0.0, 0.0});
    input_values.assign(input_qty_.size(), 0.0);
    input_ac.assign(input_qty_.size(), ac_complex{0.0, 0.0});

    // Emptied before the set-up calls, since the model's matrix reservations come back through
    // reserve().
    locations_.clear();
    slots_.clear();
    desc_->elab_desent(&inst_, -1);
    desc_->elab_desent(&inst_, 0);
    for (int k = 0; k < 3; ++k)
        desc_->elab_orvo->fn[k](&inst_);
    return "";
}

void Host::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    // The descriptor lives inside the library, so it must not outlast the handle.
    desc_ = nullptr;
}

void Host::reserve(int location, int row, int col_letter, int col)
{
    // The slot is the list's size before the push, so this line has to come first. Rows and
    // columns arrive counted from 1 and are stored from 0: row 2, column 3 becomes 1 and 2.
    slots_[location] = static_cast<int>(locations_.size());
    locations_.push_back({row - 1, col_letter == AMS_COL_PIN, col - 1});
}

int Host::slot(int location) const
{
    auto it = slots_.find(location);
    return it == slots_.end() ? -1 : it->second;
}

// The report is sized and zeroed before the model runs, because the services index straight into
// it and add matrix terms to what is there.
Report Host::real(bool jacobian)
{
    ac_mode = false;
    report_ = Report{};
    report_.flow.assign(pins(), 0.0);
    report_.charge.assign(pins(), 0.0);
    report_.term.assign(locations_.size(), 0.0);
    report_.charge_term.assign(locations_.size(), 0.0);
    for (size_t k = 0; k < input_qty_.size(); ++k)
        q_value_[static_cast<size_t>(input_qty_[k])] = input_values[k];
    desc_->each_iter->fn[AMS_ITER_REAL](&inst_, jacobian ? 1 : 0);
    return report_;
}

Report Host::ac(bool jacobian)
{
    // Set before the call, as the model asks for it through IS_AC_MODE(). The real pin and input
    // values stay as they were, so the operating point is the one set earlier.
    ac_mode = true;
    report_ = Report{};
    report_.ac_flow.assign(pins(), ac_complex{0.0, 0.0});
    report_.ac_term.assign(locations_.size(), ac_complex{0.0, 0.0});
    for (size_t k = 0; k < input_qty_.size(); ++k)
        q_ac_[static_cast<size_t>(input_qty_[k])] = input_ac[k];
    desc_->each_iter->fn[AMS_ITER_AC](&inst_, jacobian ? 1 : 0);
    ac_mode = false;
    return report_;
}

} // namespace probe

using probe::Host;

extern "C" {

int32_t index_objet_courant(void) { return 0; }
void vhdl_update_fas_envir(int32_t) {}
int32_t IS_AC_MODE(void) { return Host::get().ac_mode ? 1 : 0; }
void Set_Deriv(int32_t) {}
void fdr_reserve_mat_loc(int32_t location, int32_t, int32_t row, int32_t col_letter, int32_t col)
{
    Host::get().reserve(location, row, col_letter, col);
}
void sim_update_qexplt(struct ams_quantity *) {}
void *vams_calloc(int32_t count, int32_t size)
{
    // The blocks live until the program ends, so the model's pointers stay valid; growing the
    // outer vector moves the blocks' owners, not their bytes. The extra byte gives a request of
    // size zero an address too.
    static std::vector<std::vector<unsigned char>> blocks;
    blocks.emplace_back(static_cast<size_t>(count) * static_cast<size_t>(size) + 1, 0);
    return blocks.back().data();
}
void add_endComputed(struct ams_instance *, ams_end_computed_fn, int32_t) {}
// Pins are numbered from 1 on the model's side.
double VPin(int32_t pin) { return Host::get().pin_values[static_cast<size_t>(pin - 1)]; }
void VPin_Complex(ac_complex *value, int32_t pin) { *value = Host::get().pin_ac[static_cast<size_t>(pin - 1)]; }
void Set_Ipin_Real(int32_t pin, double flow) { Host::get().report().flow[static_cast<size_t>(pin - 1)] = flow; }
void Set_Ipin_Complex(int32_t pin, ac_complex flow)
{
    Host::get().report().ac_flow[static_cast<size_t>(pin - 1)] = flow;
}
void fas_add_mat_term_index(int32_t location, double term)
{
    // Terms for one location add up, whereas a pin's flow is overwritten by each call.
    Host::get().report().term[static_cast<size_t>(Host::get().slot(location))] += term;
}
void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term)
{
    ac_complex &t = Host::get().report().ac_term[static_cast<size_t>(Host::get().slot(location))];
    t.re += term.re;
    t.im += term.im;
}
void Set_Qpin_Real(int32_t pin, double charge) { Host::get().report().charge[static_cast<size_t>(pin - 1)] = charge; }
void fas_add_charge_term_index(int32_t location, double term)
{
    Host::get().report().charge_term[static_cast<size_t>(Host::get().slot(location))] += term;
}
void ac_gcc_error_message(int32_t, const char *) {}
// No model probed here takes a cube root; the runtime only needs the symbol.
double cbrt(double x) noexcept { return x < 0.0 ? -std::pow(-x, 1.0 / 3.0) : std::pow(x, 1.0 / 3.0); }
int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im)
{
    // Only the j*omega factor is known: with omega = 1000 it gives 0 + 1000j and returns 1. For
    // other terms the outputs are left untouched and 0 is returned.
    if (term != AMS_AC_TERM_J_OMEGA)
        return 0;
    *re = 0.0;
    *im = Host::get().omega;
    return 1;
}

} // extern "C"
