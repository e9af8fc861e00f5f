// A loaded plug-in's references to the host services, pointed at this
// host's own. A plug-in binds them by name in the process's global scope,
// where an executable that exports them (ams-host) comes first. In a
// process whose executable does not (the Python module's: the interpreter
// brings the math library's cbrt first), a reference could bind to another
// definition of the same name, and the model would compute with it.
#ifndef AMS_SIM_PLUGINS_HOST_BINDING_H
#define AMS_SIM_PLUGINS_HOST_BINDING_H

#include "common/expected.h"

namespace ams {

// Every resolved reference of the library `handle` (from dlopen with
// RTLD_NOW) to a host service's name made to point at the host's
// definition; the ones that already do are left alone.
Status bind_host_services(void *handle);

} // namespace ams

#endif
