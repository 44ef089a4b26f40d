// The formula language: precedence, integer versus floating-point evaluation, functions, errors.
#include "Formula.h"

#include <GenICam.h>
#include <gtest/gtest.h>

#include <cmath>

using lmgenapi::FValue;
using lmgenapi::Formula;

namespace {

// Variables A=6, B=4, F=2.5, and N names nothing.
Formula parse(const std::string& text)
{
    // The resolver maps A, B and F to slots 0, 1 and 2. It returns -1 for any other name, which
    // the parser refuses (see "N + 1").
    Formula f;
    f.parse(text, [](const std::string& n) { return n == "A" ? 0 : n == "B" ? 1 : n == "F" ? 2 : -1; });
    return f;
}

// The slots hold A = 6 and B = 4 as integers and F = 2.5 as a float. floatMode chooses
// floating-point evaluation.
FValue eval(const std::string& text, bool floatMode)
{
    Formula f = parse(text);
    return f.eval(
        [](int slot) { return slot == 0 ? FValue::ofInt(6) : slot == 1 ? FValue::ofInt(4) : FValue::ofFloat(2.5); },
        floatMode);
}

struct IntCase {
    const char* formula;
    int64_t expected;
};

TEST(GenApiFormula, IntegerModeFollowsStandardPrecedence)
{
    // Integer division truncates toward zero (-7 / 2 = -3). ** is right-associative (2 ** 9 = 512)
    // and binds tighter than unary minus (-4). << is looser than + (1 << 5 = 32). A single = means
    // equality. Literals and sums wrap at 64 bits. The last formula uses (0x01080001 >> 16) & 0xFF
    // = 8, so 6 * 4 * 8 / 8 = 24.
    const IntCase cases[] = {
        {"1 + 2 * 3", 7},           {"(1 + 2) * 3", 9},          {"A - B - 1", 1},
        {"7 / 2", 3},               {"-7 / 2", -3},              {"7 % 4", 3},
        {"2 ** 10", 1024},          {"2 ** 3 ** 2", 512},        {"-2 ** 2", -4},
        {"1 << 4 + 1", 32},         {"0x100 >> 4", 16},          {"0xFF & 0x0F | 0x30", 0x3F},
        {"6 ^ 3", 5},               {"~0", -1},                  {"!0 + !5", 1},
        // '^' binds tighter than '|' and looser than '&'
        {"1 | 2 ^ 3", 1},           {"3 ^ 1 | 2", 2},            {"6 ^ 3 & 1", 7},
        {"1 & 3 ^ 2", 3},
        {"A = 6", 1},               {"A <> 6", 0},               {"A != 5", 1},
        {"A == 6", 1},              {"B < A", 1},                {"B >= A", 0},
        {"A <= 6 && B > 3", 1},     {"0 || 0", 0},               {"1 + 2 = 3", 1},
        {"A > B ? 10 : 20", 10},    {"0 ? 1 : 0 ? 2 : 3", 3},    {"1 ? 0 ? 5 : 6 : 7", 6},
        {"(0 && 1)?2:3", 3},        {"(0x12345678 & 0x10305070)", 0x10305070},
        {"A*B*((0x01080001>>16)&0xFF)/8", 24},
        {"ABS(-5)", 5},             {"SGN(-9)", -1},             {"NEG(3)", -3},
        {"0xffffffffffffffff", -1}, {"9223372036854775807 + 1", INT64_MIN},
        {"  12  ", 12},
    };
    // asRoundedInt turns the evaluated value into an integer for comparison.
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.formula, false).asRoundedInt(), c.expected) << c.formula;
}

struct FloatCase {
    const char* formula;
    double expected;
};

TEST(GenApiFormula, FloatModeAndFunctions)
{
    // ROUND rounds 2.5 up to 3 and takes a second argument for decimal places. PI is accepted with
    // or without parentheses. LG is base 10. % also works on floats.
    const FloatCase cases[] = {
        {"7 / 2", 3.5},          {"F * 2", 5.0},           {"1000000 / A", 1000000.0 / 6},
        {"SQRT(16)", 4.0},       {"TRUNC(-2.7)", -2.0},     {"FLOOR(-2.5)", -3.0},
        {"CEIL(2.1)", 3.0},      {"ROUND(2.5)", 3.0},       {"ROUND(2.346, 2)", 2.35},
        {"SIN(0)", 0.0},         {"COS(0)", 1.0},           {"TAN(0)", 0.0},
        {"ASIN(1)", M_PI / 2},   {"ACOS(1)", 0.0},          {"ATAN(1)", M_PI / 4},
        {"EXP(0)", 1.0},         {"LN(E)", 1.0},            {"LG(1000)", 3.0},
        {"PI()", M_PI},          {"PI", M_PI},              {"E()", std::exp(1.0)},
        {"1.5e3 + .5", 1500.5},  {"2 ** 0.5", std::sqrt(2.0)}, {"5 % 3", 2.0},
        {"ABS(-1.5)", 1.5},      {"SGN(-0.5)", -1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(eval(c.formula, true).asFloat(), c.expected, 1e-9) << c.formula;
    // Integer mode keeps integer operands exact but promotes when a float literal appears.
    EXPECT_TRUE(eval("0.1 * 100", false).isFloat);
    // 0.1 * 105 = 10.5, which rounds to 11.
    EXPECT_EQ(eval("0.1 * 105", false).asRoundedInt(), 11);
}

TEST(GenApiFormula, DivisionByZeroRaises)
{
    // Each zero divisor raises in both modes, including one reached through variables (B - 4 = 0).
    for (const char* f : {"1 / 0", "1 % 0", "A / (B - 4)"}) {
        EXPECT_THROW(eval(f, false), GenICam::InvalidArgumentException) << f;
        EXPECT_THROW(eval(f, true), GenICam::InvalidArgumentException) << f;
    }
    // Edge of two's complement: no trap, no undefined behaviour.
    EXPECT_EQ(eval("(-9223372036854775807 - 1) / -1", false).asInt(), INT64_MIN);
    EXPECT_EQ(eval("(-9223372036854775807 - 1) % -1", false).asInt(), 0);
    // Shifting by 64 or more gives 0.
    EXPECT_EQ(eval("1 << 64", false).asInt(), 0);
}

TEST(GenApiFormula, MalformedTextRaisesInvalidArgument)
{
    // The list covers empty text, a dangling operator, unbalanced parentheses, an unknown
    // variable, a function without parentheses, too many arguments, a ternary without ':', a bare
    // 0x, an unknown function, an unknown character, and PI given an argument.
    for (const char* f : {"", "1 +", "(1 + 2", "1 + 2)", "N + 1", "SQRT 4", "ROUND(1,2,3)", "1 ? 2", "0x",
                          "FOO(1)", "1 $ 2", "PI(3)"})
        EXPECT_THROW(parse(f), GenICam::InvalidArgumentException) << f;
}

TEST(GenApiFormula, DeepNestingIsRefusedNotOverflowed)
{
    // 100000 nested parentheses must be refused with an exception rather than exhaust the stack;
    // 100 levels are still accepted.
    std::string deep(100000, '(');
    deep += "1";
    deep += std::string(100000, ')');
    EXPECT_THROW(parse(deep), GenICam::InvalidArgumentException);
    // A run of 100000 unary minus signs nests just as deeply.
    std::string negs(100000, '-');
    EXPECT_THROW(parse(negs + "1"), GenICam::InvalidArgumentException);
    EXPECT_EQ(eval(std::string(100, '(') + "2" + std::string(100, ')'), false).asInt(), 2);
    // A long flat chain builds a deep tree too; evaluating it must not recurse without bound.
    std::string chain = "1";
    for (int i = 0; i < 100000; ++i)
        chain += "+1";
    // 100000 additions are refused, while 500 are accepted and give 501.
    EXPECT_THROW(parse(chain), GenICam::InvalidArgumentException);
    std::string shortChain = "1";
    for (int i = 0; i < 500; ++i)
        shortChain += "+1";
    EXPECT_EQ(eval(shortChain, false).asInt(), 501);
}

} // namespace
