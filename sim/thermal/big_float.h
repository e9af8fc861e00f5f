// A scoped MPFR number of a chosen precision, rounding to nearest, for the
// few routines that need more than binary64.
#ifndef AMS_SIM_THERMAL_BIG_FLOAT_H
#define AMS_SIM_THERMAL_BIG_FLOAT_H

#include <mpfr.h>

namespace ams::thermal {

class BigFloat {
public:
    explicit BigFloat(mpfr_prec_t prec, double v = 0.0)
    {
        mpfr_init2(x_, prec);
        mpfr_set_d(x_, v, MPFR_RNDN);
    }
    BigFloat(const BigFloat &o)
    {
        mpfr_init2(x_, mpfr_get_prec(o.x_));
        mpfr_set(x_, o.x_, MPFR_RNDN);
    }
    BigFloat &operator=(const BigFloat &o)
    {
        mpfr_set(x_, o.x_, MPFR_RNDN);
        return *this;
    }
    ~BigFloat() { mpfr_clear(x_); }

    mpfr_ptr get() { return x_; }
    mpfr_srcptr get() const { return x_; }
    double to_double() const { return mpfr_get_d(x_, MPFR_RNDN); }

private:
    mpfr_t x_;
};

} // namespace ams::thermal

#endif
