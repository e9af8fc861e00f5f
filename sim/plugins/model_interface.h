// A model's interface file (NAME.json beside NAME.so): what the host must
// know to build an instance's records, since the binary carries none of it.
#ifndef AMS_SIM_PLUGINS_MODEL_INTERFACE_H
#define AMS_SIM_PLUGINS_MODEL_INTERFACE_H

#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace ams {

struct InterfacePin {
    std::string name;   // lower-cased
    std::string nature; // lower-cased, one of known_natures(); electrical when the file names none
};

struct InterfaceGeneric {
    std::string name;                    // lower-cased
    std::optional<double> default_value; // none: the instance must give it
};

struct InterfaceQuantity {
    enum class Role { Input, Across, Through };
    std::string name; // lower-cased
    Role role = Role::Input;
    int plus_pin = -1;  // 0-based pin index; branch quantities only
    int minus_pin = -1; // -1: the branch has no minus terminal
};

struct ModelInterface {
    std::string model;
    std::vector<InterfacePin> pins;
    std::vector<InterfaceGeneric> generics;
    std::vector<InterfaceQuantity> quantities;
    bool charges = false; // "services": ["charges"]: the model hands the host pin charges

    int find_pin(const std::string &lower_name) const;
    int find_generic(const std::string &lower_name) const;
    int find_quantity(const std::string &lower_name) const;
    // Quantity indices of the inputs, in order: column 'C' j is inputs()[j-1].
    std::vector<int> inputs() const;
};

// Parses the file's text; `path` only names the file in messages.
Expected<ModelInterface> parse_model_interface(const std::string &text, const std::string &path);
Expected<ModelInterface> read_model_interface(const std::string &path);

} // namespace ams

#endif
