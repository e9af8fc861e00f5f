// What the system loader would be handed: a plug-in file is checked before
// dlopen, which trusts its headers and maps past the end of a truncated file
// (a fault on first touch, not an error).
#ifndef AMS_SIM_PLUGINS_ELF_CHECK_H
#define AMS_SIM_PLUGINS_ELF_CHECK_H

#include <string>

#include "common/expected.h"

namespace ams {

// Ok when the file is an ELF shared library of this host's class, byte order
// and machine whose program headers and loadable segments all lie inside it;
// otherwise the reason, e.g. "a 32-bit library; this ams-host is 64-bit".
Status check_elf_file(const std::string &path);

} // namespace ams

#endif
