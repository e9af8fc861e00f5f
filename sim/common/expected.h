// Errors travel as values through the simulator; only the CLI prints them.
// The type is the expression engine's, which lies below every layer.
#ifndef AMS_SIM_COMMON_EXPECTED_H
#define AMS_SIM_COMMON_EXPECTED_H

#include "symbolic/result.h"

namespace ams {

using Error = symbolic::Error;
template <class T>
using Expected = symbolic::Result<T>;

struct Unit {};
using Status = Expected<Unit>;
inline Status ok_status() { return Unit{}; }

} // namespace ams

#endif
