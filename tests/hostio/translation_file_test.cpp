// The Russian translation of the host's texts: complete, free of English words, with the
// placeholders of each source text, and current with the sources (lupdate run afresh over them
// finds nothing new and nothing gone).
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace kl58::test {
namespace {

struct TsEntry {
    QString context;
    QString source;
    QString translation;
    QString type;  // the translation's type attribute: "unfinished", "vanished", "obsolete" or empty

    std::string Name() const { return (context + " / \"" + source + "\"").toStdString(); }
};

std::vector<TsEntry> ReadTs(const std::filesystem::path& path, std::string& error)
{
    std::vector<TsEntry> entries;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path.string();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            entries.push_back({context, {}, {}, {}});
        } else if (xml.name() == u"source" && !entries.empty()) {
            entries.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !entries.empty()) {
            entries.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            entries.back().translation = xml.readElementText();
        }
    }
    if (xml.hasError()) error = path.string() + ": " + xml.errorString().toStdString();
    return entries;
}

std::set<QString> Placeholders(const QString& text)
{
    std::set<QString> out;
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]+"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();) out.insert(it.next().captured());
    return out;
}

// What a Russian document may keep in Latin letters: the names of the coefficients, the formula's
// terms, the curves and the file format.
bool LatinNameAllowed(const QString& word)
{
    // Names of the arms and coefficients, and of file kinds (LAS, PNG, PDF, the recording's .tlm).
    static const QRegularExpression name(QStringLiteral("^([ab][1-4]|Ri|ai|ri|bi|R[1-4]|LAS|PNG|PDF|tlm)$"));
    return name.match(word).hasMatch();
}

TEST(TranslationFile, EveryEntryIsFinishedInRussianWithTheSourcesPlaceholders)
{
    std::string error;
    const std::vector<TsEntry> entries = ReadTs(KL58_TRANSLATION_FILE, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(entries.empty());
    // A word not led by a %: the progress bar's %v and %m are placeholders, not words.
    static const QRegularExpression latin(QStringLiteral("(?<!%)[A-Za-z][A-Za-z0-9]*"));
    for (const TsEntry& e : entries) {
        EXPECT_TRUE(e.type.isEmpty()) << e.Name() << " is " << e.type.toStdString();
        EXPECT_FALSE(e.translation.trimmed().isEmpty()) << e.Name();
        EXPECT_EQ(Placeholders(e.translation), Placeholders(e.source)) << e.Name();
        for (auto it = latin.globalMatch(e.translation); it.hasNext();) {
            const QString word = it.next().captured();
            EXPECT_TRUE(LatinNameAllowed(word)) << e.Name() << ": \"" << word.toStdString() << "\" in Latin letters";
        }
    }
}

// lupdate over the sources, with the options of the build's update_translations, into a copy:
// a text added to the sources comes back unfinished, one removed from them vanished.
TEST(TranslationFile, HoldsEveryTextOfTheSourcesAndNoOther)
{
    ScratchFolder scratch("kl58-ts");
    const std::filesystem::path copy = scratch.folder / "loghost_ru.ts";
    std::filesystem::copy_file(KL58_TRANSLATION_FILE, copy);
    const std::string command = std::string("'") + KL58_LUPDATE + "' -silent " + KL58_LUPDATE_OPTIONS + " @'" +
                                KL58_TRANSLATED_SOURCES_LIST + "' -ts '" + copy.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string error;
    const std::vector<TsEntry> refreshed = ReadTs(copy, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<TsEntry> committed = ReadTs(KL58_TRANSLATION_FILE, error);
    for (const TsEntry& e : refreshed) {
        EXPECT_NE(e.type, u"unfinished") << e.Name() << " is in the sources but not translated";
        EXPECT_NE(e.type, u"vanished") << e.Name() << " is translated but no longer in the sources";
        EXPECT_NE(e.type, u"obsolete") << e.Name() << " is obsolete";
    }
    EXPECT_EQ(refreshed.size(), committed.size());
}

}  // namespace
}  // namespace kl58::test
