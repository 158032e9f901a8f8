// The host's own texts in the chosen language: the documents (log heads and legends, the summary,
// the calibration certificate) and, through the same translation, the console. The compiled
// Russian translation (translations/loghost_ru.ts) is built into the host's resources, so an
// installed or moved host finds it wherever it stands. The driver's texts are the driver's and
// are never translated; numbers keep the decimal point in either language.
#pragma once

#include <QDateTime>
#include <QString>

#include "hostio/host_language.h"

namespace kl58::host {

// Installs the translation of `language` in the application, in place of the one installed
// before (English installs none). False when the Russian translation cannot be loaded: the texts
// then stay English. For the thread that owns the application object.
bool UseHostLanguage(HostLanguage language);

// The language installed last; English before any.
HostLanguage CurrentHostLanguage();

// A date and time as the documents show them: in the short form of the user's locale when its
// language is the documents' one ("25.12.2026 19:17" under ru_RU), else in the form of the
// documents' language itself, so that a Russian document never names a month in Latin letters.
// Empty for an invalid date.
QString DocumentDateTime(const QDateTime& when);
// A date written year first ("2026-12-25", as the LAS file and the job's records keep it), or such
// a date with its time ("2026-12-25T19:17:05"), as the documents show it: in the locale's figures
// in a Russian document ("25.12.2026", "25.12.2026 19:17"), year first in an English one, so that
// no reader has to guess the order of day and month. A text in another form stays as it came.
QString DocumentDate(const QString& written);
// The same to the second, for the console's journal ("25.12.2026 19:17:05" under ru_RU; the date
// in figures, year first, where the locale is C).
QString JournalDateTime(const QDateTime& when);

}  // namespace kl58::host
