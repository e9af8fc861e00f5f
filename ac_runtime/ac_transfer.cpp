// Transfer-function term value: the host stores the term's AC value into
// this call's own copy of v, which is returned as it stands afterwards.
#include "ac_functions.h"

#include "ams_host_services.h"

extern "C" {

// v with each part the host stored for term; parts it skips come back as passed
ac_complex sim_ztf_get_ac_orvo_numden(int32_t term, ac_complex v)
{
    (void)get_fnz_ac_deriv(term, &v.re, &v.im);
    return v;
}

} // extern "C"
