// .meas / .measure lines as the reader takes them: each form into its
// parts, signals named as the analyses name them, .param values, and the
// mistakes a deck can make, at their place.
#include <gtest/gtest.h>

#include <map>

#include "netlist_parse.h"

namespace {

using ams::MeasureEvent;
using ams::Measurement;
using ams::MeasureSignal;
using ams_test::parse_ok;

const std::string kCircuit = "V1 in 0 1\nR1 in out 1k\nC1 out 0 1u\nN1 0 out MODEL q=V(in)\n.param vth=0.5 tp=2m\n";

// Reads a deck with a single measurement and returns it.
Measurement only(const std::string &line)
{
    ams::Netlist n = parse_ok("title\n" + kCircuit + line + "\n");
    EXPECT_EQ(n.measurements.size(), 1u) << line;
    // An empty list has already been recorded as a failure, so a default Measurement is returned
    // instead of indexing into nothing. The caller's checks then run on defaults.
    return n.measurements.empty() ? Measurement{} : n.measurements[0];
}

TEST(MeasureLines, EachFormIntoItsParts)
{
    const Measurement trig =
        only(".meas tran tdelay TRIG v(in) VAL={vth} TD=1m RISE=2 TARG V(out,0) VAL=0.9 FALL=LAST");
    EXPECT_EQ(trig.name, "tdelay");
    EXPECT_EQ(trig.analysis, ams::Analysis::Kind::Tran);
    EXPECT_EQ(trig.kind, Measurement::Kind::TrigTarg);
    ASSERT_EQ(trig.signals.size(), 2u);
    EXPECT_EQ(trig.signals[0].name, "V(in)");
    EXPECT_EQ(trig.signals[1].name, "V(out,0)");
    // Events do not hold their signals but index into the measurement's list: 0 is V(in) for TRIG
    // and 1 is V(out,0) for TARG.
    EXPECT_EQ(trig.when.signal, 0);
    EXPECT_EQ(trig.when.level, 0.5);
    EXPECT_EQ(trig.when.delay, 1e-3);
    EXPECT_EQ(trig.when.edge, MeasureEvent::Edge::Rise);
    EXPECT_EQ(trig.when.count, 2);
    EXPECT_EQ(trig.targ.signal, 1);
    EXPECT_EQ(trig.targ.edge, MeasureEvent::Edge::Fall);
    // 0 is free to mean LAST because a written count has to start from 1; RISE=0 is refused as an
    // error.
    EXPECT_EQ(trig.targ.count, 0); // LAST
    EXPECT_EQ(trig.where.line, 7);

    const Measurement at = only(".MEASURE TRAN t2 TRIG AT={tp} TARG v(out) VAL=0.3 CROSS=1");
    // TRIG AT= names a fixed time in place of a crossing, so it needs no signal, and the flag
    // tells the two forms apart.
    EXPECT_TRUE(at.when.at_given);
    EXPECT_EQ(at.when.at, 2e-3);
    EXPECT_EQ(at.targ.edge, MeasureEvent::Edge::Cross);

    const Measurement find_when = only(".meas ac g FIND vdb(out) WHEN vp(out)=-0.78 FROM=10 TO=1meg CROSS=1");
    EXPECT_EQ(find_when.kind, Measurement::Kind::FindWhen);
    EXPECT_EQ(find_when.analysis, ams::Analysis::Kind::Ac);
    // The signals are reached through the stored indices, so the test does not depend on whether
    // FIND's or WHEN's signal is listed first. The indices are signed, hence the casts.
    EXPECT_EQ(find_when.signals[static_cast<size_t>(find_when.target)].part, MeasureSignal::Part::Decibels);
    EXPECT_EQ(find_when.signals[static_cast<size_t>(find_when.when.signal)].part, MeasureSignal::Part::Phase);
    EXPECT_TRUE(find_when.has_from && find_when.has_to);
    // 1meg is 1e6; a bare m means a thousandth, as in TD=1m above.
    EXPECT_EQ(find_when.to, 1e6);

    const Measurement between = only(".meas tran cross WHEN v(out)=v(in) FALL=1");
    EXPECT_EQ(between.kind, Measurement::Kind::When);
    // With a signal on the right of the equals sign, the level is an index too: v(in), the second
    // signal, takes the place of a fixed number.
    EXPECT_EQ(between.when.level_signal, 1);

    const Measurement find_at = only(".meas dc f FIND i(v1) AT=0.5");
    EXPECT_EQ(find_at.kind, Measurement::Kind::FindAt);
    // The name takes the spelling of the element in the deck, V1, even though the line says v1.
    // The same happens to n1.through below.
    EXPECT_EQ(find_at.signals[0].name, "I(V1)");
    EXPECT_EQ(find_at.when.at, 0.5);

    // A plug-in quantity, and TD= holding a range back as FROM= does.
    const Measurement integ = only(".meas tran heat INTEGRAL n1.through TD=3m FROM=1m TO=9m");
    EXPECT_EQ(integ.kind, Measurement::Kind::Integ);
    EXPECT_EQ(integ.signals[0].name, "N1.through");
    // The later of FROM= and TD= sets the start: of 1m and 3m it is 3m. TO= is not moved by the
    // delay and stays at 9m.
    EXPECT_DOUBLE_EQ(integ.from, 3e-3);
    EXPECT_DOUBLE_EQ(integ.to, 9e-3);

    const std::pair<const char *, Measurement::Kind> ranges[] = {
        {"MAX", Measurement::Kind::Max}, {"min", Measurement::Kind::Min}, {"PP", Measurement::Kind::Pp},
        {"avg", Measurement::Kind::Avg}, {"RMS", Measurement::Kind::Rms}, {"integ", Measurement::Kind::Integ}};
    for (const auto &[word, kind] : ranges) {
        const Measurement m = only(std::string(".meas tran r ") + word + " V(out)");
        EXPECT_EQ(m.kind, kind) << word;
        // Without FROM= and TO= both flags stay false, so a missing bound cannot be confused with
        // a written one of 0.
        EXPECT_FALSE(m.has_from || m.has_to) << word;
    }
}

TEST(MeasureLines, MistakesAtTheirPlace)
{
    // Most columns point at the word or value at fault. If something is missing at the end, the
    // last token is named, which is why FIND v(out) without AT= reports the ')' in column 24. TO=
    // before FROM= concerns the whole line and points to its start. Inside par('...') columns go
    // on counting through the quoted text, so the unknown node is found in column 32. Measurement
    // names are compared without case and across analyses, so X on an ac line clashes with x on a
    // tran line.
    const std::string title = "title\n" + kCircuit;
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {".meas", "deck.cir:7:1: error: too few fields; expected .meas tran|ac|dc name ...: '.meas'"},
        {".meas foo x MAX v(out)", "deck.cir:7:7: error: expected tran, ac or dc: 'foo'"},
        {".meas tran x", "deck.cir:7:12: error: expected a measurement name, then what to measure: 'x'"},
        {".meas tran x MEDIAN v(out)", "deck.cir:7:14: error: unknown measurement (expected TRIG, FIND, WHEN, MAX, "
                                       "MIN, PP, AVG, RMS or INTEG): 'MEDIAN'"},
        {".meas tran x MAX v(nowhere)", "deck.cir:7:20: error: unknown node: 'nowhere'"},
        {".meas tran x MAX i(r1)", "deck.cir:7:20: error: I() takes a V, E, H or B V= source or an inductor: 'r1'"},
        {".meas tran x MAX v(out) TO", "deck.cir:7:25: error: expected TO=value: 'TO'"},
        {".meas tran x MAX v(out) UNTIL=1", "deck.cir:7:25: error: expected FROM=, TO= or TD=: 'UNTIL'"},
        {".meas tran x MAX v(out) FROM=2m TO=1m", "deck.cir:7:1: error: TO= lies before FROM=: '.meas'"},
        {".meas tran x FIND v(out)", "deck.cir:7:24: error: expected AT=value or WHEN after FIND's signal: ')'"},
        {".meas tran x FIND v(out) AT=1m TD=1", "deck.cir:7:32: error: unexpected field: 'TD'"},
        {".meas tran x WHEN v(out) 0.5", "deck.cir:7:26: error: expected signal=level after WHEN: '0.5'"},
        {".meas tran x WHEN v(out)=0.5 RISE=0",
         "deck.cir:7:35: error: RISE must be a whole number from 1, or LAST: '0'"},
        {".meas tran x WHEN v(out)=0.5 FALL=1.5",
         "deck.cir:7:35: error: FALL must be a whole number from 1, or LAST: '1.5'"},
        {".meas tran x TRIG v(in) 0.5", "deck.cir:7:25: error: expected VAL=level after the signal: '0.5'"},
        {".meas tran x TRIG v(in) VAL=0.5", "deck.cir:7:29: error: expected TARG after the TRIG event: '0.5'"},
        {".meas tran x TRIG v(in) VAL=0.5 FROM=1 TARG v(out) VAL=1",
         "deck.cir:7:33: error: expected TD=, RISE=, FALL=, CROSS= or TARG: 'FROM'"},
        {".meas tran x MAX vdb", "deck.cir:7:18: error: expected V(node), VDB(node) and the like, I(source), "
                                 "instance.quantity or instance.flow(pin): 'vdb'"},
        {".meas tran x MAX v(out)\n.meas ac X MIN v(out)", "deck.cir:8:10: error: duplicate measurement name: 'X'"},
        {".meas tran x MAX par('v(out)*v(nowhere)')", "deck.cir:7:32: error: unknown node: 'nowhere'"},
        {".meas tran x MAX par('v()+1')", "deck.cir:7:23: error: V() takes one or two nodes: 'v()'"},
        {".meas tran x MAX par('v(out')", "deck.cir:7:23: error: missing ')': 'v(out'"},
        {".meas tran x DERIV v(out)", "deck.cir:7:25: error: expected AT=value after DERIV's signal: ')'"},
        // Parts of a complex value are for measurements only.
        {".print vdb(out)",
         "deck.cir:7:8: error: expected V(node), I(source), instance.quantity or instance.flow(pin): 'vdb'"},
    };
    // The check is not fatal, so one wrong message does not hide the cases after it; the line is
    // printed to tell them apart.
    for (const auto &c : cases)
        EXPECT_EQ(ams_test::parse_error(title + c.line + "\n"), c.message) << c.line;
}

TEST(MeasureLines, WhatThisHostDoesNotMeasureIsNotedAndSkipped)
{
    // A measurement of an analysis the deck does not run.
    ams::Netlist idle =
        parse_ok("title\n" + kCircuit + ".tran 1u 1m\n.meas ac f3db WHEN vdb(out)=-3\n.meas tran t MAX v(out)\n");
    // The ac measurement is well formed, so it stays in the list beside the tran one, and the note
    // alone says that it will not be made.
    EXPECT_EQ(idle.measurements.size(), 2u);
    EXPECT_EQ(idle.notes, (std::vector<std::string>{
                              "deck.cir:8:1: note: measurement f3db is not made: the deck has no .ac analysis"}));

    ams::Netlist n = parse_ok("title\n" + kCircuit + ".meas tran low MIN_AT v(out)\n.meas noise n MAX v(out)\n");
    // Here nothing is kept: an unknown function or an analysis that is not supported drops the
    // line, while the deck as a whole is still read without error.
    EXPECT_TRUE(n.measurements.empty());
    EXPECT_EQ(n.notes,
              (std::vector<std::string>{
                  "deck.cir:7:16: note: measurement function MIN_AT is not supported by ams-host; skipped",
                  "deck.cir:8:7: note: measurements of noise analyses are not supported by ams-host; skipped"}));
}

// par('expression'): its signals go before it, named _s<k> in the text.
TEST(MeasureLines, ParSignalsAndDeriv)
{
    const Measurement m = only(".meas tran above INTEG par('V(out)>vth*2 && i(V1) < 0') FROM=0");
    // Two signals are taken out of the expression, and the expression itself is added as a third.
    // It comes last, so the values it refers to are listed before it.
    ASSERT_EQ(m.signals.size(), 3u);
    EXPECT_EQ(m.signals[0].name, "V(out)");
    EXPECT_EQ(m.signals[1].name, "I(V1)");
    EXPECT_EQ(m.signals[2].name, "par('V(out)>vth*2 && i(V1) < 0')");
    // _s0 and _s1 are positions in the signal list. Only the signals are replaced; vth stays as a
    // name, and the text shown as the signal's name is kept as written.
    EXPECT_EQ(m.signals[2].expression, "_s0>vth*2 && _s1 < 0");
    EXPECT_EQ(m.target, 2);

    const Measurement d = only(".meas tran slope DERIV v(out) AT={tp}");
    EXPECT_EQ(d.kind, Measurement::Kind::DerivAt);
    EXPECT_EQ(d.when.at, 2e-3);
}

// PARAM's names are other measurements, unknown while the deck is read: the
// expression is kept, with the deck's parameter values beside it.
TEST(MeasureLines, ParamKeepsItsExpression)
{
    // Quotes and braces must give the same result. tjmax and tjmin are defined nowhere in this
    // deck, and reading it must still succeed.
    for (const char *written : {"'tjmax-tjmin*vth'", "{tjmax-tjmin*vth}"}) {
        const Measurement m = only(std::string(".meas tran swing PARAM=") + written);
        EXPECT_EQ(m.kind, Measurement::Kind::Param);
        EXPECT_EQ(m.expression, "tjmax-tjmin*vth");
        EXPECT_EQ(m.expression_where.column, 25); // the first character inside
        // The whole set of deck parameters is kept, including tp, which the expression does not
        // use.
        EXPECT_EQ(m.parameters, (std::map<std::string, double>{{"tp", 2e-3}, {"vth", 0.5}}));
    }
    // Without the equals sign the 3 is not taken as an expression, and the error points to the
    // word PARAM.
    EXPECT_EQ(ams_test::parse_error("title\n" + kCircuit + ".meas tran p PARAM 3\n"),
              "deck.cir:7:14: error: expected PARAM='expression': 'PARAM'");
}

} // namespace
