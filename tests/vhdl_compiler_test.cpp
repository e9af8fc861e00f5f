// The compiler's front end: each class of error in a design file is
// reported with its message at its place; the statements of a model are
// solved for the quantities they define and ordered by what they use.
#include <gtest/gtest.h>

#include <string>

#include "compile.h"
#include "lower.h"
#include "parser.h"
#include "resolve.h"
#include "symbolic/walk.h"

namespace {

// A model of two electrical terminals, a thermal one and an input, with the
// architecture's declarations on line 10 and its statements on line 12.
std::string model(const std::string &declarations, const std::string &statements)
{
    return "library ieee;\n"
           "use ieee.electrical_systems.all;\n"
           "use ieee.thermal_systems.all;\n"
           "use ieee.math_real.all;\n"
           "entity e is\n"
           "  generic (r : real := 1.0; n : integer := 2; flag : boolean := true);\n"
           "  port (terminal a, b : electrical; terminal t : thermal; quantity x : in real);\n"
           "end entity e;\n"
           "architecture arch of e is\n"
           "  " +
           declarations +
           "\n"
           "begin\n"
           "  " +
           statements +
           "\n"
           "end architecture arch;\n";
}

// One faulty source and the single error expected from it. Lines and columns count from 1.
struct ErrorCase {
    const char *what;
    std::string source;
    int line, col;
    const char *message; // the whole message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.what; }

const ErrorCase kErrors[] = {
    // syntax
    {"missing semicolon", model("quantity v across i through a to b", "i == v / r;"), 11, 1,
     "expected ';', found 'begin'"},
    {"statement without ==", model("quantity v across i through a to b;", "i = v / r;"), 12, 12,
     "expected '==', found ';'"},
    {"stray character", model("quantity v across i through a to b;", "i == v # r;"), 12, 10,
     "unexpected character '#'"},
    {"unterminated extended identifier", model("quantity \\v across i through a to b;", "i == v / r;"), 10, 12,
     "extended identifier without its closing backslash"},
    {"end label of another unit", model("quantity v across i through a to b;", "i == v / r;\nend architecture other;"),
     13, 18, "end label 'other' does not match architecture 'arch'"},
    {"nesting deeper than the stages walk",
     model("quantity v across i through a to b;", "i == " + std::string(300, '(') + "v" + std::string(300, ')') + ";"),
     12, 208, "nested too deeply (more than 200 levels)"},
    // unknown name
    {"unknown quantity", model("quantity v across i through a to b;", "i == w / r;"), 12, 8, "unknown name 'w'"},
    {"math_real function without its package",
     "library ieee;\nuse ieee.electrical_systems.all;\nentity e is port (terminal a, b : electrical);\nend;\n"
     "architecture x of e is\n  quantity v across i through a to b;\nbegin\n  i == exp(v);\nend;\n",
     8, 8, "function 'exp' needs 'use ieee.math_real.all;'"},
    {"unknown terminal in a branch", model("quantity v across i through a to c;", "i == v / r;"), 10, 36,
     "unknown terminal 'c'"},
    {"architecture of an unknown entity", "entity e is end;\narchitecture x of f is begin end;\n", 2, 19,
     "unknown entity 'f'"},
    // nature mismatch in a branch
    {"electrical to thermal", model("quantity v across i through a to t;", "i == v / r;"), 10, 36,
     "nature mismatch in a branch: 'a' is electrical, 't' is thermal"},
    // count of statements against unknowns
    {"one statement for two unknowns", model("quantity v across i through a to b; quantity p : real;", "i == v / r;"),
     9, 14, "the numbers of unknowns and statements differ: 1 through and 1 free quantities, 1 simultaneous statement"},
    {"two statements for one unknown", model("quantity v across i through a to b;", "i == v / r; i == v;"), 9, 14,
     "the numbers of unknowns and statements differ: 1 through and 0 free quantity, 2 simultaneous statements"},
    // unsolvable statement
    {"nonlinear in its only unknown", model("quantity v across i through a to b;", "v == exp(i);"), 12, 3,
     "cannot solve this statement: it is linear in none of 'i'"},
    {"a product of the unknown with itself", model("quantity v across i through a to b;", "v == i * i * r;"), 12, 3,
     "cannot solve this statement: it is linear in none of 'i'"},
    {"a statement about knowns only",
     model("quantity v across i through a to b; quantity p : real;", "i == v / r; v == x;"), 12, 15,
     "this statement mentions no through or free quantity to define"},
    // circular definition
    {"two free quantities defined by each other",
     model("quantity v across i through a to b; quantity p, s : real;", "p == s + v; s == p * 2.0; i == p;"), 12, 3,
     "circular definition: 'p' uses 's' uses 'p'"},
    // type mix
    {"real plus integer", model("quantity v across i through a to b;", "i == v / r + n;"), 12, 14,
     "type mismatch: operator '+' between real and integer; convert with real(...) or integer(...)"},
    {"integer generic as a real statement", model("quantity v across i through a to b;", "i == v; v == n;"), 12, 16,
     "type mismatch: a simultaneous statement equates real expressions, not integer; convert with real(...)"},
    {"real condition", model("quantity v across i through a to b;", "if v use i == v; else i == 0.0; end use;"), 12, 6,
     "type mismatch: the condition of an if statement is boolean, not real"},
    {"boolean in arithmetic", model("quantity v across i through a to b;", "i == v * flag;"), 12, 12,
     "type mismatch: operator '*' takes numbers, not boolean"},
    // unsupported constructs: located, named, not a syntax error
    {"'integ", model("quantity v across i through a to b;", "i == v'integ;"), 12, 10,
     "attribute 'integ is not supported"},
    {"'ltf", model("quantity v across i through a to b;", "i == v'ltf(1.0, 2.0);"), 12, 10,
     "attribute 'ltf is not supported"},
    {"break", model("quantity v across i through a to b;", "break;"), 12, 3, "break statements are not supported"},
    {"process", model("quantity v across i through a to b;", "process begin end process;"), 12, 3,
     "process statements are not supported"},
    {"procedural", model("quantity v across i through a to b;", "procedural is begin end procedural;"), 12, 3,
     "procedural statements are not supported"},
    {"signal declaration", model("signal s : real;", "null;"), 10, 3, "signal declarations are not supported"},
    {"signal assignment", model("quantity v across i through a to b;", "i <= v;"), 12, 5,
     "signal assignments are not supported"},
    {"'dot of a computed quantity",
     model("quantity v across i through a to b; quantity p : real;", "p == v; i == p'dot;"), 12, 18,
     "'dot of 'p', a quantity the model computes, is not supported; take 'dot of across and input quantities"},
    {"'dot times a quantity", model("quantity v across i through a to b;", "i == v * v'dot;"), 12, 3,
     "a 'dot may only be multiplied by generics and constants; write the whole charge inside it, as (c * v)'dot"},
    // unknown package or nature
    {"unknown package", "library ieee;\nuse ieee.hydraulic_systems.all;\n", 2, 10,
     "unknown package 'ieee.hydraulic_systems'"},
    {"unknown library", "library vendor;\n", 1, 9, "unknown library 'vendor'"},
    {"unknown nature",
     "library ieee;\nuse ieee.thermal_systems.all;\nentity e is port (terminal a : hydraulic);\nend;\n", 3, 32,
     "unknown nature 'hydraulic'"},
    {"nature of a package not used", "library ieee;\nentity e is port (terminal a : thermal);\nend;\n", 2, 32,
     "nature 'thermal' needs 'use ieee.thermal_systems.all;'"},
};

class CompileError : public ::testing::TestWithParam<ErrorCase> {};

// compile_source takes the text itself and runs all stages, so one test serves errors of syntax,
// names, types and solving alike. It returns one error, so a row whose source has two mistakes
// depends on which is found first.
TEST_P(CompileError, IsReportedWithItsMessageAtItsPlace)
{
    const ErrorCase &c = GetParam();
    vhdl::Result<std::vector<vhdl::GeneratedModel>> r = vhdl::compile_source(c.source, "m.vhd");
    ASSERT_FALSE(r.ok()) << c.source;
    // The whole message is compared, so a change of wording in the compiler needs the same change
    // in the table.
    EXPECT_EQ(r.error().message, c.message);
    // The message is printed along with a wrong position, to show which error was found there.
    EXPECT_EQ(r.error().at.line, c.line) << r.error().message;
    EXPECT_EQ(r.error().at.col, c.col) << r.error().message;
}

// Each row becomes a test of its own; a new kind of error needs only a new row in kErrors.
INSTANTIATE_TEST_SUITE_P(Classes, CompileError, ::testing::ValuesIn(kErrors));

TEST(Diagnostic, ReadsAsFileLineColumn)
{
    // The error itself holds only line, column and text; the path is joined to it here. The
    // position is given line first.
    EXPECT_EQ(vhdl::format_diagnostic("dir/m.vhd", vhdl::Diagnostic{{3, 14}, "unknown name 'w'"}),
              "dir/m.vhd:3:14: error: unknown name 'w'");
}

// ---- lowering: what each statement is solved into ----

struct SolveCase {
    // The declarations and statements go into model(), so a row can use its generics r, n and
    // flag, its terminals and its input x without declaring them.
    const char *what;
    std::string declarations, statements;
    // quantity name = printed definition, in evaluation order
    std::vector<std::pair<std::string, std::string>> definitions;
    // The expression whose time derivative is added to the static definition of i. The default
    // lets rows without a 'dot leave it out.
    std::string charge_of_i = ""; // printed; empty: none
};

void PrintTo(const SolveCase &c, std::ostream *os) { *os << c.what; }

// Through and free quantities are the unknowns; across quantities and inputs are known. For '2.0 *
// i == v - i' the terms in i are collected to 3 * i, which gives v / 3. In the row with a free
// quantity p, p has the static part v and the charge r * v; multiplying by 3 gives i the static
// part 3 * p and the charge 3 * r * v. A statement that is only a 'dot leaves 0 as the static
// part. An elsif becomes a conditional inside the else branch. Definitions are compared as
// printed, so brackets and number format count: 2.0 prints as 2.
const SolveCase kSolves[] = {
    {"a lone unknown is taken as written", "quantity v across i through a to b;", "i == v / r;", {{"i", "(v / r)"}}},
    {"solved where it enters linearly", "quantity v across i through a to b;", "v == i * r;", {{"i", "(v / r)"}}},
    {"on both sides", "quantity v across i through a to b;", "2.0 * i == v - i;", {{"i", "(v / 3)"}}},
    {"free quantities ordered by use",
     "quantity v across i through a to b; quantity g, p : real;",
     "i == g * v; p == v * v; g == 1.0 / r + p;",
     {{"p", "(v * v)"}, {"g", "((1 / r) + p)"}, {"i", "(g * v)"}}},
    {"if ... use gives a conditional",
     "quantity v across i through a to b;",
     "if v > 0.0 use i == v / r; elsif flag use i == 0.0; else i == v; end use;",
     {{"i", "if((v > 0), (v / r), if(flag, 0, v))"}}},
    {"nested if",
     "quantity v across i through a to b;",
     "if v > 0.0 use if v > 1.0 use i == 1.0; else i == v; end use; else i == 0.0; end use;",
     {{"i", "if((v > 0), if((v > 1), 1, v), 0)"}}},
    {"'dot of an expression is its charge",
     "quantity v across i through a to b;",
     "i == (r * v * v)'dot;",
     {{"i", "0"}},
     "((r * v) * v)"},
    {"a static part and charges",
     "quantity v across i through a to b;",
     "i == v / r + 2.0 * (r * v)'dot + x'dot;",
     {{"i", "(v / r)"}},
     "((2 * (r * v)) + x)"},
    {"charges through a free quantity",
     "quantity v across i through a to b; quantity p : real;",
     "p == r * v'dot + v; i == 3.0 * p;",
     {{"p", "v"}, {"i", "(3 * p)"}},
     "((3 * r) * v)"},
    {"integers convert and divide toward zero",
     "quantity v across i through a to b;",
     "i == v * real(n / 3);",
     {{"i", "(v * trunc((n / 3)))"}}},
};

class Solve : public ::testing::TestWithParam<SolveCase> {};

// The stages are called one by one, each with the result of the one before, and stop short of
// generating C++. An ASSERT after each keeps a failed stage from handing an invalid result to the
// next and prints its message.
TEST_P(Solve, DefinesEachUnknownInOrder)
{
    const SolveCase &c = GetParam();
    vhdl::Result<vhdl::DesignFile> f = vhdl::parse_design_file(model(c.declarations, c.statements));
    ASSERT_TRUE(f.ok()) << f.error().message;
    vhdl::Result<std::vector<vhdl::Model>> m = vhdl::resolve_design_file(f.value());
    ASSERT_TRUE(m.ok()) << m.error().message;
    // model() holds a single architecture, so the first resolved model is the one to lower.
    vhdl::Result<vhdl::ExplicitModel> x = vhdl::lower_model(m->front());
    ASSERT_TRUE(x.ok()) << x.error().message;
    // A vector of pairs and not a map, because the order is part of the result: a definition may
    // use only quantities defined before it. With i using g and g using p, the order has to be p,
    // g, i.
    std::vector<std::pair<std::string, std::string>> got;
    // A definition names its quantity by index into the model's list, so the name is looked up
    // there.
    for (const vhdl::Definition &d : x->definitions)
        got.emplace_back(x->model.quantities[d.quantity].name, ams::symbolic::to_string(d.value));
    EXPECT_EQ(got, c.definitions);
    // Charges are indexed by quantity, not by place in the definitions, so the index comes from
    // the symbol table. at() throws if there is no i, so each row has to declare one.
    const ams::symbolic::Expr &charge = x->charge[x->model.symbols.at("i").index];
    // An empty expression means no charge. It is turned into an empty string here to match the
    // default in SolveCase, so a charge that appears where none is expected fails the test too.
    EXPECT_EQ(charge.empty() ? "" : ams::symbolic::to_string(charge), c.charge_of_i);
}

// The table is turned into one test per row, so a statement that is solved wrongly does not hide
// the rows after it.
INSTANTIATE_TEST_SUITE_P(Statements, Solve, ::testing::ValuesIn(kSolves));

} // namespace
