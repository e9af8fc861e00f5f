// Recording fake of the host services that the AC runtime calls: error
// messages are captured in order, the cube root is logged (and can be
// overridden), and the value that get_fnz_ac_deriv stores is programmable.
#ifndef TESTS_AC_RUNTIME_SERVICES_H
#define TESTS_AC_RUNTIME_SERVICES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ac_functions.h"
#include "bits.h"

namespace fake_host {

struct Message {
    int32_t word;
    std::string text;
};

// What the host stores for one term; an empty part is left untouched.
struct StoredTerm {
    std::optional<double> re;
    std::optional<double> im;
    int32_t result = 0;
};

struct DerivCall {
    int32_t term;
    double re_on_entry;
    double im_on_entry;
    bool distinct_places;
};

// Forgets everything recorded and programmed.
void reset();

const std::vector<Message> &messages();
std::vector<std::string> message_texts();

const std::vector<double> &cbrt_arguments();
// While set, the host's cube root answers this instead of the real root.
void override_cbrt(std::optional<double> value);
// The math library's own cube root, reached without binding to the fake.
double libm_cbrt(double x);

void store_for_term(int32_t term, StoredTerm stored);
const std::vector<DerivCall> &deriv_calls();

} // namespace fake_host

// Every test starts from a silent host.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { fake_host::reset(); }

    // The messages sent since SetUp, in order, each with word 0.
    static void expect_messages(const std::vector<std::string> &texts)
    {
        EXPECT_EQ(texts, fake_host::message_texts());
        for (const fake_host::Message &m : fake_host::messages())
            EXPECT_EQ(0, m.word) << "word sent with \"" << m.text << "\"";
    }

    // A call, the bits it must return and the messages it must send, in order.
    struct CallRow {
        const char *what;
        std::function<ac_complex()> call;
        ac_complex expected;
        std::vector<std::string> messages = {}; // most rows send none
    };
    struct RealCallRow {
        const char *what;
        std::function<double()> call;
        double expected;
        std::vector<std::string> messages = {};
    };

    static void check(const std::vector<CallRow> &rows)
    {
        for (const CallRow &row : rows) {
            SCOPED_TRACE(row.what);
            fake_host::reset();
            EXPECT_COMPLEX_BITS(row.expected, row.call());
            expect_messages(row.messages);
        }
    }
    static void check(const std::vector<RealCallRow> &rows)
    {
        for (const RealCallRow &row : rows) {
            SCOPED_TRACE(row.what);
            fake_host::reset();
            EXPECT_DOUBLE_BITS(row.expected, row.call());
            expect_messages(row.messages);
        }
    }
};

#endif
