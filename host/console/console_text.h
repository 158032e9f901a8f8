// The console's own texts, in the language the host installed (see hostio/translation.h): every
// text the console shows or writes into its journal is ConsoleText::tr("…"), in the translation's
// "ConsoleText" context, which the terminal's messages never use.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <optional>
#include <string>

#include "host/driver_module.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {

struct ConsoleText {
    Q_DECLARE_TR_FUNCTIONS(ConsoleText)
};

inline QString Utf8(const std::string& text) { return QString::fromStdString(text); }
// With the decimal point under any locale, as the driver's windows write numbers.
inline QString Fixed(double value, int decimals) { return Utf8(platform::NumberTextFixed(value, decimals)); }
// The same, or a dash for a figure not measured.
inline QString FigureText(const std::optional<double>& value, int decimals)
{
    return value ? Fixed(*value, decimals) : QStringLiteral("—");
}

// The version of the module's record, or that it carries none.
QString ModuleVersion(const DriverModule& module);
// The first line of a pass's journal file: the well, the instrument and the driver module.
QString JournalHeading(const std::string& well, const std::string& type, const std::string& number,
                       const DriverModule& module);
// A problem as the console says it: in the operator's terms, with the console's own action to take
// where it has one; else "error: " and the text.
QString ProblemText(const std::exception& e);
// What a failure says, in the crew's language where the host knows its words (see OperatorText).
QString Shown(const std::exception& e);

}  // namespace kl58::host
