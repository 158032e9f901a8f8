// The console with its tool behind a line (kl58-sim on 127.0.0.1), in the language of its locale
// (this suite runs once more under ru_RU.UTF-8): on the surface, its bring-up and the arms'
// motion show as the tool in the host shows them; during a pass the actions that cannot be done
// say why and what to do, and leave the pass and its files alone; a pass started with the tool
// on the surface says what it waits for, and a stop there writes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QRegularExpression>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/console_fixture.h"
#include "support/latin_words.h"
#include "hostio/las_reader.h"
#include "hostio/telemetry_file.h"
#include "simulator/line_client.h"

namespace {

using namespace kl58::host;
using kl58::test::SimProcess;
using kl58::test::WaitFor;
using kl58::test::EnglishWords;
namespace fs = std::filesystem;

constexpr int32_t OPEN_ARMS = 1014;
constexpr int32_t CLOSE_ARMS = 1015;

int Occurrences(const QString& text, const QString& what) { return static_cast<int>(text.count(what)); }

class OverALine : public kl58::test::ConsoleInLocale {
protected:
    std::string Shot(const char* name) const { return std::string("line_") + (russian ? "ru_" : "en_") + name; }

    // A console whose tool is behind `sim`.
    HostOptions OnLine(const SimProcess& sim, const std::string& las) const
    {
        HostOptions o = Pass(las);
        o.link = sim.where;
        return o;
    }
};

// Instrument… brings the tool up over the line and says so, as a pass's bring-up does; the
// control window's motion shows in the state and the journal, its limit switch beside the
// control window's; a line lost shows in the state.
TEST_F(OverALine, OnTheSurfaceTheBringUpAndTheArmMotionShow)
{
    SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--surface", "--rate", "500"});
    ConsoleWindow window(OnLine(sim, "surface.las"), *module, op.get());
    window.resize(1400, 1000);
    window.show();
    Trigger(window, "instrument");
    ASSERT_EQ(window.State(), ConsoleState::Idle) << window.JournalText().toStdString();
    const QString up = Say("instrument is up: program loaded: 620 lines", "прибор запущен: программа загружена: строк 620");
    ASSERT_TRUE(WaitFor([&] { return window.JournalText().contains(up); })) << window.JournalText().toStdString();

    Trigger(window, "arms");
    QWidget* control = FindWindow(CONTROL_WINDOW);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(window.JournalText().contains(Say("Arms…: the control window \"Управление\"", "Рычаги…: окно «Управление»")))
        << window.JournalText().toStdString();

    // The arms stand open: closing them takes seconds. The motion reloads the program at its start
    // and its end: the progress counts those commands, never a full count while they still go.
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_NE(progress, nullptr);
    QStringList progressShown;
    QTimer watching;
    QObject::connect(&watching, &QTimer::timeout, [&] {
        if (progressShown.isEmpty() || progressShown.back() != progress->text()) progressShown << progress->text();
    });
    watching.start(10);
    ASSERT_TRUE(PressButton(control, CLOSE_ARMS));
    ASSERT_TRUE(WaitFor([&] { return window.Activity() == ToolActivity::ArmMotion; })) << window.JournalText().toStdString();
    EXPECT_TRUE(window.StateText().startsWith(Say("arm motion, closing: limit switch ", "движение рычагов, закрытие: концевой выключатель ")))
        << window.StateText().toStdString();
    EXPECT_TRUE(window.JournalText().contains(Say("arm motion started from the control window", "движение рычагов начато из окна «Управление»")));
    // Once the control window has polled, the state and the readout show its figure.
    ASSERT_TRUE(WaitFor([&] {
        const QString shown = ControlText(control, LIMIT_TEXT);
        return shown != QStringLiteral("*****") && window.Readout("switch") == shown && window.StateText().contains(shown);
    })) << window.StateText().toStdString() << " / " << window.Readout("switch").toStdString();
    QApplication::processEvents();
    Screenshot(window, Shot("1_surface_arm_motion"));

    ASSERT_TRUE(WaitFor([&] { return window.Activity() == ToolActivity::None; })) << window.JournalText().toStdString();
    EXPECT_TRUE(window.StateText().contains(Say("on the surface", "на поверхности"))) << window.StateText().toStdString();
    EXPECT_TRUE(WaitFor([&] { return progress->value() == BRING_UP_COMMANDS && progress->text().startsWith(Say("program loaded: 620 lines", "программа загружена: строк 620")); }))
        << progress->text().toStdString();
    watching.stop();
    EXPECT_FALSE(progressShown.contains(Say("625 of 625 commands", "625 из 625 команд"))) << progressShown.join(" | ").toStdString();
    const QString journal = window.JournalText();
    EXPECT_TRUE(journal.contains(Say("arm motion ended", "движение рычагов закончено"))) << journal.toStdString();
    // The motion's reload of the program is no bring-up of its own.
    EXPECT_EQ(Occurrences(journal, up), 1) << journal.toStdString();

    // The tool goes: the state says that the line is lost, not only that the tool is on the surface.
    const std::map<std::string, int64_t> sent = sim.Stop();
    EXPECT_EQ(sent.at("commands-refused"), 0);
    EXPECT_TRUE(WaitFor([&] {
        return window.StateText().contains(Say("the line to the instrument is lost (", "линия связи с прибором потеряна ("));
    })) << window.StateText().toStdString();
    EXPECT_TRUE(window.StateText().startsWith(Say("instrument КЛ-58-Р 58 on the surface", "прибор КЛ-58-Р 58 на поверхности")));
    if (russian) {
        EXPECT_EQ(EnglishWords(window.StateText()), QStringList()) << window.StateText().toStdString();
        EXPECT_EQ(EnglishWords(window.JournalText()), QStringList()) << window.JournalText().toStdString();
    }
    QApplication::processEvents();
    Screenshot(window, Shot("6_surface_line_lost"));
    window.close();
}

// What the operator asks for during a pass over a line: what cannot be done says why and which
// action to take, and the pass goes on whole; the arms move and the state says so, and the speed
// shown stays the tool's across the depths the motion left without frames.
TEST_F(OverALine, DuringAPassEveryActionSaysWhatIsTrueAndThePassStaysWhole)
{
    SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--from", "1000", "--to", "1080", "--rate", "100"});
    HostOptions o = OnLine(sim, "linepass.las");
    o.toMm = 1080000;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o, WriteOver::AsGiven)) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() == ConsoleState::Logging && window.FramesConverted() > 20; }))
        << window.JournalText().toStdString();
    // The limit switch as the tool reports it over the line, before any window has polled it.
    bool number = false;
    window.Readout("switch").toDouble(&number);
    EXPECT_TRUE(number) << window.Readout("switch").toStdString();

    struct Refused {
        const char* action;
        const char* english;
        const char* russian;
    };
    const Refused refused[] = {
        {"calibrate",
         "Calibrate…: the instrument is logging in the hole over the line, and the calibration rings are on the surface: "
         "Stop pass, lift the instrument out of the hole, then Calibrate…",
         "Калибровка…: прибор ведёт запись в скважине по линии, а калибровочные кольца на поверхности: «Остановить запись», "
         "поднимите прибор из скважины, затем «Калибровка…»"},
        {"instrument", "Instrument…: not while a pass runs: Stop pass first",
         "Прибор…: недоступно, пока идёт запись: сначала «Остановить запись»"},
        {"print", "Print…: a pass is running; print when it has ended", "Печать…: идёт запись; печатайте, когда она закончится"},
    };
    ChooseFieldCalibration();  // were the driver's Calibrate reached, its field window would open
    const int64_t nulls = window.FramesNull();
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.action);
        Trigger(window, r.action);
        EXPECT_TRUE(window.JournalText().contains(Say(r.english, r.russian))) << window.JournalText().toStdString();
        EXPECT_EQ(window.State(), ConsoleState::Logging);
    }
    EXPECT_EQ(FindWindow(FIELD_CALIB_WINDOW), nullptr);
    const int64_t converted = window.FramesConverted();
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > converted + 50; }));
    EXPECT_EQ(window.FramesNull(), nulls) << "no calibration view: the driver goes on converting";
    EXPECT_EQ(window.Activity(), ToolActivity::None);

    // The arms stand open: opening them is a short motion, and the pass goes on after it.
    Trigger(window, "arms");
    QWidget* control = FindWindow(CONTROL_WINDOW);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(PressButton(control, OPEN_ARMS));
    ASSERT_TRUE(WaitFor([&] { return window.Activity() == ToolActivity::ArmMotion; })) << window.JournalText().toStdString();
    EXPECT_TRUE(window.StateText().startsWith(Say("arm motion, opening: limit switch ", "движение рычагов, раскрытие: концевой выключатель ")))
        << window.StateText().toStdString();
    QApplication::processEvents();
    Screenshot(window, Shot("2_pass_arm_motion"));

    // Every speed shown is the tool's along the hole, across the depths the motion left without
    // frames as well.
    std::vector<double> speeds;
    ASSERT_TRUE(WaitFor([&] {
        bool shown = false;
        const double speed = window.Readout("speed").toDouble(&shown);
        if (shown && (speeds.empty() || speeds.back() != speed)) speeds.push_back(speed);
        return !window.PassRunning();
    }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    ASSERT_FALSE(speeds.empty());
    for (const double speed : speeds) EXPECT_NEAR(speed, o.speedMPerH, 0.03 * o.speedMPerH) << "m/h shown";
    QApplication::processEvents();
    Screenshot(window, Shot("3_pass_done"));
    const QString journal = window.JournalText();
    EXPECT_TRUE(journal.contains(Say("arm motion started from the control window", "движение рычагов начато из окна «Управление»")));
    EXPECT_FALSE(journal.contains(Say("replay", "воспроизвед"))) << journal.toStdString();
    // The files whole: a row at every depth step from the first depth to the last, the recording
    // closed with every frame the pass took.
    const LasTable las = ReadLasTable(home->Path("linepass.las"));
    ASSERT_GT(las.rows.size(), 100u);
    EXPECT_DOUBLE_EQ(las.rows.front()[0], 1000.0);
    for (size_t i = 1; i < las.rows.size(); ++i) ASSERT_NEAR(las.rows[i][0] - las.rows[i - 1][0], 0.1, 1e-6) << las.rows[i][0];
    EXPECT_TRUE(journal.contains(Say("linepass.las (%1 depths)", "linepass.las (глубин: %1)").arg(las.rows.size()))) << journal.toStdString();
    kl58::host::TelemetryReader reader(home->Path("linepass.tlm"));
    kl58::host::TelemetryRecord record;
    while (reader.Next(record)) {
    }
    EXPECT_EQ(reader.FramesRead(), reader.Info().frameCount);
    EXPECT_EQ(reader.FramesRead(), window.FramesConverted() + window.FramesNull());
    sim.Stop();
}

// The tool loses its power near the end of the pass: the winch passes the last depths while it is
// brought up again, and the state says where the log ends rather than only that the pass is complete.
TEST_F(OverALine, APassWhoseLastDepthsCameWithoutFramesSaysWhereItsLogEnds)
{
    SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--from", "1000", "--to", "1030", "--rate", "100",
                    "--power-cycle-after", "3.3"});
    HostOptions o = OnLine(sim, "short.las");
    o.toMm = 1030000;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o, WriteOver::AsGiven)) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    QApplication::processEvents();
    Screenshot(window, Shot("7_pass_ends_short"));
    ASSERT_EQ(sim.Stop().at("power-cycles"), 1);
    const QRegularExpression ends(Say("^pass complete, but the log ends at (10\\d\\d\\.\\d) m: the instrument sent no frame from "
                                      "there to 1030\\.00 m: \\d+ frames converted, \\d+ null$",
                                      "^запись закончена, но данные кончаются на (10\\d\\d\\.\\d) м: дальше до 1030\\.00 м прибор "
                                      "не передал ни одного кадра: кадров пересчитано \\d+, пустых \\d+$"));
    const QRegularExpressionMatch match = ends.match(window.StateText());
    ASSERT_TRUE(match.hasMatch()) << window.StateText().toStdString();
    const LasTable las = ReadLasTable(home->Path("short.las"));
    ASSERT_FALSE(las.rows.empty());
    EXPECT_NEAR(match.captured(1).toDouble(), las.rows.back()[0], 0.051);
    EXPECT_LT(las.rows.back()[0], 1029.0);
}

// Start pass with the tool standing on the surface: the pass waits for depths the tool does not
// reach, and says so with where the line has it; Stop pass then writes nothing and says why.
TEST_F(OverALine, APassWithTheToolOnTheSurfaceWaitsForItsIntervalAndAStopWritesNothing)
{
    SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--surface", "--rate", "200"});
    HostOptions o = OnLine(sim, "waiting.las");
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o, WriteOver::AsGiven)) << window.JournalText().toStdString();
    const QString waiting = Say("logging 1000.00 → 1020.00 m: waiting for the instrument to reach 1000.00 m; the line reports it at 0.0 m",
                                "запись 1000.00 → 1020.00 м: ожидание, пока прибор дойдёт до 1000.00 м; по линии прибор на глубине 0.0 м");
    ASSERT_TRUE(WaitFor([&] { return window.StateText() == waiting; })) << window.StateText().toStdString();
    // What the line reports shows; what the pass has not measured is a dash.
    EXPECT_TRUE(WaitFor([&] {
        bool number = false;
        window.Readout("switch").toDouble(&number);
        return number;
    })) << window.Readout("switch").toStdString();
    for (const char* readout : {"depth", "speed", "current"}) EXPECT_EQ(window.Readout(readout), QStringLiteral("—")) << readout;
    EXPECT_EQ(window.FramesConverted() + window.FramesNull(), 0);
    QApplication::processEvents();
    Screenshot(window, Shot("4_surface_pass_waiting"));

    window.StopPass();
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_EQ(window.StateText(), Say("stopped before the instrument reached 1000.00 m: no depth was logged, so no file was written",
                                      "остановлено до того, как прибор дошёл до 1000.00 м: ни одна глубина не записана, файлы не созданы"));
    for (const char* file : {"waiting.las", "waiting.las.png", "waiting.tlm"}) EXPECT_FALSE(fs::exists(home->Path(file))) << file;
    for (const auto& entry : fs::directory_iterator(home->folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    QApplication::processEvents();
    Screenshot(window, Shot("5_surface_pass_stopped"));
    sim.Stop();
}

}  // namespace
