// Reading a deck in a test: the netlist, or the reader's one error line.
#ifndef AMS_TESTS_NETLIST_PARSE_H
#define AMS_TESTS_NETLIST_PARSE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netlist/netlist_reader.h"

namespace ams_test {

inline ams::Netlist parse_ok(const std::string &text, const ams::ReadOptions &options = {},
                             const std::string &path = "deck.cir")
{
    ams::Expected<ams::Netlist> n = ams::read_netlist_text(text, path, options);
    if (!n) {
        ADD_FAILURE() << n.error().message << "\nin deck:\n" << text;
        return ams::Netlist{};
    }
    return std::move(*n);
}

inline std::string parse_error(const std::string &text, const std::string &path = "deck.cir")
{
    ams::Expected<ams::Netlist> n = ams::read_netlist_text(text, path);
    if (n)
        return "(no error)";
    return n.error().message;
}

struct DeckError {
    std::string deck; // the title line is added in front
    std::string message;
};

// Each deck fails with exactly its message.
inline void expect_errors(const std::vector<DeckError> &cases)
{
    for (const DeckError &c : cases)
        EXPECT_EQ(parse_error("title\n" + c.deck), c.message) << "deck: " << c.deck;
}

// The element of that name, or a failure.
inline const ams::Element &element(const ams::Netlist &n, const std::string &name)
{
    for (const ams::Element &e : n.elements)
        if (e.name == name)
            return e;
    ADD_FAILURE() << "no element " << name;
    static const ams::Element none;
    return none;
}

} // namespace ams_test

#endif
