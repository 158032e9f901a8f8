/*
 * Converts between OLE dates and fixed-width text through the platform's calendar structure. Both
 * directions share one pattern, so the two cannot drift apart in field order or separators.
 */
#include "calibr_date.h"

#include <cstdio>

namespace calibr {
namespace {

constexpr const char* kFormat = "%04d-%02d-%02d %02d:%02d:%02d";
constexpr int kFields = 6;
constexpr size_t kTextLength = 19;  // "yyyy-MM-dd HH:mm:ss"

}  // namespace

std::string FormatDate(OleDate date)
{
    kl58::platform::CalendarTime time{};
    if (!kl58::platform::OleDateToCalendar(date, time)) return {};
    char text[kTextLength + 1];
    std::snprintf(text, sizeof text, kFormat, time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

bool ParseDate(const std::string& text, OleDate& date)
{
    kl58::platform::CalendarTime time{};
    int consumed = 0;
    // %n stores the characters read without counting as a field. "2024-05-17 14:03:1x" fills six
    // fields but stops at 18 of 19, so it is refused.
    const std::string format = std::string(kFormat) + "%n";
    if (text.size() != kTextLength ||
        std::sscanf(text.c_str(), format.c_str(), &time.year, &time.month, &time.day, &time.hour,
                    &time.minute, &time.second, &consumed) != kFields ||
        static_cast<size_t>(consumed) != text.size()) {
        return false;
    }
    return kl58::platform::CalendarToOleDate(time, date);
}

}  // namespace calibr
