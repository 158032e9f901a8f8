// OLE Automation dates: known calendar dates both ways, every day of the range against the standard
// library's calendar, rounding, the range limits, the current time, and the text in the user's locale, never the process's.
#include "kl58platform/ole_date.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "support/fixture_locale.h"
#include "kl58platform/code_page.h"

namespace kl58::platform {

// GoogleTest finds this printer by argument-dependent lookup, so it stands outside the unnamed
// namespace below. Without it a failed comparison would show the raw bytes of the struct.
void PrintTo(const CalendarTime& t, std::ostream* os)
{
    *os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':'
        << t.second;
}

namespace {

using test::FixtureLocale;
using test::GetFixtureLocale;
using test::ScopedLocale;

constexpr double SECONDS_PER_DAY = 86400.0;
// Subtracting this turns an OLE day into a day of the Unix calendar: 25569 becomes 0, and day 2, 1
// January 1900, becomes -25567.
constexpr long UNIX_EPOCH_OLE_DAY = 25569;  // 1 January 1970 counted from 30 December 1899

struct KnownDate {
    const char* name;
    OleDate date;
    CalendarTime calendar;
};

// The fractions are exact in binary or built by the same division as the limits, so dates can be
// compared without a tolerance. In -1.25 the whole part picks 29 December and the quarter adds six
// hours forward, giving 06:00. Day 61 is 1 March 1900 because day 33 is 1 February and that month
// has 28 days.
const KnownDate kKnownDates[] = {
    {"day 0", 0.0, {1899, 12, 30, 0, 0, 0}},
    {"1 January 1900", 2.0, {1900, 1, 1, 0, 0, 0}},
    {"noon of day 1", 1.5, {1899, 12, 31, 12, 0, 0}},
    {"1900 has no 29 February", 61.0, {1900, 3, 1, 0, 0, 0}},
    {"1 January 2000", 36526.0, {2000, 1, 1, 0, 0, 0}},
    {"2000 has 29 February", 36585.0, {2000, 2, 29, 0, 0, 0}},
    {"evening of 1 January 2025", 45658.75, {2025, 1, 1, 18, 0, 0}},
    {"before day 0 the fraction counts forward", -1.25, {1899, 12, 29, 6, 0, 0}},
    {"first day", OLE_DATE_FIRST_DAY, {100, 1, 1, 0, 0, 0}},
    {"last second", OLE_DATE_LAST_DAY + 86399 / SECONDS_PER_DAY, {9999, 12, 31, 23, 59, 59}},
};

TEST(OleDateCalendar, KnownDatesBothWays)
{
    for (const KnownDate& row : kKnownDates) {
        SCOPED_TRACE(row.name);
        CalendarTime calendar{};
        ASSERT_TRUE(OleDateToCalendar(row.date, calendar));
        EXPECT_EQ(calendar, row.calendar);
        // This start value lies far outside the range, so a conversion that returned true without
        // writing its result would fail the comparison.
        OleDate date = -1e9;
        ASSERT_TRUE(CalendarToOleDate(row.calendar, date));
        EXPECT_EQ(date, row.date);
    }
}

// Every day from 1 January 100 to 31 December 9999, each at a different second of the day, against
// the proleptic Gregorian calendar of <chrono>.
TEST(OleDateCalendar, EveryDayRoundTripsAndMatchesTheCalendar)
{
    using namespace std::chrono;
    const int64_t first = static_cast<int64_t>(OLE_DATE_FIRST_DAY);
    const int64_t last = static_cast<int64_t>(OLE_DATE_LAST_DAY);
    int64_t failures = 0;
    for (int64_t day = first; day <= last; ++day) {
        // The remainder of a negative number is negative in C++, hence the added 86400. Day -1
        // gives -7919, then 78481, which is 21:48:01. 7919 and 86400 share no factor, so 86400
        // days in a row cover each second of the day once.
        const int64_t second = ((day * 7919) % 86400 + 86400) % 86400;
        const double fraction = static_cast<double>(second) / SECONDS_PER_DAY;
        // The fraction moves away from zero before day 0: six in the morning of day -1 is -1.25,
        // not -0.75, which would be a time on day 0.
        const OleDate date = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
        const year_month_day ymd{sys_days{days{static_cast<days::rep>(day - UNIX_EPOCH_OLE_DAY)}}};
        const CalendarTime expected{static_cast<int>(ymd.year()),
                                    static_cast<int>(static_cast<unsigned>(ymd.month())),
                                    static_cast<int>(static_cast<unsigned>(ymd.day())),
                                    static_cast<int>(second / 3600),
                                    static_cast<int>(second % 3600 / 60),
                                    static_cast<int>(second % 60)};
        CalendarTime calendar{};
        OleDate back = 0.0;
        // The steps stop at the first failure, in which case back may still be 0.0 in the message.
        // The return trip is compared exactly, so both directions must agree to the last bit.
        const bool ok = OleDateToCalendar(date, calendar) && calendar == expected &&
                        CalendarToOleDate(calendar, back) && back == date;
        // The counter rises for each bad day but only the first five are printed, since a
        // systematic error would otherwise write millions of lines.
        if (!ok && ++failures <= 5) {
            ADD_FAILURE() << "day " << day << ": got " << testing::PrintToString(calendar)
                          << ", expected " << testing::PrintToString(expected) << ", back "
                          << back;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(OleDateCalendar, RoundsToTheNearestSecond)
{
    // These rows are checked in one direction, because several dates share one calendar time:
    // -0.25 and 0.25 are both 06:00 on 30 December 1899. In the fourth row day -1 is 29 December,
    // and 86399.6 seconds round to 86400, which carries into 30 December.
    const KnownDate rows[] = {
        {"just under half a second", 1.0 + 0.49 / SECONDS_PER_DAY, {1899, 12, 31, 0, 0, 0}},
        {"just over half a second", 1.0 + 0.51 / SECONDS_PER_DAY, {1899, 12, 31, 0, 0, 1}},
        {"up to the next midnight", 1.0 + 86399.6 / SECONDS_PER_DAY, {1900, 1, 1, 0, 0, 0}},
        {"before day 0, forward to the next midnight", -1.0 - 86399.6 / SECONDS_PER_DAY,
         {1899, 12, 30, 0, 0, 0}},
        {"negative fraction of day 0", -0.25, {1899, 12, 30, 6, 0, 0}},
    };
    for (const KnownDate& row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTime calendar{};
        ASSERT_TRUE(OleDateToCalendar(row.date, calendar));
        EXPECT_EQ(calendar, row.calendar);
    }
}

TEST(OleDateCalendar, RejectsWhatNoCalendarHolds)
{
    const CalendarTime untouched{1, 2, 3, 4, 5, 6};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last value is within the final day, but 86399.7 seconds round up to midnight of 1
    // January 10000. The range therefore has to hold after rounding as well as before it.
    for (OleDate date : {nan, inf, -inf, OLE_DATE_FIRST_DAY - 1.0, OLE_DATE_LAST_DAY + 1.0,
                         OLE_DATE_LAST_DAY + 86399.7 / SECONDS_PER_DAY}) {
        CalendarTime calendar = untouched;
        EXPECT_FALSE(OleDateToCalendar(date, calendar)) << date;
        EXPECT_EQ(calendar, untouched);
    }

    // 1900 and 2100 are divisible by 100 but not by 400, so they have no leap day. Years 99 and
    // 10000 lie just outside the range, and second 60 is refused because there is no room for leap
    // seconds.
    const CalendarTime invalid[] = {
        {1900, 2, 29, 0, 0, 0}, {2100, 2, 29, 0, 0, 0},  {2000, 2, 30, 0, 0, 0},
        {2023, 4, 31, 0, 0, 0}, {2023, 0, 1, 0, 0, 0},   {2023, 13, 1, 0, 0, 0},
        {2023, 1, 0, 0, 0, 0},  {2023, 1, 1, 24, 0, 0},  {2023, 1, 1, 0, 60, 0},
        {2023, 1, 1, 0, 0, 60}, {2023, 1, 1, 0, 0, -1},  {99, 12, 31, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0},
    };
    for (const CalendarTime& calendar : invalid) {
        // An arbitrary valid date, used to show that a refused conversion leaves the output alone.
        OleDate date = 7.0;
        EXPECT_FALSE(CalendarToOleDate(calendar, date)) << testing::PrintToString(calendar);
        EXPECT_EQ(date, 7.0);
    }
}

// The local time, not the universal one: the zone is set five hours east of Greenwich.
TEST(OleDateNowTest, IsTheLocalTime)
{
    constexpr long ZONE_SECONDS = 5 * 3600;
    // Adds the zone before dividing, so time 0 becomes 25569 + 18000 / 86400, about 25569.2083,
    // which is 05:00 on 1 January 1970.
    const auto toOle = [](std::time_t t) {
        return UNIX_EPOCH_OLE_DAY + static_cast<double>(t + ZONE_SECONDS) / SECONDS_PER_DAY;
    };
    std::time_t before, after;
    OleDate now;
    {
        // POSIX counts TZ offsets westward, so -5 means five hours east; the part in angle
        // brackets is just the zone's abbreviation.
        const test::ScopedEnvironment zone("TZ", "<+05>-5");
        tzset();
        before = std::time(nullptr);
        now = OleDateNow();
        after = std::time(nullptr);
    }
    // The zone variable has gone out of scope here, so the C library must read TZ again or later
    // code in this process would keep the test's zone.
    tzset();
    // The two clock readings bracket the call. The slack of 1e-9 day is about 0.09 milliseconds
    // and covers floating-point error, far less than a wrong hour.
    EXPECT_GE(now, toOle(before) - 1e-9);
    EXPECT_LE(now, toOle(after) + 1e-9);
}

// The choice follows the rounded value: day 0 shows the time, even at midnight; another day at
// midnight shows the date; the rest show both.
enum class Shows { Time, Date, DateAndTime };

struct TextRow {
    const char* name;
    OleDate date;
    CalendarTime calendar;  // after rounding
    Shows shows;
    const char* inC;        // the text under the "C" locale
};

// The last row is 0.4 seconds short of day 1. Before rounding it belongs to day 0 and would show a
// time, but it rounds to midnight of 31 December and shows the date alone.
const TextRow kTextRows[] = {
    {"day 0 at midnight shows the time", 0.0, {1899, 12, 30, 0, 0, 0}, Shows::Time, "00:00:00"},
    {"day 0 shows the time alone", 0.75, {1899, 12, 30, 18, 0, 0}, Shows::Time, "18:00:00"},
    {"negative fraction of day 0", -0.25, {1899, 12, 30, 6, 0, 0}, Shows::Time, "06:00:00"},
    {"midnight shows the date alone", 2.0, {1900, 1, 1, 0, 0, 0}, Shows::Date, "01/01/00"},
    {"2000 at midnight", 36526.0, {2000, 1, 1, 0, 0, 0}, Shows::Date, "01/01/00"},
    {"noon of day 1", 1.5, {1899, 12, 31, 12, 0, 0}, Shows::DateAndTime, "12/31/99 12:00:00"},
    {"evening of 1 January 2025", 45658.75, {2025, 1, 1, 18, 0, 0}, Shows::DateAndTime,
     "01/01/25 18:00:00"},
    {"before day 0", -1.25, {1899, 12, 29, 6, 0, 0}, Shows::DateAndTime, "12/29/99 06:00:00"},
    {"rounded to one second", 1.0 + 0.6 / SECONDS_PER_DAY, {1899, 12, 31, 0, 0, 1},
     Shows::DateAndTime, "12/31/99 00:00:01"},
    {"rounded up to midnight", 1.0 - 0.4 / SECONDS_PER_DAY, {1899, 12, 31, 0, 0, 0}, Shows::Date,
     "12/31/99"},
};

// What strftime makes of the date and time formats of the LC_TIME locale `name`, read the way the
// text is, into a locale object of its own (with LOCPATH as the environment has it now).
std::string Strftime(const TextRow& row, const std::string& name)
{
    const locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    // The returned text matches no real date, so a missing locale appears by name in the failed
    // comparison.
    if (!locale) return "no locale " + name;
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so December 1899 is year -1, month 11.
    tm.tm_year = row.calendar.year - 1900;
    tm.tm_mon = row.calendar.month - 1;
    tm.tm_mday = row.calendar.day;
    tm.tm_hour = row.calendar.hour;
    tm.tm_min = row.calendar.minute;
    tm.tm_sec = row.calendar.second;
    // Both formats are copied into strings because the originals belong to the locale object,
    // which is freed below.
    const std::string date = nl_langinfo_l(D_FMT, locale);
    const std::string time = nl_langinfo_l(T_FMT, locale);
    const std::string format = row.shows == Shows::Time   ? time
                               : row.shows == Shows::Date ? date
                                                          : date + " " + time;
    char text[256];
    // strftime_l returns 0 when the result does not fit, which makes the returned string empty.
    const size_t length = strftime_l(text, sizeof text, format.c_str(), &tm, locale);
    freelocale(locale);
    return std::string(text, length);
}

// The user's locale as a login names it: LC_ALL in the environment, and the folder of the
// fixture's compiled locale as LOCPATH when it is the fixture.
class UserLocale {
public:
    explicit UserLocale(const std::string& name) : m_all(std::in_place, "LC_ALL", name) {}
    explicit UserLocale(const FixtureLocale& fixture)
    {
        m_path.emplace("LOCPATH", fixture.folder);
        m_all.emplace("LC_ALL", fixture.name);
    }

private:
    // Stays empty when the locale is given by name alone, which leaves LOCPATH as the environment
    // has it. Declared first, it is destroyed last, after LC_ALL.
    std::optional<test::ScopedEnvironment> m_path;
    std::optional<test::ScopedEnvironment> m_all;
};

// A null locale makes setlocale a query. The result is copied because a later setlocale call may
// overwrite it.
std::string ProcessTimeLocale() { return std::setlocale(LC_TIME, nullptr); }

TEST(OleDateText, CLocale)
{
    const UserLocale user("C");
    for (const TextRow& row : kTextRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatOleDate(row.date), row.inC);
        // The expected texts are plain ASCII, so UTF-8 and code page 1251 give the same bytes.
        EXPECT_EQ(FormatOleDateCp1251(row.date), row.inC);
    }
    EXPECT_EQ(FormatOleDate(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(FormatOleDateCp1251(OLE_DATE_LAST_DAY + 1.0), "");
}

TEST(OleDateText, InstalledLocales)
{
    for (const char* name : {"C.UTF-8", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(name);
        const locale_t installed = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
        // A missing locale is a failure here, not a skip, and moving on avoids repeating it for
        // each row.
        if (!installed) {
            ADD_FAILURE() << name << " is not installed (scripts/setup.sh generates it)";
            continue;
        }
        freelocale(installed);
        const UserLocale user(name);
        for (const TextRow& row : kTextRows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(FormatOleDate(row.date), Strftime(row, name));
        }
    }
    const UserLocale user("ru_RU.UTF-8");
    // A literal text checks the result independently of Strftime, which could share a mistake with
    // the code under test.
    EXPECT_EQ(FormatOleDate(45658.75), "01.01.2025 18:00:00");  // day first
}

// Formats unlike those of "C", with Cyrillic and a character code page 1251 lacks; the process's
// own locale stays "C" meanwhile, in every category.
TEST(OleDateText, LocaleWithItsOwnFormats)
{
    const FixtureLocale& fixture = GetFixtureLocale();
    if (fixture.name.empty()) GTEST_SKIP() << "localedef could not build the test locale";
    const UserLocale user(fixture);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const TextRow& row : kTextRows) {
        SCOPED_TRACE(row.name);
        const std::string expected = Strftime(row, fixture.name);
        EXPECT_EQ(FormatOleDate(row.date), expected);

        std::string replaced = expected;
        // Swaps the character's whole UTF-8 sequence for one question mark, as the conversion to
        // code page 1251 is expected to do. The loop ends because each pass removes one
        // occurrence.
        for (size_t at; (at = replaced.find(test::FIXTURE_NOT_IN_CP1251)) != std::string::npos;) {
            replaced.replace(at, std::string_view(test::FIXTURE_NOT_IN_CP1251).size(), "?");
        }
        EXPECT_EQ(FormatOleDateCp1251(row.date), Cp1251(replaced));
    }
    EXPECT_EQ(FormatOleDate(45658.75), "01.01.2025 г. 18∶00∶00");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

// The process's locale is the host's: the text follows the user's, whatever LC_TIME the process
// chose, and the call leaves that choice as it was.
TEST(OleDateText, ProcessLocaleIsNeitherReadNorChanged)
{
    const FixtureLocale& fixture = GetFixtureLocale();
    if (fixture.name.empty()) GTEST_SKIP() << "localedef could not build the test locale";
    // The process and the user get different locales on purpose: text in the fixture's format
    // would show that the process's LC_TIME had been read.
    const ScopedLocale process(LC_TIME, fixture);
    ASSERT_TRUE(process.ok());
    const UserLocale user("C");
    EXPECT_EQ(FormatOleDate(45658.75), "01/01/25 18:00:00");
    EXPECT_EQ(ProcessTimeLocale(), fixture.name);
}

// A locale the machine lacks gives the formats of "C", not an empty date.
TEST(OleDateText, MissingLocaleFallsBackToC)
{
    const UserLocale user("xx_NOWHERE.UTF-8");
    EXPECT_EQ(FormatOleDate(45658.75), "01/01/25 18:00:00");
}

}  // namespace
}  // namespace kl58::platform
