// The recording fake host: it defines the services under the names the
// runtime imports, so the statically linked runtime binds to them.
#include "ac_runtime_services.h"

#include <dlfcn.h>

#include <map>

#include "ams_host_services.h"

namespace fake_host {
namespace {

struct State {
    std::vector<Message> messages;
    std::vector<double> cbrt_arguments;
    std::optional<double> cbrt_override;
    std::map<int32_t, StoredTerm> stored;
    std::vector<DerivCall> deriv_calls;
};

State &state()
{
    // Built on first use, so a service called while another file's globals are being constructed
    // still finds a ready State.
    static State s;
    return s;
}

} // namespace

// Assigning a fresh State also drops the cube root override and the programmed terms. A reference
// from messages() or deriv_calls() stays bound to its vector, which is now empty.
void reset() { state() = State(); }

const std::vector<Message> &messages() { return state().messages; }

std::vector<std::string> message_texts()
{
    std::vector<std::string> texts;
    for (const Message &m : state().messages)
        texts.push_back(m.text);
    return texts;
}

const std::vector<double> &cbrt_arguments() { return state().cbrt_arguments; }

void override_cbrt(std::optional<double> value) { state().cbrt_override = value; }

// By address: calling cbrt by name here would bind to the fake below.
double libm_cbrt(double x)
{
    using fn = double (*)(double);
    // RTLD_NEXT searches the objects loaded after this one, which skips the fake. The lookup runs
    // once and its result is kept.
    static const fn real = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cbrt"));
    if (real == nullptr) {
        ADD_FAILURE() << "the math library's cbrt is not reachable";
        return 0.0;
    }
    return real(x);
}

void store_for_term(int32_t term, StoredTerm stored) { state().stored[term] = stored; }

const std::vector<DerivCall> &deriv_calls() { return state().deriv_calls; }

} // namespace fake_host

extern "C" {

void ac_gcc_error_message(int32_t word, const char *message) { fake_host::state().messages.push_back({word, message}); }

double cbrt(double x) noexcept
{
    // Logged before the override is looked at, so overridden calls are recorded too.
    fake_host::state().cbrt_arguments.push_back(x);
    if (fake_host::state().cbrt_override)
        return *fake_host::state().cbrt_override;
    return fake_host::libm_cbrt(x);
}

int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im)
{
    fake_host::State &s = fake_host::state();
    // Recorded before any store below, so the log holds the values on entry. The last field
    // compares the two addresses, not the numbers.
    s.deriv_calls.push_back({term, *re, *im, re != im});
    // A term without an entry returns 0 and leaves both places as they were.
    const auto found = s.stored.find(term);
    if (found == s.stored.end())
        return 0;
    if (found->second.re)
        *re = *found->second.re;
    if (found->second.im)
        *im = *found->second.im;
    return found->second.result;
}

} // extern "C"
