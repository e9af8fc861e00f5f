// The transfer-function query returns what the host stored into its own
// copy of v; parts the host skips come back bit for bit.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ac_functions.h"
#include "ac_runtime_services.h"
#include "bits.h"

namespace {

const double PAYLOAD_NAN = from_bits(0x7ff800000000cafeull);
const double NEGATIVE_PAYLOAD_NAN = from_bits(0xfff8000000000042ull);
const double SIGNALLING_NAN = from_bits(0x7ff0000000000001ull);

struct Row {
    const char *what;
    std::optional<fake_host::StoredTerm> stored; // what the host stores for the term
    int32_t term;
    ac_complex v;
    ac_complex expected;
};

class TransferTest : public HostTest {};

TEST_F(TransferTest, ReturnsWhatTheHostStoredAndKeepsTheRest)
{
    const std::vector<Row> rows = {
        {"both parts", fake_host::StoredTerm{3.0, -4.0, 0}, 7, cx(0.0, 0.0), cx(3.0, -4.0)},
        {"nothing", std::nullopt, 7, cx(PAYLOAD_NAN, SIGNALLING_NAN), cx(PAYLOAD_NAN, SIGNALLING_NAN)},
        {"nothing, signed zeros", std::nullopt, 0, cx(-0.0, NEGATIVE_PAYLOAD_NAN), cx(-0.0, NEGATIVE_PAYLOAD_NAN)},
        {"real part only", fake_host::StoredTerm{5.0, std::nullopt, 0}, 2, cx(1.0, SIGNALLING_NAN),
         cx(5.0, SIGNALLING_NAN)},
        {"imaginary part only", fake_host::StoredTerm{std::nullopt, -0.0, 0}, 3, cx(PAYLOAD_NAN, 1.0),
         cx(PAYLOAD_NAN, -0.0)},
        {"a NaN stored", fake_host::StoredTerm{NEGATIVE_PAYLOAD_NAN, PAYLOAD_NAN, 0}, -1, cx(1.0, 2.0),
         cx(NEGATIVE_PAYLOAD_NAN, PAYLOAD_NAN)},
        {"the host's result is ignored", fake_host::StoredTerm{1.5, 2.5, -1}, std::numeric_limits<int32_t>::min(),
         cx(9.0, 9.0), cx(1.5, 2.5)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fake_host::reset();
        if (row.stored)
            fake_host::store_for_term(row.term, *row.stored);
        ac_complex v = row.v;
        EXPECT_COMPLEX_PAYLOAD(row.expected, sim_ztf_get_ac_orvo_numden(row.term, v));
        EXPECT_COMPLEX_PAYLOAD(row.v, v); // the caller's variable is untouched

        // One call, the term unchanged, two places that hold v's parts.
        ASSERT_EQ(1u, fake_host::deriv_calls().size());
        const fake_host::DerivCall &call = fake_host::deriv_calls()[0];
        EXPECT_EQ(row.term, call.term);
        EXPECT_TRUE(call.distinct_places);
        EXPECT_COMPLEX_PAYLOAD(row.v, cx(call.re_on_entry, call.im_on_entry));
        expect_messages({});
    }
}

} // namespace
