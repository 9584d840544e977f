/*
 * Pins down how text is turned into numbers and flags, with one table of texts and expected
 * results for each function. Three functions judge the text as a whole and give no value when it
 * does not fit, while the prefix reader takes what it can and otherwise gives 0.
 */
#include "core/text/TextReading.h"

#include <gtest/gtest.h>

using namespace TextReading;

TEST(TextReading, WholeNumberRoundsHalfToEvenWithinSixteenBits)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked after
    // rounding: 32767.5 becomes 32768, which no longer fits.
    const struct {
        const char* text;
        std::optional<qint16> expected;
    } cases[] = {
        {"5", 5},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {" 7 ", 7},
        {"0.4", 0},
        {"1E1", 10},
        {"+12", 12},
        {".5", 0},
        {"32767", 32767},
        {"-32768", -32768},
        {"32767.5", std::nullopt},
        {"40000", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1a", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    // An empty optional differs from one holding 0, so a refused text cannot pass for a zero.
    for (const auto& c : cases)
        EXPECT_EQ(wholeNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TextReading, NumberTakesTheWholeTextAsOneDecimal)
{
    // One digit beside the point is enough, but an exponent mark needs digits after it.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"5.", 5},
        {"-.5", -0.5},
        {"+0.25", 0.25},
        {"1.5e-3", 0.0015},
        {"2E+2", 200},
        {"\t 3 \n", 3},
        {"007", 7},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3", std::nullopt},
        {"- 1", std::nullopt},
        {"1 e5", std::nullopt},
        {"\xef\xbc\x91", std::nullopt}, // a wide 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TextReading, FlagReadsWordsAnyCaseAndNumbers)
{
    // A number is true unless it is zero, so "-1" is true and "0.0" false.
    const struct {
        const char* text;
        std::optional<bool> expected;
    } cases[] = {
        {"True", true},        {"true", true},
        {"TRUE", true},        {"False", false},
        {"false", false},      {"0", false},
        {"1", true},           {"7", true},
        {"-1", true},          {"0.0", false},
        {" True ", true},      {"", std::nullopt},
        {"yes", std::nullopt}, {"Truee", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flag(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TextReading, NumberPrefixTakesTheLeadingNumberAndIgnoresBlanks)
{
    // Blanks are dropped even between digits, so "1 0" gives 10. Exponents are not read: "1e3"
    // stops at 1.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"7", 7},   {".5", 0.5},    {"1a", 1},  {"", 0},     {"a1", 0},      {"-", 0},
        {"-5", -5}, {"07", 7},      {"99", 99}, {"1 0", 10}, {"2.5.1", 2.5}, {"1,5", 1},
        {"+3", 3},  {" 4", 4},      {"1e3", 1}, {".", 0},    {"-.5", -0.5},  {"+-3", 0},
        {"3.", 3},  {"\t1\n2", 12}, {"..5", 0}, {"5-1", 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(numberPrefix(QString::fromUtf8(c.text)), c.expected) << c.text;
}
