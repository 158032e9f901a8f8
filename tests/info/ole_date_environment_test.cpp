// The first date text of a process that never chose its LC_TIME takes the user's from the
// environment, and a process that chose one keeps it. Each case needs a process of its own, where
// no text has been formatted yet: a death test re-runs the program for it.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "info/fixture_locale.h"
#include "kl58platform/ole_date.h"

namespace kl58::platform {
namespace {

using test::GetFixtureLocale;

constexpr OleDate EVENING = 45658.75;  // 1 January 2025, 18:00

// Exits 0 when the text of EVENING is what strftime makes of the LC_TIME now in force and that
// LC_TIME is `expectedLocale`; otherwise says why on stderr and exits 1.
[[noreturn]] void CheckTextFollows(const std::string& expectedLocale)
{
    const std::string text = FormatOleDate(EVENING);
    const std::string current = std::setlocale(LC_TIME, nullptr);
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mday = 1;
    tm.tm_hour = 18;
    const std::string format = std::string(nl_langinfo(D_FMT)) + " " + nl_langinfo(T_FMT);
    char expected[256];
    expected[std::strftime(expected, sizeof expected, format.c_str(), &tm)] = '\0';
    if (current == expectedLocale && text == expected) std::exit(0);
    std::cerr << "LC_TIME " << current << ", text \"" << text << "\", expected \"" << expected
              << "\"";
    std::exit(1);
}

class OleDateEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (GetFixtureLocale().name.empty()) GTEST_SKIP() << "localedef could not build the test locale";
    }
};

TEST_F(OleDateEnvironment, ProcessStillInCTakesTheEnvironmentsLocale)
{
    EXPECT_EXIT(
        {
            setenv("LOCPATH", GetFixtureLocale().folder.c_str(), 1);
            setenv("LC_ALL", GetFixtureLocale().name.c_str(), 1);
            CheckTextFollows(GetFixtureLocale().name);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(OleDateEnvironment, LocaleChosenByTheProcessStays)
{
    EXPECT_EXIT(
        {
            setenv("LOCPATH", GetFixtureLocale().folder.c_str(), 1);
            setenv("LC_ALL", "C", 1);
            std::setlocale(LC_TIME, GetFixtureLocale().name.c_str());
            setenv("LC_ALL", "POSIX", 1);  // what the environment would give instead
            CheckTextFollows(GetFixtureLocale().name);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kl58::platform
