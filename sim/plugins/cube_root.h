// Correctly rounded real cube root, the host's answer to a plug-in's cbrt.
#ifndef AMS_SIM_PLUGINS_CUBE_ROOT_H
#define AMS_SIM_PLUGINS_CUBE_ROOT_H

namespace ams {

// cbrt(x) rounded to nearest binary64; +-0, +-inf and NaN pass through.
// Never calls the math library's cbrt: the host exports that very name.
double correctly_rounded_cbrt(double x);

} // namespace ams

#endif
