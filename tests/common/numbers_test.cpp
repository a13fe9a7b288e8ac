/*
 * Checks the number helpers: rounding with ties to even, clamping to 16 and 32 bit ranges, reading
 * the leading number of a string, shortest text for float and double, zero-pattern formatting and
 * the file form of a number. Each table test prints the failing input.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <cmath>

namespace kavrel {
namespace {

TEST(Numbers, RoundHalfEven)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 48.5 gives 48. Other values round
    // to the nearest integer.
    const struct { double in, out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {48.5, 48}, {49.5, 50}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, RoundToIntClampsInsteadOfWrapping)
{
    // Values past the int16 range clamp to 32767 or -32768, and NaN gives 0.
    EXPECT_EQ(RoundToInt16(40000), 32767);
    EXPECT_EQ(RoundToInt16(-40000.7), -32768);
    EXPECT_EQ(RoundToInt16(32767.4), 32767);
    // 12.5 gives 12 by the same ties-to-even rule.
    EXPECT_EQ(RoundToInt16(12.5), 12);
    EXPECT_EQ(RoundToInt16(std::nan("")), 0);
    EXPECT_EQ(RoundToInt(1e30), 2147483647);
}

TEST(Numbers, LeadingNumber)
{
    // Whitespace inside the digits is skipped ("1 2" gives 12, "\t3\n4" gives 34). Reading stops
    // at a second point, a comma or an 'e'. A sign needs digits after it, so "--5" and "." have no
    // number and read as 0.
    const struct { const char* in; double out; bool has; } cases[] = {
        {"  12.5abc", 12.5, true}, {"1 2", 12, true}, {"-.5", -0.5, true}, {"abc", 0, false},
        {"", 0, false}, {" 210 ", 210, true}, {"-5 ", -5, true}, {"\t3\n4", 34, true},
        {"1.2.3", 1.2, true}, {"--5", 0, false}, {"+7", 7, true}, {".", 0, false},
        {"45", 45, true}, {"-99", -99, true}, {"3,5", 3, true}, {"1e3", 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.in)), c.out) << c.in;
        EXPECT_EQ(HasLeadingNumber(QString::fromUtf8(c.in)), c.has) << c.in;
    }
}

TEST(Numbers, LeadingNumberOutOfRange)
{
    // Too small to hold reads as 0, too large as infinity (callers clamp it).
    const std::string zeros(330, '0');
    // 330 zeros push a value past the double range: 1 followed by 330 zeros overflows, and a point
    // with 330 zeros before the 1 underflows.
    const struct { std::string in; double out; } cases[] = {
        {"." + zeros + "1", 0}, {"-." + zeros + "1", 0}, {"0" + zeros + "." + zeros + "1", 0},
        {"1" + zeros, std::numeric_limits<double>::infinity()},
        {"-1" + zeros + ".5", -std::numeric_limits<double>::infinity()},
        {"0001" + zeros, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(QString::fromStdString(c.in)), c.out) << c.in.substr(0, 8);
}

TEST(Numbers, ShortestForms)
{
    // The shortest decimal that reads back as the same float is printed, so 0.1f is "0.1", not its
    // longer double expansion.
    EXPECT_EQ(ShortestFloat(10.5f), "10.5");
    EXPECT_EQ(ShortestFloat(0.1f), "0.1");
    EXPECT_EQ(ShortestFloat(12.24f), "12.24");
    EXPECT_EQ(ShortestFloat(-5.0f), "-5");
    // Negative zero prints without its sign.
    EXPECT_EQ(ShortestFloat(-0.0f), "0");
    EXPECT_EQ(ShortestFloat(100000.0f), "100000");
    EXPECT_EQ(ShortestDouble(210), "210");
    EXPECT_EQ(ShortestDouble(0.3), "0.3");
}

TEST(Numbers, Patterns)
{
    // Zeros before the point set the minimum integer digits and zeros after it the fixed decimals.
    // The exact tie 2.25 gives 2.2 and -1.25 gives -1.2. A result of zero, as for -0.01, has no
    // minus sign.
    const struct { double in; const char* pattern; const char* out; } cases[] = {
        {12, "0.0", "12.0"}, {2.5, "000.0", "002.5"}, {5, "000.0", "005.0"}, {7, "000", "007"},
        {3, "00", "03"}, {12, "00", "12"}, {123, "00", "123"}, {1000, "000.0", "1000.0"},
        {2.25, "0.0", "2.2"}, {2.35, "0.0", "2.4"}, {0.05, "0.0", "0.0"}, {9.96, "0.0", "10.0"},
        {2.5, "000", "002"}, {3.5, "000", "004"}, {-1.25, "0.0", "-1.2"}, {-0.01, "0.0", "0.0"},
        {10.5f, "0.0", "10.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPattern(c.in, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.out))
            << c.in << " " << c.pattern;
}

TEST(Numbers, FileNumberForm)
{
    // A non-negative number gets a leading space in place of the minus sign, and every number gets
    // a trailing space.
    EXPECT_EQ(FileNumber(std::int64_t{210}), " 210 ");
    EXPECT_EQ(FileNumber(10.5f), " 10.5 ");
    // A zero before the point is dropped, so 0.5 is " .5 " and -0.5 is "-.5 ". A plain zero stays
    // " 0 ".
    EXPECT_EQ(FileNumber(0.5f), " .5 ");
    EXPECT_EQ(FileNumber(std::int64_t{-5}), "-5 ");
    EXPECT_EQ(FileNumber(-0.5f), "-.5 ");
    EXPECT_EQ(FileNumber(0.0f), " 0 ");
    EXPECT_EQ(FileNumber(std::int64_t{0}), " 0 ");
    EXPECT_EQ(FileNumber(std::int64_t{16777215}), " 16777215 ");
    EXPECT_EQ(FileNumber(12.24f), " 12.24 ");
}

} // namespace
} // namespace kavrel
