// Design file text to syntax tree. Constructs of the language that models
// here cannot use are reported as such, at their place, rather than as
// syntax errors.
#ifndef AMS_VHDL_PARSER_H
#define AMS_VHDL_PARSER_H

#include <string>

#include "syntax.h"

namespace vhdl {

Result<DesignFile> parse_design_file(const std::string &source);

} // namespace vhdl

#endif
