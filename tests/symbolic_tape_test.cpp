// The compiled tape against direct evaluation of the same expressions, bit
// for bit, and what it reports about its partial derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "symbolic/calculus.h"
#include "symbolic/tape.h"

namespace sy = ams::symbolic;
using sy::Kind;

namespace {

// Compares bytes because == would treat 0.0 and -0.0 as equal and reject two identical NaNs. NaNs
// do occur here, for example from the logarithm of a negative operand.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One expression per operation kind over two variables, sharing
// subexpressions between them, as behavioural sources write them.
std::vector<sy::Expr> one_of_each(const sy::Expr &x, const sy::Expr &y)
{
    const sy::Expr s = sy::add(sy::mul(x, x), sy::constant(0.5)); // positive, shared
    std::vector<sy::Expr> out;
    for (int k = static_cast<int>(Kind::Add); k <= static_cast<int>(sy::kLastKind); ++k) {
        const Kind kind = static_cast<Kind>(k);
        // Table needs points as well as an operand, so it is added after the loop.
        if (kind == Kind::Table || kind == Kind::TableSlope)
            continue;
        switch (sy::arity(kind)) {
        case 1:
            // x / (x^2 + 1.5) never exceeds about 0.41 in size, which keeps Asin, Acos and Atanh
            // inside their domains for every x.
            out.push_back(sy::apply(kind, sy::div(x, sy::add(s, sy::constant(1.0)))));
            break;
        case 2:
            // s is at least 0.5, so a power gets a positive base while the exponent y - x may have
            // either sign.
            out.push_back(sy::apply(kind, s, sy::sub(y, x)));
            break;
        default:
            out.push_back(sy::apply(kind, sy::sub(x, y), y, s));
            break;
        }
    }
    // With inputs from -3 to 3, x + y runs from -6 to 6, so both segments and both flat ends can
    // be reached.
    out.push_back(*sy::make_table(sy::add(x, y), {-1.0, 0.0, 2.0}, {3.0, -1.0, 4.0}));
    return out;
}

} // namespace

TEST(SymbolicTape, ValuesAndPartialsEqualDirectEvaluationBitForBit)
{
    const sy::Expr x = sy::variable(0, "x"), y = sy::variable(1, "y"), t = sy::variable(2, "time");
    std::vector<sy::Expr> outputs = one_of_each(x, y);
    outputs.push_back(sy::mul(sy::apply(Kind::Sin, t), x)); // a parameter input
    // Inputs are laid out as the variables followed by the parameters: x, y, t. Partials are taken
    // for the first list only; t is read as an input but gets none.
    auto tape = sy::Tape::compile(outputs, {x, y}, {t});
    ASSERT_TRUE(tape.ok()) << tape.error().message;
    ASSERT_EQ(tape->output_count(), outputs.size());
    ASSERT_EQ(tape->input_count(), 3u);

    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> pick(-3.0, 3.0);
    // The caller owns both result buffers, and evaluate fills them through bare pointers, so they
    // must be sized from the tape.
    std::vector<double> out(tape->output_count()), partial(tape->partials().size());
    for (int trial = 0; trial < 200; ++trial) {
        // One vector serves the tape and the direct evaluation because the tape's input order
        // matches the variable indices 0, 1 and 2.
        const std::vector<double> in{pick(rng), pick(rng), pick(rng)};
        tape->evaluate(in.data(), out.data(), partial.data());
        for (size_t o = 0; o < outputs.size(); ++o)
            EXPECT_TRUE(same_bits(out[o], sy::evaluate(outputs[o], in))) << "output " << o;
        for (size_t p = 0; p < partial.size(); ++p) {
            const auto &which = tape->partials()[p];
            const sy::Expr v = which.variable == 0 ? x : y;
            // Equal bits demand more than an equal formula: the tape must perform the same
            // operations in the same order as the evaluated derivative.
            const double direct = sy::evaluate(sy::differentiate(outputs[which.output], v), in);
            EXPECT_TRUE(same_bits(partial[p], direct)) << "partial " << p;
        }
    }
}

TEST(SymbolicTape, ReportsOnlyStructurallyNonzeroPartials)
{
    const sy::Expr x = sy::variable(0, "x"), y = sy::variable(1, "y"), z = sy::variable(2, "z");
    // y only through a comparison, z not at all: neither has a partial.
    const sy::Expr e0 = sy::mul(sy::apply(Kind::Exp, x), sy::apply(Kind::Gt, y, sy::constant(1.0)));
    const sy::Expr e1 = sy::add(y, sy::constant(2.0));
    auto tape = sy::Tape::compile({e0, e1}, {x, y, z});
    ASSERT_TRUE(tape.ok());
    // Four of the six output and variable pairs have a derivative that is zero by structure and
    // are left out, so a partial has to be found by its output and variable fields, not by a fixed
    // position.
    ASSERT_EQ(tape->partials().size(), 2u);
    EXPECT_EQ(tape->partials()[0].output, 0u);
    EXPECT_EQ(tape->partials()[0].variable, 0u);
    EXPECT_EQ(tape->partials()[1].output, 1u);
    EXPECT_EQ(tape->partials()[1].variable, 1u);

    // z still takes its place in the input, though no output uses it. With y = 3 the comparison
    // gives 1, so the first output and its slope are both exp(0.5).
    const double in[] = {0.5, 3.0, 9.0};
    double out[2], partial[2];
    tape->evaluate(in, out, partial);
    EXPECT_EQ(out[0], std::exp(0.5));
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(partial[0], std::exp(0.5));
    EXPECT_EQ(partial[1], 1.0);
}

TEST(SymbolicTape, SharesSubexpressionsBetweenValueAndDerivative)
{
    // exp(x)*... : the derivative reuses exp(x) rather than computing it again.
    const sy::Expr x = sy::variable(0, "x");
    const sy::Expr e = sy::apply(Kind::Exp, sy::mul(x, x));
    auto tape = sy::Tape::compile({e}, {x});
    ASSERT_TRUE(tape.ok());
    // x*x, exp, and the derivative exp*(x+x) [x*1 + 1*x]: x+x and one product.
    EXPECT_EQ(tape->instruction_count(), 4u);
}

TEST(SymbolicTape, CompileErrors)
{
    const sy::Expr x = sy::variable(0, "x"), y = sy::variable(1, "y");
    struct Case {
        std::vector<sy::Expr> outputs, variables;
        std::string message;
    };
    // An output may use listed inputs only, each input may be listed once, and an input has to be
    // a bare variable. Each breach comes back as an error result, with the variable's name in the
    // message where there is one.
    const Case cases[] = {
        {{sy::add(x, y)}, {x}, "variable 'y' is not an input of the tape"},
        {{x}, {x, x}, "variable 'x' is listed twice"},
        {{x}, {sy::add(x, y)}, "a tape input must be a variable"},
    };
    for (const Case &c : cases) {
        auto tape = sy::Tape::compile(c.outputs, c.variables);
        ASSERT_FALSE(tape.ok());
        EXPECT_EQ(tape.error().message, c.message);
    }
}
