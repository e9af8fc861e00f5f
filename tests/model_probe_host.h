// A host for probing any one compiled model: it loads NAME.so with its
// interface file NAME.json, builds the records of one instance, serves the
// host services from values the test sets, and collects what the model
// reports (flows, charges, Jacobian and charge terms by location, AC values).
#ifndef AMS_TESTS_MODEL_PROBE_HOST_H
#define AMS_TESTS_MODEL_PROBE_HOST_H

#include <map>
#include <string>
#include <vector>

#include "ams_records.h"

namespace probe {

// A reserved location: d(row pin)/d(column), column a pin ('P') or an input ('C').
struct Location {
    int row;         // 0-based pin
    bool column_pin; // else an input
    int column;      // 0-based pin or input
};

struct Report {
    std::vector<double> flow, charge;         // per pin
    std::vector<double> term, charge_term;    // per location
    std::vector<ac_complex> ac_flow, ac_term; // AC mode
};

class Host {
public:
    static Host &get();

    // Loads the plug-in and builds one instance with these generics (the
    // interface file's defaults for the rest); "" when all went well.
    std::string load(const std::string &so_path, const std::map<std::string, double> &generics);
    void unload();

    size_t pins() const { return pin_values.size(); }
    size_t inputs() const { return input_values.size(); }
    const std::vector<Location> &locations() const { return locations_; }

    std::vector<double> pin_values, input_values;
    std::vector<ac_complex> pin_ac, input_ac;
    double omega = 0.0;

    Report real(bool jacobian);
    Report ac(bool jacobian); // after real(), at its point

    // Called by the services.
    Report &report() { return report_; }
    void reserve(int location, int row, int col_letter, int col);
    int slot(int location) const;
    bool ac_mode = false;

private:
    Host() = default;
    void *handle_ = nullptr;
    const ams_descriptor *desc_ = nullptr;
    std::vector<Location> locations_;
    std::map<int, int> slots_;
    Report report_;
    // Records and their storage.
    ams_instance inst_{};
    std::vector<ams_generic> generics_;
    std::vector<ams_generic *> generic_ptrs_;
    std::vector<ams_terminal> terms_;
    std::vector<ams_terminal *> term_ptrs_;
    std::vector<ams_node> nodes_;
    std::vector<double> node_value_;
    std::vector<ac_complex> node_ac_;
    std::vector<ams_quantity> qtys_;
    std::vector<ams_quantity *> qty_ptrs_;
    std::vector<double> q_value_;
    std::vector<ac_complex> q_ac_;
    std::vector<int> input_qty_;
};

} // namespace probe

#endif
