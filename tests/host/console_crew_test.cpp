// The console as a crew uses it: in the language of its locale (this suite runs once more under
// ru_RU.UTF-8), numbers with the decimal point either way, the Start pass dialog as they type in
// it, and Quit that ends the application in every state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <string>

#include "host/console/job_actions.h"
#include "host/console_fixture.h"
#include "hostio/job_header.h"
#include "hostio/pass_record.h"
#include "simulator/line_client.h"
#include "support/latin_words.h"
#include "host/console/console_text.h"
#include "host/pass_outputs.h"

namespace {

using namespace kl58::host;
using kl58::test::Console;
using kl58::test::WaitFor;
namespace fs = std::filesystem;

// The console's questions as they show, their text and buttons noted, answered with `answer`:
// the click is posted as the box shows, so it comes before the dialog operator's look (which would
// close it unanswered).
struct Asked {
    QString text;
    QStringList buttons;
};
class Answerer : public QObject {
public:
    Answerer(QMessageBox::StandardButton answer, std::function<void(QMessageBox&)> look = {})
        : m_answer(answer), m_look(std::move(look))
    {
        qApp->installEventFilter(this);
    }
    ~Answerer() override { qApp->removeEventFilter(this); }
    std::vector<Asked> asked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && box->button(m_answer)) {
            Asked a{box->text(), {}};
            for (QAbstractButton* b : box->buttons()) a.buttons << b->text();
            asked.push_back(a);
            if (m_look) m_look(*box);
            QMetaObject::invokeMethod(box->button(m_answer), &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QMessageBox::StandardButton m_answer;
    std::function<void(QMessageBox&)> m_look;
};

// Runs `act` from the application's own loop until the loop returns; 99 when it had not
// returned after a minute.
int RunApplication(const std::function<void()>& act)
{
    QTimer::singleShot(0, act);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    return QApplication::exec();
}

void ExpectNoTemporaryFile(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

using Crew = kl58::test::ConsoleInLocale;

TEST_F(Crew, TheConsoleItsQuestionAndItsJournalSpeakTheLocalesLanguageWithTheDecimalPoint)
{
    HostOptions o = Pass(russian ? "ru.las" : "en.las");
    o.toMm = 1400000;  // far longer than the test waits
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    QStringList menus;
    for (QAction* a : window.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, russian ? QStringList({"&Запись", "&Прибор", "&Вид"}) : QStringList({"&Pass", "&Instrument", "&View"}));
    QStringList captions;
    for (QLabel* l : window.findChildren<QLabel*>()) captions << l->text();
    EXPECT_TRUE(captions.contains(Say("Depth, m", "Глубина, м"))) << captions.join(" | ").toStdString();
    EXPECT_TRUE(captions.contains(Say("Limit switch", "Концевой выключатель")));

    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.State() == ConsoleState::Logging; })) << window.JournalText().toStdString();
    EXPECT_EQ(window.StateText(), Say("logging 1000.00 → 1400.00 m", "запись 1000.00 → 1400.00 м"));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 100; }));
    QApplication::processEvents();
    Screenshot(window, russian ? "ru_1_pass" : "en_1_pass");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1\\d\\d\\d\\.\\d\\d$")).match(window.Readout("depth")).hasMatch())
        << window.Readout("depth").toStdString();

    // Quit during the pass asks, in the crew's words and with the toolkit's buttons in them too.
    Answerer no(QMessageBox::No, [&](QMessageBox& box) { Screenshot(box, russian ? "ru_2_quit_question" : "en_2_quit_question"); });
    std::vector<Asked>& asked = no.asked;
    window.close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Say("A pass is running. Stop it, write its files and quit?",
                                 "Идёт запись. Остановить её, записать файлы и выйти?"));
    asked[0].buttons.sort();
    EXPECT_EQ(asked[0].buttons, russian ? QStringList({"&Да", "&Нет"}) : QStringList({"&No", "&Yes"}));
    ASSERT_EQ(window.State(), ConsoleState::Logging);

    // Stopped part-way, the state says where, and the figures have the point.
    window.StopPass();
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    const QRegularExpression stopped(Say("^stopped at (1\\d\\d\\d\\.\\d) m: \\d+ frames converted, \\d+ null$",
                                         "^остановлено на (1\\d\\d\\d\\.\\d) м: кадров пересчитано \\d+, пустых \\d+$"));
    const QRegularExpressionMatch match = stopped.match(window.StateText());
    ASSERT_TRUE(match.hasMatch()) << window.StateText().toStdString();
    EXPECT_NEAR(match.captured(1).toDouble(), window.Readout("depth").toDouble(), 0.051);
    Screenshot(window, russian ? "ru_3_stopped" : "en_3_stopped");

    // The journal file: its heading, then every entry dated to the second in the locale's form.
    const std::string journal = home->Read("journal.txt");
    const QStringList lines = QString::fromStdString(journal).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines[0], Say("Journal of the pass: well Тестовая-1, instrument КЛ-58-Р № 58, driver module version ",
                            "Журнал записи: скважина Тестовая-1, прибор КЛ-58-Р № 58, версия модуля драйвера ") +
                            QString::fromStdString(module->Version()));
    const QRegularExpression dated(russian ? QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\S")
                                           : QStringLiteral("^\\d\\d\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S"));
    int entries = 0;
    for (const QString& line : lines.mid(1)) {
        if (line.startsWith(QLatin1Char(' '))) continue;  // a continuation line of an entry
        EXPECT_TRUE(dated.match(line).hasMatch()) << line.toStdString();
        ++entries;
    }
    EXPECT_GT(entries, 5);
    EXPECT_NE(journal.find(Say("Stop pass", "Остановить запись").toStdString()), std::string::npos);
    EXPECT_NE(journal.find(Say("written: ", "записан файл: ").toStdString()), std::string::npos);
}

// An instrument with no calibration is refused with the console's own action, never a command line.
TEST_F(Crew, AnUncalibratedInstrumentIsRefusedWithTheConsolesOwnAction)
{
    HostOptions o = Pass("uncalibrated.las");
    o.number = "4711";
    ConsoleWindow window(o, *module, op.get());
    window.show();
    EXPECT_FALSE(window.StartPass(o));
    ASSERT_EQ(window.State(), ConsoleState::Failed);
    EXPECT_TRUE(window.StateText().startsWith(Say("instrument 4711 has no usable calibration: ",
                                                  "у прибора 4711 нет годной калибровки: ")))
        << window.StateText().toStdString();
    EXPECT_TRUE(window.StateText().contains(Say("Calibrate… in the Instrument menu", "Калибровка… в меню Прибор")));
    EXPECT_FALSE(window.StateText().contains("loghost")) << window.StateText().toStdString();
    EXPECT_FALSE(window.StateText().contains("--")) << window.StateText().toStdString();
    QApplication::processEvents();
    Screenshot(window, russian ? "ru_4_uncalibrated" : "en_4_uncalibrated");

    // Setup left with no number (the library gave none to choose from): said so, with no gap
    // where the number would stand.
    const QString unnumbered = ProblemText(InstrumentUncalibrated("", CalibrationVerdict{false, OperatorText::Verbatim("x")}));
    EXPECT_TRUE(unnumbered.startsWith(Say("no instrument number was chosen in Setup", "в окне настройки не выбран номер прибора")))
        << unnumbered.toStdString();
    EXPECT_TRUE(unnumbered.contains(Say("Instrument…", "«Прибор…»"))) << unnumbered.toStdString();
}

// The tool behind a line (kl58-sim), the line cut once during the pass: the progress bar shows
// the tool's report, and the journal the bring-up and where the line was lost and restored, all in
// the crew's words.
TEST_F(Crew, TheToolsReportAndALostLineAreToldInTheLocalesLanguage)
{
    kl58::test::SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--from", "1000", "--to", "1020",
                                "--rate", "100", "--cut-after", "2.5"});
    HostOptions o = Pass(russian ? "ru_line.las" : "en_line.las");
    o.link = sim.where;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(window.Options())) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::BringingUp; }));
    ASSERT_EQ(window.State(), ConsoleState::Logging) << window.JournalText().toStdString();
    const QString loaded = Say("program loaded: 620 lines, 5 sections verified", "программа загружена: строк 620, проверено разделов 5");
    EXPECT_EQ(window.Progress().format(), loaded);
    QApplication::processEvents();
    Screenshot(window, russian ? "ru_7_line_pass" : "en_7_line_pass");
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::Logging; }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_EQ(sim.Stop().at("cuts"), 1);
    const QString journal = window.JournalText();
    EXPECT_TRUE(journal.contains(Say("instrument is up: ", "прибор запущен: ") + loaded)) << journal.toStdString();
    const QRegularExpression lost(Say("line lost at 10\\d\\d\\.\\d m, restored at 10\\d\\d\\.\\d m",
                                      "линия связи потеряна на 10\\d\\d\\.\\d м, восстановлена на 10\\d\\d\\.\\d м"));
    EXPECT_TRUE(lost.match(journal).hasMatch()) << journal.toStdString();
    if (russian) {
        EXPECT_EQ(kl58::test::EnglishWords(journal), QStringList()) << journal.toStdString();
    }
}

// The tool falls silent in the middle of a pass (it lost its program), and then a damaged
// recording is opened: the state line and the journal say what happened in the crew's words, the
// kept recording with the command that replays it.
TEST_F(Crew, ASilentToolAndADamagedRecordingAreToldInTheLocalesLanguage)
{
    HostOptions o = Pass(russian ? "ru_silent.las" : "en_silent.las");
    o.toMm = 1400000;
    o.rateHz = 2000.0;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 300; })) << window.JournalText().toStdString();
    ASSERT_NE(window.Tool(), nullptr);
    window.Tool()->PowerCycle();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Failed);
    const QString state = window.StateText();
    EXPECT_TRUE(state.startsWith(Say("error: the instrument stopped sending frames at 10",
                                     "ошибка: прибор перестал передавать кадры на глубине 10")))
        << state.toStdString();
    EXPECT_TRUE(state.contains(Say(" m (the tool: powered up: no program); the pass ends there. The pass's files were not written.",
                                   " м (прибор: питание включено: программы нет); запись на этом закончена. Файлы записи не созданы.")))
        << state.toStdString();

    const fs::path damaged = home->Path(russian ? "ru_damaged.tlm" : "en_damaged.tlm");
    home->Write(damaged.filename().string(), "junk that is no recording");
    EXPECT_FALSE(window.OpenRecording(damaged));
    const QString journal = window.JournalText();
    EXPECT_TRUE(journal.contains(Say("error: ", "ошибка: ") + QString::fromStdString(damaged.string()) +
                                 Say(": at byte 0: not a telemetry recording: it begins with ",
                                     ": в байте 0: это не запись телеметрии: файл начинается с ")))
        << journal.toStdString();
    QApplication::processEvents();
    Screenshot(window, russian ? "ru_8_silent_tool" : "en_8_silent_tool");
    // The terminal's command line that replays the kept recording is a name, as a path is.
    const QStringList commandLine{QStringLiteral("loghost"), QStringLiteral("replay")};
    if (russian) {
        EXPECT_EQ(kl58::test::EnglishWords(journal, commandLine), QStringList()) << journal.toStdString();
    }
}

// The operator types "1000,5" (the comma of a Russian keyboard), a point elsewhere, the instrument's
// number and asks for the PDF: the pass logs that interval of that instrument into both files, and
// the next dialog offers the PDF again.
TEST_F(Crew, TheStartPassDialogTakesACommaOrAPointTheNumberAndThePdf)
{
    HostOptions o = Pass("typed.las");
    o.number.reset();  // the console's default instrument, not the calibrated one
    o.png.clear();
    ConsoleWindow window(o, *module, op.get());
    window.show();
    bool seen = false;
    auto fill = [&](bool accept) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        seen = true;
        auto* pdf = dialog->findChild<QCheckBox*>(QStringLiteral("pdf"));
        // The recording every live pass makes, where it makes it.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("recording"))->text(),
                  QString::fromStdString(home->Path("typed.tlm").string()));
        if (!accept) {
            EXPECT_TRUE(pdf->isChecked()) << "the PDF choice is remembered";
            Screenshot(*dialog, russian ? "ru_5_pass_dialog" : "en_5_pass_dialog");
            dialog->reject();
            return true;
        }
        // Figures the pass cannot take: the dialog stays and says so in the crew's words, naming
        // its own fields, not the command line's options.
        struct Typo {
            const char* from;
            const char* to;
            const char* step;
            const char* english;
            const char* russianText;
        };
        for (const Typo& t : {Typo{"1000,5x", "1003.5", "0.1", "bad value for «From, m»: \"1000.5x\"",
                                   "неверное значение «От, м»: «1000.5x»"},
                              Typo{"1003,5", "1003.5", "0.1", "«From, m» and «To, m» are the same depth",
                                   "«От, м» и «До, м» — одна и та же глубина"},
                              Typo{"1000,5", "1003.5", "0,7", "the depth step does not divide the range from «From, m» to «To, m»",
                                   "шаг по глубине не укладывается целое число раз в интервал от «От, м» до «До, м»"}}) {
            dialog->findChild<QLineEdit*>(QStringLiteral("from"))->setText(QString::fromUtf8(t.from));
            dialog->findChild<QLineEdit*>(QStringLiteral("to"))->setText(QString::fromUtf8(t.to));
            dialog->findChild<QLineEdit*>(QStringLiteral("step"))->setText(QString::fromUtf8(t.step));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            const QString problem = dialog->findChild<QLabel*>(QStringLiteral("problem"))->text();
            EXPECT_TRUE(dialog->isVisible()) << t.from;
            EXPECT_TRUE(problem.contains(Say(t.english, t.russianText))) << problem.toStdString();
            EXPECT_FALSE(problem.contains(QStringLiteral("--"))) << problem.toStdString();
            if (russian) {
                EXPECT_EQ(kl58::test::EnglishWords(problem), QStringList()) << problem.toStdString();
            }
        }
        Screenshot(*dialog, russian ? "ru_5_pass_dialog_problem" : "en_5_pass_dialog_problem");
        dialog->findChild<QLineEdit*>(QStringLiteral("step"))->setText(QStringLiteral("0.1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("from"))->setText(QStringLiteral("1000,5"));
        dialog->findChild<QLineEdit*>(QStringLiteral("to"))->setText(QStringLiteral("1003.5"));
        dialog->findChild<QLineEdit*>(QStringLiteral("number"))->setText(QString::fromLatin1(NUMBER));
        pdf->setChecked(true);
        // No job: the files beside the LAS, as a console given --las keeps them.
        if (auto* job = dialog->findChild<QLineEdit*>(QStringLiteral("jobFolder"))) job->clear();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return true;
    };
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (fill(true)) typing.stop();
    });
    typing.start(20);
    auto* start = window.findChild<QAction*>(QStringLiteral("startPass"));
    ASSERT_NE(start, nullptr);
    start->trigger();
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_EQ(window.Options().number, std::optional<std::string>(NUMBER));
    EXPECT_NE(window.JournalText().indexOf(Say("Setup of instrument 58", "Настройка прибора 58")), -1);
    EXPECT_EQ(window.Options().fromMm, 1000500);
    EXPECT_EQ(window.Options().toMm, 1003500);
    const std::string las = home->Read("typed.las");
    EXPECT_NE(las.find("STRT.M"), std::string::npos);
    EXPECT_NE(las.find("1000.5"), std::string::npos);
    const std::string pdf = home->Read("typed.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << "the log as PDF beside the LAS";
    EXPECT_NE(window.JournalText().indexOf("typed.pdf"), -1);
    EXPECT_NE(window.JournalText().indexOf(QString::fromStdString(home->Path("typed.tlm").string())), -1);

    seen = false;
    typing.disconnect();
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (fill(false)) typing.stop();
    });
    typing.start(20);
    start->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window.PassRunning());
}

// The driver's windows open centred over the console, wherever the console stands. (The offscreen
// platform activates every window it shows, so whether one takes the keyboard is seen on a
// desktop, not here.)
TEST_F(Crew, TheDriversWindowsOpenCentredOverTheConsole)
{
    ConsoleWindow window(Pass("windows.las"), *module, op.get());
    window.resize(1400, 1000);
    window.move(100, 50);
    window.show();
    Trigger(window, "instrument");
    QWidget* control = FindWindow(CONTROL_WINDOW);
    ASSERT_NE(control, nullptr);
    QApplication::processEvents();
    const QPoint off = control->frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << ", " << off.y();
    EXPECT_TRUE(control->testAttribute(Qt::WA_ShowWithoutActivating)) << "modeless: shown without the keyboard";
    Trigger(window, "arms");
    QApplication::processEvents();
    Screenshot(window, russian ? "ru_6_control_window" : "en_6_control_window");
}

// Quit ends the application's loop whatever is open: the driver's control window (which refuses
// the operator's close), a replay's end, a pass (after the question; its files written whole).
TEST_F(Crew, QuitEndsTheApplicationInEveryState)
{
    const kl58::test::ProgramRun recorded = home->Loghost(
        {"log", "--number", NUMBER, "--from", "1000", "--to", "1003", "--record", "quit.tlm", "--las", "quit_recorded.las"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.Transcript();
    struct Case {
        const char* name;
        std::function<void(ConsoleWindow&)> prepare;
        size_t questions;
    };
    const Case cases[] = {
        {"control window open",
         [](ConsoleWindow& w) {
             w.findChild<QAction*>(QStringLiteral("instrument"))->trigger();
             ASSERT_NE(FindWindow(CONTROL_WINDOW), nullptr);
             w.findChild<QAction*>(QStringLiteral("arms"))->trigger();
             ASSERT_TRUE(FindWindow(CONTROL_WINDOW)->isVisible());
         },
         0},
        {"after a replay",
         [&](ConsoleWindow& w) {
             ASSERT_TRUE(w.OpenRecording(home->Path("quit.tlm")));
             ASSERT_TRUE(WaitFor([&] { return !w.PassRunning(); }));
             ASSERT_EQ(w.State(), ConsoleState::Done) << w.JournalText().toStdString();
         },
         0},
        {"during a pass",
         [&](ConsoleWindow& w) {
             HostOptions o = w.Options();
             o.toMm = 1400000;
             ASSERT_TRUE(w.StartPass(o));
             ASSERT_TRUE(WaitFor([&] { return w.FramesConverted() > 50; }));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions o = Pass(std::string("quit_") + std::to_string(&c - cases) + ".las");
        ConsoleWindow window(o, *module, op.get());
        window.show();
        c.prepare(window);
        if (HasFatalFailure()) return;
        Answerer yes(QMessageBox::Yes);
        const std::vector<Asked>& asked = yes.asked;
        const int code = RunApplication([&] { window.findChild<QAction*>(QStringLiteral("quit"))->trigger(); });
        EXPECT_EQ(code, 0) << "the application's loop did not end";
        EXPECT_EQ(asked.size(), c.questions);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.PassRunning());
        QWidget* control = FindWindow(CONTROL_WINDOW);
        EXPECT_TRUE(!control || !control->isVisible());
        ExpectNoTemporaryFile(home->folder);
    }
    EXPECT_EQ(home->Read("quit_2.las").back(), '\n') << "the pass Quit stopped wrote its LAS file whole";
}

}  // namespace

namespace {

// Print… of a job folder whose files are damaged: the journal says what is wrong in the crew's
// language, naming the file, with no English word but the names.
TEST_F(Crew, PrintOfADamagedJobFolderSaysWhatIsWrongInTheCrewsLanguage)
{
    struct Case {
        const char* name;
        const char* jobHeader;  // null: a header as loghost writes it
        const char* las;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"job.json of broken JSON", "{\"well\": \"W-17\"\n", "~C\nDEPT.M :\n~A\n1000.0\n",
         "job.json: line 2: not valid JSON (unterminated object)",
         "job.json: строка 2: текст не по правилам JSON (объект не закрыт)"},
        {"a LAS file of a damaged row", nullptr, "~C\nDEPT.M :\nR1.MM :\n~A\n1000.0\n",
         "main.las line 5: the row does not hold one value per curve",
         "main.las, строка 5: в строке не по одному значению на каждую кривую"},
    };
    for (const Case& c : cases) {
        const fs::path job = home->Path(std::string("print-") + (c.jobHeader ? "header" : "las"));
        fs::create_directories(job);
        if (c.jobHeader) {
            kl58::test::WriteFile(job / JOB_HEADER_FILE, c.jobHeader);
        } else {
            WriteJobHeader(job / JOB_HEADER_FILE, JobHeader{});
        }
        PassRecord record;
        record.lasFile = "main.las";
        kl58::test::WriteFile(job / "main.json", FormatPassRecord(record));
        kl58::test::WriteFile(job / "main.las", c.las);
        HostOptions last = Pass("unused.las");
        last.jobFolder = job;
        QStringList journal;
        EXPECT_FALSE(PrintJob(last, false, [&](const QString& line) { journal << line; })) << c.name;
        ASSERT_EQ(journal.size(), 1) << c.name << ": " << journal.join('\n').toStdString();
        EXPECT_NE(journal[0].indexOf(Say(c.english, c.russian)), -1) << c.name << ": " << journal[0].toStdString();
        if (russian) {
            EXPECT_TRUE(kl58::test::EnglishWords(journal[0], {"JSON", "loghost"}).isEmpty()) << journal[0].toStdString();
        }
    }
}

}  // namespace
