/*
 * Assembles the C++ source of one model in a single stream and fills in its name, its number of
 * Jacobian locations and its interface text. The write_ functions append their sections in order,
 * all reading the same CodeNames, so the order of the calls is the order of the generated text.
 * The forward-mode sections are written only when that mode is really in effect.
 */
#include "generate.h"

#include <sstream>

#include "code_names.h"
#include "interface_file.h"

namespace vhdl {

GeneratedModel generate_model(const ExplicitModel &model, const std::string &source_name,
                              const std::vector<std::string> &source_lines, const GenerateOptions &options)
{
    // Forward mode needs something to differentiate by.
    const bool forward = options.forward && ModelJacobian(model).base_count() > 0;
    // Built with the settled flag: a model whose base_count() is 0 gets the symbolic form even if
    // options.forward is set.
    const ModelJacobian jacobian(model, forward);
    CodeNames cn(model, jacobian, source_name, source_lines);
    cn.forward = forward;
    const Model &m = model.model;
    GeneratedModel g;
    g.name = upper(m.architecture) + "-" + upper(m.entity);
    g.jacobian_locations = static_cast<int>(jacobian.entries().size());
    std::ostringstream o;
    o << "// " << g.name << ": architecture " << m.architecture << " of " << m.entity << ", compiled by ams-vhdl from "
      << source_name << ".\n"
      << "// Everything but the descriptor has internal linkage; the host reaches the\n"
      << "// entries through elab_funcs, its tables and the registered callback.\n"
      << "#include <cmath>\n#include <limits>\n\n"
      << "#include \"ac_functions.h\"\n#include \"ams_host_services.h\"\n#include \"ams_records.h\"\n\n";
    if (forward)
        write_dual_arithmetic(o, cn);
    o << "extern \"C\" {\n\n";
    write_records_code(o, cn);
    if (forward)
        write_forward_code(o, cn);
    write_iteration_code(o, cn);
    write_elaboration_code(o, cn);
    o << "} // extern \"C\"\n";
    g.cpp = o.str();
    g.interface = interface_file(model, g.name);
    return g;
}

} // namespace vhdl
