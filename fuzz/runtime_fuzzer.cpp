// The AC runtime fed raw bit patterns: the input is a sequence of
// operations, each an index and then its operands' bytes. Undefined
// behaviour (a float-to-integer conversion out of range above all) stops it
// under the sanitizers; a message with a word other than 0 or an unending
// text, or a quiet jac_ power that reports, stops it here.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "ac_functions.h"
#include "ams_host_services.h"

namespace {

// Counts the reports of the operation now running: call() zeroes it first, ac_gcc_error_message()
// raises it, and call() reads it back for the quiet operations.
int messages = 0;
// Taken from the head of each input and then fixed for its whole run, so every get_fnz_ac_deriv()
// call within one input answers from the same three values.
double stored_re = 0.0, stored_im = 0.0;
int32_t stored_result = 0;

// Reads past the end give zeros instead of failing, so any input, however short, decodes to
// complete operands. The bytes are borrowed and must outlive the object.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), n_(size) {}
    bool empty() const { return n_ == 0; }
    uint8_t byte() { return n_ ? (--n_, *p_++) : 0; }

    template <class T>
    T get()
    {
        // Read as two doubles, each padded by itself: with 8 bytes left the real part takes them
        // all and the imaginary part is 0.
        if constexpr (std::is_same_v<T, ac_complex>) {
            const double re = get<double>();
            return ac_complex{re, get<double>()};
        } else {
            T v{};
            // A short tail fills the first bytes of v and the rest stay zero: with 3 bytes left, a
            // double gets those 3 and five zero bytes.
            const size_t k = n_ < sizeof v ? n_ : sizeof v;
            std::memcpy(&v, p_, k);
            p_ += k;
            n_ -= k;
            return v;
        }
    }

private:
    const uint8_t *p_;
    size_t n_;
};

// Operands are read left to right: a braced list fixes the order.
template <class R, class... A>
void call(R (*f)(A...), Input &in, bool quiet)
{
    std::tuple<A...> args{in.get<A>()...};
    messages = 0;
    // volatile keeps the result stored although nothing reads it, so the call is not dropped as
    // unused.
    volatile R result = std::apply(f, args);
    (void)result;
    if (quiet && messages != 0)
        __builtin_trap();
}

// One plain pointer type for functions of differing signatures: the lambdas below capture nothing,
// so they convert to it, and call() deduces the operand types from f.
struct Op {
    void (*run)(Input &);
};

#define OP(f)                                                                                                          \
    Op                                                                                                                 \
    {                                                                                                                  \
        [](Input &in) { call(f, in, false); }                                                                          \
    }
#define QUIET(f)                                                                                                       \
    Op                                                                                                                 \
    {                                                                                                                  \
        [](Input &in) { call(f, in, true); }                                                                           \
    }

// An entry's position is its operation code, so inserting or reordering entries changes what saved
// inputs run. Append new ones at the end, though even that shifts codes that wrap round the table
// size.
const Op kOps[] = {
    OP(real2complex),
    OP(ac_plus),
    OP(ac_minus),
    OP(real_ac_add),
    OP(ac_real_add),
    OP(ac_add),
    OP(real_ac_sub),
    OP(ac_real_sub),
    OP(ac_sub),
    OP(real_ac_mul),
    OP(ac_real_mul),
    OP(ac_mul),
    OP(real_ac_div),
    OP(ac_real_div),
    OP(ac_div),
    OP(phys_ac_mul),
    OP(phys_ac_div),
    OP(real_ac_eq),
    OP(ac_real_eq),
    OP(ac_eq),
    OP(real_ac_neq),
    OP(ac_real_neq),
    OP(ac_neq),
    OP(real_ac_lt),
    OP(ac_real_lt),
    OP(ac_lt),
    OP(real_ac_le),
    OP(ac_real_le),
    OP(ac_le),
    OP(real_ac_gt),
    OP(ac_real_gt),
    OP(ac_gt),
    OP(real_ac_ge),
    OP(ac_real_ge),
    OP(ac_ge),
    OP(ac_abs),
    OP(ac_sign),
    OP(ac_ceil),
    OP(ac_floor),
    OP(ac_round),
    OP(ac_trunc),
    OP(real_mod),
    OP(ac_mod),
    OP(real_ac_fmin),
    OP(ac_real_fmin),
    OP(ac_fmin),
    OP(real_ac_fmax),
    OP(ac_real_fmax),
    OP(ac_fmax),
    OP(ac_sqrt),
    OP(ac_cbrt),
    OP(math_real_exp),
    OP(ac_exp),
    OP(ac_log_n),
    OP(ac_log_base),
    OP(real_pow),
    OP(int_real_pow),
    OP(ac_int_pow),
    QUIET(jac_ac_int_pow),
    OP(int_ac_pow),
    QUIET(jac_int_ac_pow),
    OP(real_ac_pow),
    QUIET(jac_real_ac_pow),
    OP(ac_real_pow),
    QUIET(jac_ac_real_pow),
    OP(ac_pow),
    QUIET(jac_ac_pow),
    OP(ac_sin),
    OP(ac_cos),
    OP(ac_tan),
    OP(ac_asin),
    OP(ac_acos),
    OP(ac_atan),
    OP(ac_sh),
    OP(ac_ch),
    OP(ac_th),
    OP(ac_ash),
    OP(ac_ach),
    OP(ac_ath),
    OP(real_ac_atan2),
    OP(ac_real_atan2),
    OP(ac_atan2),
    OP(sim_ztf_get_ac_orvo_numden),
};

} // namespace

// The host services the runtime imports.
extern "C" {

void ac_gcc_error_message(int32_t word, const char *message)
{
    // The terminator must lie within the first 256 bytes, so 255 characters is the longest text
    // accepted.
    if (word != 0 || !message || strnlen(message, 256) == 256)
        __builtin_trap();
    ++messages;
}

double cbrt(double x) noexcept
{
    using fn = double (*)(double);
    // RTLD_NEXT finds the definition after this one; calling cbrt by name here would recurse
    // forever.
    static const fn libm = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cbrt"));
    return libm(x);
}

int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im)
{
    // The two parts must have separate storage.
    if (!re || !im || re == im)
        __builtin_trap();
    // Bit 0 asks for the real part and bit 1 for the imaginary: term 2 writes only *im, and a part
    // not asked for keeps the caller's value.
    if (term & 1)
        *re = stored_re;
    if (term & 2)
        *im = stored_im;
    return stored_result;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first 20 bytes (8 + 8 + 4) set the stored values; an input no longer than that runs no
    // operation.
    Input in(data, size);
    stored_re = in.get<double>();
    stored_im = in.get<double>();
    stored_result = in.get<int32_t>();
    // Each turn uses at least the index byte, so the loop ends even when the operands are all
    // padding.
    while (!in.empty())
        kOps[in.byte() % (sizeof kOps / sizeof kOps[0])].run(in);
    return 0;
}

} // extern "C"
