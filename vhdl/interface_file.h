// The interface file of a compiled model (NAME.json beside NAME.so): its
// pins with their natures, its generics with their defaults, the quantities
// the host binds with their branches, and the host services it needs.
#ifndef AMS_VHDL_INTERFACE_FILE_H
#define AMS_VHDL_INTERFACE_FILE_H

#include <string>

#include "lower.h"

namespace vhdl {

std::string interface_file(const ExplicitModel &model, const std::string &name);

} // namespace vhdl

#endif
