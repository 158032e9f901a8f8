// Numbers as text with the decimal point: printf's %g and %f of the "C" locale and strtod's
// reading, with a numeric locale in force whose decimal separator is a comma.
#include "kl58platform/c_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "support/fixture_locale.h"

namespace kl58::platform {
namespace {

// The locale member is built with the fixture, so the comma is already in force when SetUp and the
// test body run.
class CNumbers : public testing::Test {
protected:
    void SetUp() override
    {
        if (!comma.ok()) GTEST_SKIP() << "localedef could not build the test locale";
        char printed[16];
        // Without this probe a locale that kept the point would let the tests pass and prove
        // nothing.
        std::snprintf(printed, sizeof printed, "%g", 1.5);
        ASSERT_STREQ(printed, "1,5");  // the comma is in force
    }
    test::ScopedLocale comma{LC_NUMERIC, test::GetFixtureLocale()};
};

TEST_F(CNumbers, FormatsAsTheCLocaleDoes)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The texts are made while the table is built, under the comma locale. The second argument of
    // NumberTextG counts significant digits, so 123456.7 at 6 gives 123457. That of
    // NumberTextFixed counts decimals, and its third is a minimum width: 34.87610 rounds to 35 and
    // gets five blanks to fill 7.
    const Row rows[] = {
        {"coefficient at 15 digits", NumberTextG(1.2241659580211, 15), "1.2241659580211"},
        {"double's full 15 digits", NumberTextG(1.0 / 3.0, 15), "0.333333333333333"},
        {"trailing zeros dropped", NumberTextG(0.5, 6), "0.5"},
        {"six digits round", NumberTextG(123456.7, 6), "123457"},
        {"exponent form", NumberTextG(1.5e-7, 6), "1.5e-07"},
        {"negative", NumberTextG(-13.3333333333333, 15), "-13.3333333333333"},
        {"infinite", NumberTextG(-inf, 15), "-inf"},
        {"not a number", NumberTextG(std::nan(""), 6), "nan"},
        {"no decimals, rounded", NumberTextFixed(583.6, 0), "584"},
        {"half to even, as printf", NumberTextFixed(0.5, 0), "0"},
        {"width pads on the left", NumberTextFixed(34.87610, 0, 7), "     35"},
        {"wider text is not cut", NumberTextFixed(12345678.0, 0, 7), "12345678"},
        {"two decimals", NumberTextFixed(215.9, 2), "215.90"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST_F(CNumbers, ReadsAsStrtodOfTheCLocale)
{
    struct Row {
        const char* text;
        bool ok;
        double value;
    };
    // White space may stand on either side of a number, but the rest of the text must be used up:
    // "1.5 2" is refused although it begins with a valid number.
    const Row rows[] = {
        {"1.5", true, 1.5},
        {"  -2.25\t", true, -2.25},
        {"+7", true, 7.0},
        {"1e3", true, 1000.0},
        {"1.2241659580211", true, 1.2241659580211},
        {"1,5", false, 0},   // the comma is never a decimal separator
        {"", false, 0},
        {"   ", false, 0},
        {"1.5x", false, 0},
        {"1.5 2", false, 0},
        {"+-1", false, 0},
        {"1e999", false, 0},  // beyond a double
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The value -99 occurs in no row, so it shows that a refused text leaves the caller's
        // variable untouched.
        double value = -99.0;
        EXPECT_EQ(ParseNumberText(row.text, value), row.ok);
        EXPECT_EQ(value, row.ok ? row.value : -99.0);
    }
    double value = 0;
    // A spelled-out infinity is accepted, whereas 1e999, which only overflows to one, is refused
    // above.
    ASSERT_TRUE(ParseNumberText("inf", value));
    EXPECT_TRUE(std::isinf(value));
}

}  // namespace
}  // namespace kl58::platform
