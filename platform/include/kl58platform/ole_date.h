// OLE Automation dates: the calibration library's date values, days counted from 30 December 1899
// with the time of day as the fraction, converted to and from the calendar and shown as text in
// the user's own date and time formats.
#pragma once

#include <string>

#include "kl58platform/export.h"

namespace kl58::platform {

// double, days from 30 December 1899 00:00. For negative values the integer part still names the
// day and the absolute value of the fraction counts forward from that day's midnight, so -1.25 is
// 29 December 1899, 06:00.
using OleDate = double;

// Integer parts of the first and the last day an OleDate may hold: 1 January 100 and
// 31 December 9999.
inline constexpr OleDate OLE_DATE_FIRST_DAY = -657434.0;
inline constexpr OleDate OLE_DATE_LAST_DAY = 2958465.0;

// A proleptic Gregorian calendar date with a time of day, to the second.
struct CalendarTime {
    int year;    // 100..9999
    int month;   // 1..12
    int day;     // 1..28, 29, 30 or 31
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..59

    bool operator==(const CalendarTime&) const = default;
};

// The calendar date and time of `date`, rounded to the nearest second (a time that rounds up to
// midnight moves to the following day). False, with `out` untouched, when `date` is not a number
// or lies outside 1 January 100 .. 31 December 9999.
KL58_PLATFORM_API bool OleDateToCalendar(OleDate date, CalendarTime& out);

// The OleDate of a calendar date and time. False, with `out` untouched, when a field is out of
// its range (29 February exists only in leap years: 1900 has none, 2000 has one).
KL58_PLATFORM_API bool CalendarToOleDate(const CalendarTime& time, OleDate& out);

// The current local time (the process's time zone), to the second.
KL58_PLATFORM_API OleDate OleDateNow();

// `date` as text in the user's formats, UTF-8: the short date and
// the time of day separated by one blank; 30 December 1899 (day 0) shows the time of day alone,
// any other day at exactly midnight the date alone. Rounded to the nearest second; empty when
// OleDateToCalendar fails.
//
// The formats are the user's (%x and %X of the LC_TIME locale that the environment names:
// LC_ALL, LC_TIME or LANG), read into a locale object of the library's own and read anew when
// those variables change; the process's own locale is
// neither read nor changed, so any thread may call. A locale the machine lacks gives the formats
// of "C".
KL58_PLATFORM_API std::string FormatOleDate(OleDate date);

// The same text in code page 1251, for the host boundary. A character of the locale's text that
// code page 1251 cannot hold becomes '?'.
KL58_PLATFORM_API std::string FormatOleDateCp1251(OleDate date);

}  // namespace kl58::platform
