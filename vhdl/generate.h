// C++ source and interface file of one compiled model, in the shape of the
// bundled plug-in: one exported descriptor, elaboration in its phases, the
// per-iteration functions of real and AC mode and the end-of-computation
// callback.
#ifndef AMS_VHDL_GENERATE_H
#define AMS_VHDL_GENERATE_H

#include <string>
#include <vector>

#include "lower.h"

namespace vhdl {

struct GeneratedModel {
    std::string name;      // ARCH-ENTITY, upper case: the plug-in's file name
    std::string cpp;       // the plug-in's source
    std::string interface; // NAME.json
    int jacobian_locations = 0;
};

struct GenerateOptions {
    // Derivatives by forward-mode Duals in the generated code instead of the
    // symbolic ones (the same locations: they come from the symbolic structure).
    bool forward = false;
};

// `source_name` and `source_lines` put the statement behind each definition
// in a comment.
GeneratedModel generate_model(const ExplicitModel &model, const std::string &source_name,
                              const std::vector<std::string> &source_lines, const GenerateOptions &options = {});

} // namespace vhdl

#endif
