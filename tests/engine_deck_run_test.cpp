// A deck's analyses through run_deck_analyses: the order a destination sees
// them in, the measurements it gets, and where an error stops the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_netlists.h"
#include "run/deck_run.h"

namespace engine_test {
namespace {

// Records what it is told; fails begin_analysis of `refuse` when set.
class Recorder : public ams::DeckDestination {
public:
    std::vector<std::string> events;
    std::vector<std::vector<ams::MeasureResult>> measured;
    int refuse = -1;

    ams::Status begin_analysis(size_t index, const Analysis &, ams::ResultSink *&points, ams::Progress &) override
    {
        events.push_back("begin " + std::to_string(index));
        if (static_cast<int>(index) == refuse)
            return ams::Error{"refused"};
        points = &table_;
        return ams::ok_status();
    }

    ams::Status end_analysis(size_t index, const ams::Expected<ams::RunReport> &run,
                             const std::vector<ams::MeasureResult> &measurements) override
    {
        events.push_back("end " + std::to_string(index) + (run ? " " + std::to_string(run->points) : " failed"));
        if (run)
            kept.push_back(results_);
        measured.push_back(measurements);
        return ams::ok_status();
    }

    std::vector<Results> kept;

private:
    Results results_;
    ams::ResultTable table_{results_};
};

// A divider, its operating point and a sweep of its source, with a
// measurement of the sweep only.
Netlist divider_deck(const Analysis &second)
{
    Deck d;
    d.V("V1", "in", "0", 2).R("R1", "in", "out", 1e3).R("R2", "out", "0", 1e3);
    Netlist nl = d.netlist();
    nl.analyses = {op(), second};
    ams::Measurement m;
    m.name = "top";
    m.analysis = Analysis::Kind::Dc;
    m.kind = ams::Measurement::Kind::Max;
    m.signals = {{"V(out)"}};
    m.target = 0;
    nl.measurements = {m};
    nl.outputs = {"V(in)"};
    return nl;
}

TEST(DeckRun, EachAnalysisInOrderWithItsOwnMeasurements)
{
    const Netlist nl = divider_deck(dc("V1", 0, 4, 1));
    auto circuit = ams::build_circuit(nl, search_path(nl));
    ASSERT_TRUE(circuit) << circuit.error().message;
    Recorder to;
    ASSERT_TRUE(ams::run_deck_analyses(**circuit, nl, to));
    EXPECT_EQ(to.events, (std::vector<std::string>{"begin 0", "end 0 1", "begin 1", "end 1 5"}));
    ASSERT_EQ(to.measured.size(), 2u);
    EXPECT_TRUE(to.measured[0].empty());
    ASSERT_EQ(to.measured[1].size(), 1u);
    EXPECT_TRUE(to.measured[1][0].made);
    EXPECT_EQ(to.measured[1][0].value, 2.0); // V(out) at V1 = 4
    // The measurement sampled V(out) too; a table keeps the deck's outputs only.
    ASSERT_EQ(to.kept.size(), 2u);
    EXPECT_EQ(to.kept[1].signals.size(), 1u);
    EXPECT_EQ(to.kept[1].signals[0].name, "V(in)");
}

TEST(DeckRun, AnErrorStopsTheRunWhereItHappens)
{
    {
        const Netlist nl = divider_deck(dc("V1", 0, 4, 1));
        auto circuit = ams::build_circuit(nl, search_path(nl));
        ASSERT_TRUE(circuit);
        Recorder to;
        to.refuse = 0;
        ams::Status s = ams::run_deck_analyses(**circuit, nl, to);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().message, "refused");
        EXPECT_EQ(to.events, (std::vector<std::string>{"begin 0"}));
    }
    {
        // The failed analysis is still ended, so the destination can tidy up;
        // the next one never begins.
        Netlist nl = divider_deck(dc("Vnone", 0, 4, 1));
        nl.analyses.push_back(op());
        auto circuit = ams::build_circuit(nl, search_path(nl));
        ASSERT_TRUE(circuit);
        Recorder to;
        ams::Status s = ams::run_deck_analyses(**circuit, nl, to);
        ASSERT_FALSE(s);
        EXPECT_NE(s.error().message.find("Vnone"), std::string::npos) << s.error().message;
        EXPECT_EQ(to.events, (std::vector<std::string>{"begin 0", "end 0 1", "begin 1", "end 1 failed"}));
    }
}

} // namespace
} // namespace engine_test
