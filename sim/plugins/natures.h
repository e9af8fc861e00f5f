// The natures a plug-in's pin may have in its interface file. The nature
// decides the units a node is printed in, and pins of different natures
// may not share a node.
#ifndef AMS_SIM_PLUGINS_NATURES_H
#define AMS_SIM_PLUGINS_NATURES_H

#include <string>
#include <vector>

namespace ams {

// Lower-case names, in the order messages list them.
const std::vector<std::string> &known_natures();

// The nature a pin has when its interface file names none.
inline const char *default_nature() { return "electrical"; }

bool is_known_nature(const std::string &name);

// The known nature with the fewest edits from `name` (case ignored).
std::string closest_nature(const std::string &name);

} // namespace ams

#endif
