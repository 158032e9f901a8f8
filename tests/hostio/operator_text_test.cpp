// Texts for the operator: the English the terminal prints word for word, and the same text in
// Russian once the host's own translation is loaded, as the host loads it; the system's reasons.
#include <gtest/gtest.h>
#include <locale.h>

#include <QCoreApplication>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "hostio/check_record.h"
#include "hostio/checked_writes.h"
#include "hostio/job_header.h"
#include "hostio/las_reader.h"
#include "hostio/mnemonic_map.h"
#include "hostio/operator_text.h"
#include "hostio/telemetry_file.h"
#include "support/latin_words.h"
#include "support/russian_fixture.h"
#include "support/scratch_folder.h"

namespace kl58::host {
namespace {

using test::EnglishWords;

// Checks that one OperatorText gives two readings: English(), the terminal's fixed wording, and
// Shown(), the same text in the language loaded at the moment. The tests build texts from a source
// with numbered places, from words recognised by their forms and from system error numbers, and
// then catch the errors that real readers throw and take the text back out of them. The fixture
// provides the Russian translation, so a test that wants English or another translator switches to
// it itself.
class OperatorTextTest : public test::InRussian {};

TEST_F(OperatorTextTest, ANestedTextIsEnglishOnTheTerminalAndRussianWhenShown)
{
    // A writer's failure with the system's reason in it, as a full disk gives it.
    const OperatorText text =
        OperatorText::Say("%1: cannot write the plot: %2").Arg("/data/W-17/caliper.png").Arg(SystemReason(ENOSPC));
    // The system's reason is a text in its own right inside the outer one. It therefore follows
    // each reading: C library words here, Russian in the next check, while the path stays as
    // given.
    EXPECT_EQ(text.English(), "/data/W-17/caliper.png: cannot write the plot: No space left on device");
    EXPECT_EQ(text.Shown(), QString::fromUtf8("/data/W-17/caliper.png: не удаётся записать диаграмму: на диске нет места"));
    const OperatorError error(text);
    // An OperatorError reads as English to anyone who knows only std::exception, but carries the
    // whole text, so TextOf can still show it in Russian.
    EXPECT_EQ(std::string(error.what()), text.English());
    EXPECT_EQ(TextOf(error).Shown(), text.Shown());
    // Without the translation the text shows as the terminal prints it.
    UseHostLanguage(HostLanguage::English);
    // The object was made while Russian was loaded and now shows English: translation happens when
    // Shown is called, not when the text is built.
    EXPECT_EQ(text.Shown().toStdString(), text.English());
}

TEST_F(OperatorTextTest, ASourceWithoutATranslationShowsInEnglishWithItsPlacesTranslated)
{
    // Translation goes piece by piece. The outer source has none and stays English, the inner "%1
    // m" has one and gives "1020.5 м", and Verbatim words are left alone.
    const OperatorText text = OperatorText::Say("a text of no translation at %1: %2")
                                  .Arg(OperatorText::Say("%1 m").Arg("1020.5"))
                                  .Arg(OperatorText::Verbatim("the driver's words"));
    EXPECT_EQ(text.English(), "a text of no translation at 1020.5 m: the driver's words");
    EXPECT_EQ(text.Shown(), QString::fromUtf8("a text of no translation at 1020.5 м: the driver's words"));
    // An exception that carries no OperatorText gives its what() as the text, unchanged in any
    // language.
    EXPECT_EQ(TextOf(std::runtime_error("plain")).Shown(), QStringLiteral("plain"));
}

TEST_F(OperatorTextTest, PlacesAreFilledOnceEachInOnePass)
{
    struct Case {
        const char* name;
        OperatorText text;
        const char* english;
    };
    // The third case is the reason for a single pass: filling the places one after another, as
    // chained QString::arg calls do, would find the %2 inside "100%2" and give "100x and x".
    // Places are counted from 1, so %0 is plain text, and a place without an argument stays
    // visible.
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
        // Only sources looked up in the context "OperatorText" are bracketed. For any other the
        // null string tells Qt that this translator has nothing, and the search goes on.
        return std::string_view(context) == "OperatorText" ? QStringLiteral("[%1]").arg(QString::fromUtf8(source)) : QString();
    }
    // A QTranslator with no file loaded reports itself empty, and installTranslator returns false
    // for an empty one.
    bool isEmpty() const override { return false; }
};

TEST_F(OperatorTextTest, PlainWordsAreRecognisedByTheirFormsAndGiveTheSameEnglish)
{
    // Words ending in "(and 3 more)" fit both of the first two forms; the expected result is the
    // longer one, with the count in a place of its own.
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
    // Qt asks the translator installed last first, so this one answers ahead of the Russian.
    ASSERT_TRUE(QCoreApplication::installTranslator(&brackets));
    for (const Case& c : cases) {
        const OperatorText text = OperatorText::Recognised(c.words, FORMS);
        // Whatever was recognised, the English has to come back exactly as it was given.
        EXPECT_EQ(text.English(), c.words);
        EXPECT_EQ(text.Shown().toStdString(), c.recognised);
    }
    // Takes the brackets out again while the object still exists, so that lookups go back to the
    // fixture's translation.
    QCoreApplication::removeTranslator(&brackets);
}

TEST_F(OperatorTextTest, ADamagedRecordingsErrorNamesTheFileAndItsBytesInTheCrewsWords)
{
    test::ScratchFolder scratch("kl58-operator-text");
    const std::filesystem::path file = scratch.folder / "damaged.tlm";
    test::WriteFile(file, "junk that is no recording");
    try {
        // The constructor already reads the start of the file, so the error is expected here
        // without any further call.
        TelemetryReader reader(file);
        FAIL() << "a file of junk was read as a recording";
    } catch (const TelemetryFileError& e) {
        // rfind with position 0 can match only at the very start, so this tests a prefix. What the
        // message goes on to quote from the file is left open.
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
    // A locale object of its own gives strerror_l the C locale's words without changing the locale
    // of the process.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    ASSERT_NE(c, locale_t{});
    for (const int e : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, EIO, EEXIST, ENAMETOOLONG, EMFILE,
                        ENFILE, ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET, EPIPE}) {
        const std::string words = strerror_l(e, c);
        const OperatorText reason = SystemReason(e);
        EXPECT_EQ(reason.English(), words);
        // A reason with no translation would show its English words, so equality here means an
        // entry is missing. The next check also catches one translated only in part.
        EXPECT_NE(reason.Shown().toStdString(), words) << "not translated";
        EXPECT_TRUE(EnglishWords(reason.Shown()).isEmpty()) << words << ": " << reason.Shown().toStdString();
    }
    // EXDEV is not among the translated reasons, so it shows the C library's words even with
    // Russian loaded.
    EXPECT_EQ(SystemReason(EXDEV).Shown().toStdString(), strerror_l(EXDEV, c));
    // The overload for std::error_code has to reach the same reason as the bare number;
    // read_only_file_system is the standard's name for EROFS.
    EXPECT_EQ(SystemReason(std::make_error_code(std::errc::read_only_file_system)).Shown(), SystemReason(EROFS).Shown());
    freelocale(c);
}

// The job folder's readers: what the terminal prints stays as it was, word for word, and the
// console shows the same in Russian with only the names (files, fields, mnemonics) in Latin.
TEST_F(OperatorTextTest, TheJobFoldersReadersSayTheirErrorsInBothLanguages)
{
    test::ScratchFolder scratch("kl58-reader-texts");
    // Only the name is made, not the file, so reading it fails with ENOENT.
    const std::string missing = (scratch.folder / "main.las").string();
    // A call that has to throw, with its full message in both languages. The messages are
    // std::string because one case puts the scratch folder's path in front.
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string english;
        std::string russian;
    };
    const Case cases[] = {
        {"job header of broken JSON", [] { ParseJobHeader("{\"well\": \"W-17\"\n", "job.json"); },
         "job.json: line 2: not valid JSON (unterminated object); correct the job header or write it again with loghost",
         "job.json: строка 2: текст не по правилам JSON (объект не закрыт); исправьте заголовок работы или запишите его заново "
         "программой loghost"},
        {"job header of an unknown field",
         [] { ParseJobHeader(R"({"format": "loghost-job", "version": 1, "wel": "W-17"})", "job.json"); },
         "job.json: unknown field \"wel\"; correct the job header or write it again with loghost",
         "job.json: неизвестное поле «wel»; исправьте заголовок работы или запишите его заново программой loghost"},
        {"job header with a run as text",
         [] { ParseJobHeader(R"({"format": "loghost-job", "version": 1, "run": "2"})", "job.json"); },
         "job.json: \"run\" must be null or a whole number from 1; correct the job header or write it again with loghost",
         "job.json: поле «run» должно содержать null или целое число от 1; исправьте заголовок работы или запишите его "
         "заново программой loghost"},
        {"LAS value no number", [] { ParseLasTable("~C\nDEPT.M :\n~A\n1000.0 x\n", "main.las"); },
         "main.las line 4: a value is no number", "main.las, строка 4: значение — не число"},
        {"LAS row short", [] { ParseLasTable("~C\nDEPT.M :\nR1.MM :\n~A\n1000.0\n", "main.las"); },
         "main.las line 5: the row does not hold one value per curve",
         "main.las, строка 5: в строке не по одному значению на каждую кривую"},
        {"LAS without curves", [] { ParseLasTable("~A\n", "main.las"); },
         "main.las: no curves: it is no LAS file loghost wrote",
         "main.las: нет кривых: это не файл LAS, записанный программой loghost"},
        {"LAS file missing", [&missing] { ReadLasTable(missing); },
         missing + ": cannot be read (No such file or directory)",
         missing + ": не читается (нет такого файла или папки)"},
        {"map line of one name", [] { ParseMnemonicMap("R1\n", "names.txt"); },
         "names.txt line 1: expected two names, the curve's and the company's, and found 1; correct the map of curve names",
         "names.txt, строка 1: ожидались два имени, кривой и заказчика, а найдено: 1; исправьте таблицу имён кривых"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            // Records the failure and goes on, so one reader that accepts bad input does not hide
            // the results of the others.
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const OperatorError& e) {
            // Whole messages are compared, not parts, so any change of wording in a reader shows
            // up here.
            EXPECT_EQ(std::string(e.what()), c.english) << c.name;
            const QString shown = TextOf(e).Shown();
            EXPECT_EQ(shown.toStdString(), c.russian) << c.name;
            // The words listed are names and fixed terms that stay Latin in a Russian message,
            // such as the program's name and the job header's fields. Any other English word means
            // a piece was left untranslated.
            EXPECT_TRUE(EnglishWords(shown, {"loghost", "wel", "run", "null", "JSON", "DEPT"}).isEmpty()) << c.name << ": " << shown.toStdString();
        }
    }
}

}  // namespace
}  // namespace kl58::host
