// Checks of a plug-in's descriptor before any of its code runs: every
// pointer inside the library, then the shape of the slots and tables.
#ifndef AMS_SIM_PLUGINS_DESCRIPTOR_CHECK_H
#define AMS_SIM_PLUGINS_DESCRIPTOR_CHECK_H

#include <string>

#include "ams_records.h"
#include "plugins/library_image.h"

namespace ams {

// Error text when the descriptor, a table it points to or a function in one
// lies outside the library, empty when all are inside. A table is read only
// after its own pointer checked out; null pointers are left to the shape.
std::string descriptor_address_problem(const ams_descriptor *d, const LibraryImage &image);

// Error text when the descriptor is malformed, empty when it is usable.
// Reads only the descriptor's slots and tables; calls nothing.
std::string descriptor_shape_problem(const ams_descriptor &d);

} // namespace ams

#endif
