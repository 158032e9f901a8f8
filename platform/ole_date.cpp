#include "kl58platform/ole_date.h"

#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>

#include "kl58platform/code_page.h"

namespace kl58::platform {
namespace {

constexpr long SECONDS_PER_MINUTE = 60;
constexpr long SECONDS_PER_HOUR = 60 * SECONDS_PER_MINUTE;
constexpr long SECONDS_PER_DAY = 24 * SECONDS_PER_HOUR;
constexpr int MONTHS_PER_YEAR = 12;
constexpr int DAYS_PER_WEEK = 7;
constexpr int FIRST_YEAR = 100;
constexpr int LAST_YEAR = 9999;
constexpr int TM_YEAR_BASE = 1900;   // std::tm counts years from 1900 and months from 0
constexpr int EPOCH_WEEKDAY = 6;     // 30 December 1899 was a Saturday (tm_wday, Sunday 0)
constexpr size_t TEXT_CAPACITY = 256;  // wide characters; a locale's date and time stay far shorter
constexpr char UNMAPPABLE = '?';     // what a wide-to-ANSI conversion puts for a missing character

// Days from 1 January 1970 of a proleptic Gregorian date; counts in 400-year eras that start on
// 1 March, so that the leap day ends its year.
constexpr long DaysFromCivil(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// The inverse of DaysFromCivil.
constexpr CivilDate CivilFromDays(long days)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

constexpr long OLE_EPOCH = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[MONTHS_PER_YEAR] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A date cut into its day (days from 30 December 1899) and its second of that day.
struct DayAndSecond {
    long day;
    long second;
};

bool SplitOleDate(OleDate date, DayAndSecond& out)
{
    // Written so that a NaN fails too.
    if (!(date > OLE_DATE_FIRST_DAY - 1.0 && date < OLE_DATE_LAST_DAY + 1.0)) return false;
    const double dayPart = std::trunc(date);
    DayAndSecond split{static_cast<long>(dayPart),
                       std::lround(std::fabs(date - dayPart) * SECONDS_PER_DAY)};
    if (split.second == SECONDS_PER_DAY) {  // rounded up to the next midnight
        ++split.day;
        split.second = 0;
    }
    if (split.day > static_cast<long>(OLE_DATE_LAST_DAY)) return false;
    out = split;
    return true;
}

CalendarTime ToCalendar(const DayAndSecond& split)
{
    const CivilDate date = CivilFromDays(split.day + OLE_EPOCH);
    return {date.year,
            date.month,
            date.day,
            static_cast<int>(split.second / SECONDS_PER_HOUR),
            static_cast<int>(split.second % SECONDS_PER_HOUR / SECONDS_PER_MINUTE),
            static_cast<int>(split.second % SECONDS_PER_MINUTE)};
}

std::tm ToTm(const DayAndSecond& split)
{
    const CalendarTime t = ToCalendar(split);
    std::tm tm{};
    tm.tm_year = t.year - TM_YEAR_BASE;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Locales may name the weekday or the day of the year in their formats.
    tm.tm_wday = static_cast<int>(((split.day + EPOCH_WEEKDAY) % DAYS_PER_WEEK + DAYS_PER_WEEK) %
                                  DAYS_PER_WEEK);
    tm.tm_yday = static_cast<int>(split.day + OLE_EPOCH - DaysFromCivil(t.year, 1, 1));
    return tm;
}

// The user's date and time formats are those the environment names (LC_ALL, LC_TIME, LANG), as
// the user's default locale stands behind the date text. They are read into a locale object of
// the module's own: the process's locale belongs to the host, and setlocale is not thread-safe.
// The object is made again only when those variables (or LOCPATH) change; glibc keeps a little
// memory for each locale object made under LOCPATH, so one per call would add up.
class UserTimeLocale {
public:
    // Runs `format` with the locale object, under the lock that keeps it alive meanwhile.
    template <typename Format>
    auto With(Format format)
    {
        std::lock_guard lock(m_mutex);
        const std::string key = EnvironmentKey();
        if (!m_locale || key != m_key) {
            if (m_locale) freelocale(m_locale);
            m_locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
            // A locale the environment names but the machine lacks: the formats of "C".
            if (!m_locale) m_locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
            m_key = key;
        }
        return format(m_locale);
    }

private:
    static std::string EnvironmentKey()
    {
        std::string key;
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "LOCPATH"}) {
            const char* value = std::getenv(name);
            key += value ? value : "";
            key += '\0';
        }
        return key;
    }

    std::mutex m_mutex;
    locale_t m_locale = static_cast<locale_t>(nullptr);
    std::string m_key;
};

UserTimeLocale& GetUserTimeLocale()
{
    static UserTimeLocale locale;  // lives as long as the library; freed with the process
    return locale;
}

// The wide-character formatting reads the locale's formats and names as characters, whatever the
// LC_CTYPE codeset of the process is.
std::wstring FormatWide(OleDate date)
{
    DayAndSecond split;
    if (!SplitOleDate(date, split)) return {};
    const wchar_t* format = split.day == 0 ? L"%X" : split.second == 0 ? L"%x" : L"%x %X";
    const std::tm tm = ToTm(split);
    return GetUserTimeLocale().With([&](locale_t locale) {
        if (!locale) return std::wstring();
        wchar_t text[TEXT_CAPACITY];
        const size_t length = wcsftime_l(text, TEXT_CAPACITY, format, &tm, locale);
        return std::wstring(text, length);
    });
}

void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text) AppendUtf8(static_cast<char32_t>(c), out);
    return out;
}

}  // namespace

bool OleDateToCalendar(OleDate date, CalendarTime& out)
{
    DayAndSecond split;
    if (!SplitOleDate(date, split)) return false;
    out = ToCalendar(split);
    return true;
}

bool CalendarToOleDate(const CalendarTime& t, OleDate& out)
{
    if (t.year < FIRST_YEAR || t.year > LAST_YEAR) return false;
    if (t.month < 1 || t.month > MONTHS_PER_YEAR) return false;
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
    if (t.hour < 0 || t.minute < 0 || t.second < 0) return false;
    if (t.hour >= SECONDS_PER_DAY / SECONDS_PER_HOUR) return false;
    if (t.minute >= SECONDS_PER_HOUR / SECONDS_PER_MINUTE || t.second >= SECONDS_PER_MINUTE) {
        return false;
    }
    const long day = DaysFromCivil(t.year, t.month, t.day) - OLE_EPOCH;
    const double fraction =
        static_cast<double>(t.hour * SECONDS_PER_HOUR + t.minute * SECONDS_PER_MINUTE + t.second) /
        SECONDS_PER_DAY;
    // Before day 0 the fraction still counts forward, so it moves the value away from zero.
    out = day >= 0 ? day + fraction : day - fraction;
    return true;
}

OleDate OleDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    OleDate date = 0.0;
    // A leap second, should the clock report one, stays in the minute it ends.
    const int second = local.tm_sec < SECONDS_PER_MINUTE ? local.tm_sec : SECONDS_PER_MINUTE - 1;
    CalendarToOleDate({local.tm_year + TM_YEAR_BASE, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, second},
                      date);
    return date;
}

std::string FormatOleDate(OleDate date)
{
    return ToUtf8(FormatWide(date));
}

std::string FormatOleDateCp1251(OleDate date)
{
    const std::wstring text = FormatWide(date);
    std::string out;
    if (Utf8ToCp1251(ToUtf8(text), out)) return out;
    // Some character has no place in code page 1251: convert one character at a time.
    for (wchar_t c : text) {
        std::string converted;
        if (Utf8ToCp1251(ToUtf8(std::wstring_view(&c, 1)), converted)) {
            out += converted;
        } else {
            out += UNMAPPABLE;
        }
    }
    return out;
}

}  // namespace kl58::platform
