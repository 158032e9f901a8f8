#include "hostio/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace kl58::host {
namespace {

// Where the build puts the compiled translation: among the resources linked into the host.
constexpr const char* RUSSIAN_TRANSLATION = ":/i18n/loghost_ru.qm";

HostLanguage g_language = HostLanguage::English;
QPointer<QTranslator> g_translator;  // a child of the application object, which deletes it last
QPointer<QTranslator> g_toolkit;     // the toolkit's own texts (standard buttons, file dialogs)

QLocale LocaleOf(HostLanguage language)
{
    return language == HostLanguage::Russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
}

}  // namespace

bool UseHostLanguage(HostLanguage language)
{
    for (QPointer<QTranslator>* installed : {&g_translator, &g_toolkit}) {
        if (!*installed) continue;
        QCoreApplication::removeTranslator(*installed);
        delete installed->data();
    }
    g_language = HostLanguage::English;
    if (language == HostLanguage::English) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QString::fromLatin1(RUSSIAN_TRANSLATION)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_translator = translator;
    g_language = language;
    // The toolkit's Russian, where the system has it installed: without it only the standard
    // buttons and the file dialogs stay English.
    auto* toolkit = new QTranslator(QCoreApplication::instance());
    if (toolkit->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(toolkit)) {
        g_toolkit = toolkit;
    } else {
        delete toolkit;
    }
    return true;
}

HostLanguage CurrentHostLanguage() { return g_language; }

namespace {

// The user's locale when its language is the documents' one, else the documents' language's own.
QLocale DocumentLocale()
{
    const QLocale user = QLocale::system();
    const QLocale documents = LocaleOf(g_language);
    return user.language() == documents.language() ? user : documents;
}

}  // namespace

QString DocumentDateTime(const QDateTime& when)
{
    if (!when.isValid()) return QString();
    return DocumentLocale().toString(when, QLocale::ShortFormat);
}

QString DocumentDate(const QString& written)
{
    const QString text = written.trimmed();
    const bool timed = text.contains(QLatin1Char('T'));
    const QDate date = timed ? QDate() : QDate::fromString(text, Qt::ISODate);
    const QDateTime when = timed ? QDateTime::fromString(text, Qt::ISODate) : QDateTime();
    if (!date.isValid() && !when.isValid()) return written;
    if (g_language != HostLanguage::Russian) return date.isValid() ? text : text.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
    return date.isValid() ? DocumentLocale().toString(date, QLocale::ShortFormat) : DocumentDateTime(when);
}

QString JournalDateTime(const QDateTime& when)
{
    if (!when.isValid()) return QString();
    const QLocale locale = DocumentLocale();
    // The C locale's short date names the month; a journal reads better in figures.
    const QString date = locale.language() == QLocale::C ? QStringLiteral("yyyy-MM-dd") : locale.dateFormat(QLocale::ShortFormat);
    return locale.toString(when, date + QStringLiteral(" HH:mm:ss"));
}

}  // namespace kl58::host
