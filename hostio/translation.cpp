#include "hostio/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace kl58::host {
namespace {

// Where the build puts the compiled translation: among the resources linked into the host.
constexpr const char* RUSSIAN_TRANSLATION = ":/i18n/loghost_ru.qm";

HostLanguage g_language = HostLanguage::English;
QPointer<QTranslator> g_translator;  // a child of the application object, which deletes it last

QLocale LocaleOf(HostLanguage language)
{
    return language == HostLanguage::Russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
}

}  // namespace

bool UseHostLanguage(HostLanguage language)
{
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator;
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
    return true;
}

HostLanguage CurrentHostLanguage() { return g_language; }

QString DocumentDateTime(const QDateTime& when)
{
    if (!when.isValid()) return QString();
    const QLocale user = QLocale::system();
    const QLocale documents = LocaleOf(g_language);
    return (user.language() == documents.language() ? user : documents).toString(when, QLocale::ShortFormat);
}

}  // namespace kl58::host
