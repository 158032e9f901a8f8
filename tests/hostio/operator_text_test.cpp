// Texts for the operator: the English the terminal prints word for word, and the same text in
// Russian once the host's own translation is loaded, as the host loads it; the system's reasons.
#include <gtest/gtest.h>
#include <locale.h>

#include <QCoreApplication>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "hostio/checked_writes.h"
#include "hostio/operator_text.h"
#include "hostio/telemetry_file.h"
#include "support/latin_words.h"
#include "support/russian_fixture.h"
#include "support/scratch_folder.h"

namespace kl58::host {
namespace {

using test::EnglishWords;

class OperatorTextTest : public test::InRussian {};

TEST_F(OperatorTextTest, ANestedTextIsEnglishOnTheTerminalAndRussianWhenShown)
{
    // A writer's failure with the system's reason in it, as a full disk gives it.
    const OperatorText text =
        OperatorText::Say("%1: cannot write the plot: %2").Arg("/data/W-17/caliper.png").Arg(SystemReason(ENOSPC));
    EXPECT_EQ(text.English(), "/data/W-17/caliper.png: cannot write the plot: No space left on device");
    EXPECT_EQ(text.Shown(), QString::fromUtf8("/data/W-17/caliper.png: не удаётся записать диаграмму: на диске нет места"));
    const OperatorError error(text);
    EXPECT_EQ(std::string(error.what()), text.English());
    EXPECT_EQ(TextOf(error).Shown(), text.Shown());
    // Without the translation the text shows as the terminal prints it.
    UseHostLanguage(HostLanguage::English);
    EXPECT_EQ(text.Shown().toStdString(), text.English());
}

TEST_F(OperatorTextTest, ASourceWithoutATranslationShowsInEnglishWithItsPlacesTranslated)
{
    const OperatorText text = OperatorText::Say("a text of no translation at %1: %2")
                                  .Arg(OperatorText::Say("%1 m").Arg("1020.5"))
                                  .Arg(OperatorText::Verbatim("the driver's words"));
    EXPECT_EQ(text.English(), "a text of no translation at 1020.5 m: the driver's words");
    EXPECT_EQ(text.Shown(), QString::fromUtf8("a text of no translation at 1020.5 м: the driver's words"));
    EXPECT_EQ(TextOf(std::runtime_error("plain")).Shown(), QStringLiteral("plain"));
}

TEST_F(OperatorTextTest, PlacesAreFilledOnceEachInOnePass)
{
    struct Case {
        const char* name;
        OperatorText text;
        const char* english;
    };
    const Case cases[] = {
        {"in any order", OperatorText::Say("%2 before %1").Arg("one").Arg("two"), "two before one"},
        {"side by side", OperatorText::Say("%1%2").Arg(1).Arg(2), "12"},
        {"a piece holding a place of its own", OperatorText::Say("%1 and %2").Arg("100%2").Arg("x"), "100%2 and x"},
        {"a place with nothing given", OperatorText::Say("%1 of %2").Arg(int64_t{3}), "3 of %2"},
        {"a percent sign that is no place", OperatorText::Say("%1% done, %0 left").Arg(50), "50% done, %0 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text.English(), c.english) << c.name;
}

// A translation that shows each source it is asked for in brackets: what was recognised where.
class Brackets : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return std::string_view(context) == "OperatorText" ? QStringLiteral("[%1]").arg(QString::fromUtf8(source)) : QString();
    }
    bool isEmpty() const override { return false; }
};

TEST_F(OperatorTextTest, PlainWordsAreRecognisedByTheirFormsAndGiveTheSameEnglish)
{
    constexpr const char* FORMS[] = {"rejected: %1 (and %2 more)", "rejected: %1", "line %1: %2: %3", "wrong sum"};
    struct Case {
        const char* words;
        const char* recognised;  // shown with each form in brackets
    };
    const Case cases[] = {
        {"rejected: line 7: wrong sum: 0012 (and 3 more)", "[rejected: [line 7: [wrong sum]: 0012] (and 3 more)]"},
        // A place takes the shortest words that let the rest of its form match.
        {"line 7: wrong sum: a: b", "[line 7: [wrong sum]: a: b]"},
        {"wrong sum", "[wrong sum]"},
        // A place is never empty; words of no form stay as they are.
        {"rejected: ", "rejected: "},
        {"accepted", "accepted"},
    };
    Brackets brackets;
    ASSERT_TRUE(QCoreApplication::installTranslator(&brackets));
    for (const Case& c : cases) {
        const OperatorText text = OperatorText::Recognised(c.words, FORMS);
        EXPECT_EQ(text.English(), c.words);
        EXPECT_EQ(text.Shown().toStdString(), c.recognised);
    }
    QCoreApplication::removeTranslator(&brackets);
}

TEST_F(OperatorTextTest, ADamagedRecordingsErrorNamesTheFileAndItsBytesInTheCrewsWords)
{
    test::ScratchFolder scratch("kl58-operator-text");
    const std::filesystem::path file = scratch.folder / "damaged.tlm";
    test::WriteFile(file, "junk that is no recording");
    try {
        TelemetryReader reader(file);
        FAIL() << "a file of junk was read as a recording";
    } catch (const TelemetryFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": at byte 0: not a telemetry recording: it begins with ", 0), 0u)
            << e.what();
        const QString shown = e.Text().Shown();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(file.string()) +
                                     QString::fromUtf8(": в байте 0: это не запись телеметрии: файл начинается с ")))
            << shown.toStdString();
        EXPECT_TRUE(EnglishWords(shown).isEmpty()) << shown.toStdString();
    }
}

// The reasons a crew meets, in the C locale's words on the terminal whatever the environment's
// locale, and in Russian when shown; any other as the C library gives it.
TEST_F(OperatorTextTest, TheSystemsReasonsAreTheCLocalesWordsAndShownInRussian)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    ASSERT_NE(c, locale_t{});
    for (const int e : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, EIO, EEXIST, ENAMETOOLONG, EMFILE,
                        ENFILE, ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET, EPIPE}) {
        const std::string words = strerror_l(e, c);
        const OperatorText reason = SystemReason(e);
        EXPECT_EQ(reason.English(), words);
        EXPECT_NE(reason.Shown().toStdString(), words) << "not translated";
        EXPECT_TRUE(EnglishWords(reason.Shown()).isEmpty()) << words << ": " << reason.Shown().toStdString();
    }
    EXPECT_EQ(SystemReason(EXDEV).Shown().toStdString(), strerror_l(EXDEV, c));
    EXPECT_EQ(SystemReason(std::make_error_code(std::errc::read_only_file_system)).Shown(), SystemReason(EROFS).Shown());
    freelocale(c);
}

}  // namespace
}  // namespace kl58::host
