// The library's text form of a date, for the terminal and the exchange files: the local
// wall-clock time "2024-05-17 14:03:21", to the second, as the platform's date conversion gives it.
#pragma once

#include <string>

#include "kl58platform/ole_date.h"

namespace calibr {

using kl58::platform::OleDate;

// Empty for a date the calendar cannot show.
std::string FormatDate(OleDate date);
bool ParseDate(const std::string& text, OleDate& date);

}  // namespace calibr
