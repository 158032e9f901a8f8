// Calibrate's mode choice and the field calibration window, with real widgets offscreen, the
// driver's own objects and the stand-in calibration library in a fresh folder.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "calib/calib_mode_dlg.h"
#include "calib/field_calib_dlg.h"
#include "calib/field_fixture.h"
#include "support/recording_calib_library.h"

namespace kl58::test {
namespace {

// The medians of the worked example: ring 1 of 200 mm, ring 2 of 100 mm.
constexpr std::array<float, ARM_COUNT> kExampleRing1 = {160.0f, 158.0f, 162.5f, 161.0f};
constexpr std::array<float, ARM_COUNT> kExampleRing2 = {85.0f, 84.0f, 86.25f, 85.5f};
const std::vector<std::string> kExampleTexts = {
    "1.33333333333333",  "1.35135135135135",  "1.31147540983607",  "1.32450331125828",
    "-13.3333333333333", "-13.5135135135135", "-13.1147540983607", "-13.2450331125828"};

struct ModeCase {
    const char* name;
    std::function<void(QWidget*)> answer;
    int32_t result;  // of Calibrate
};

class ModeChoice : public FieldCalibration, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeChoice, FirstButtonAndEnterTypeCoefficientsTheRestOpensTheWindow)
{
    const ModeCase& c = GetParam();
    EntryWindowCloser entry;
    op.OnDialog(IDD_CALIB_MODE, c.answer);
    EXPECT_EQ(driver->Calibrate(), c.result);
    ASSERT_EQ(op.DialogsSeen(), std::vector<int>{IDD_CALIB_MODE});
    if (c.result == 1) {
        // The library's window took the probe with its eight coefficient names.
        EXPECT_EQ(entry.shown, 1);
        for (const char* name : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}) {
            EXPECT_TRUE(entry.labels.contains(name)) << name;
        }
        EXPECT_FALSE(Wnd().IsWindowOpen());
        EXPECT_EQ(driver->m_measureMode.load(), MEASURE_NORMAL);
        EXPECT_EQ(driver->m_ringRecorder.Samples(0).data(), nullptr);
    } else {
        EXPECT_EQ(entry.shown, 0);
        EXPECT_TRUE(Wnd().IsWindowOpen());
        EXPECT_EQ(driver->m_measureMode.load(), MEASURE_CALIB_VIEW);
        for (int arm = 0; arm < ARM_COUNT; ++arm) EXPECT_NE(driver->m_ringRecorder.Samples(arm).data(), nullptr);
        // The bring-up starts again: the mode word of normal measurement.
        ASSERT_FALSE(log.sent.empty());
        EXPECT_EQ(log.sent.back().code, CMD_MODE);
        EXPECT_EQ(log.sent.back().payload, (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));
    }
    EXPECT_TRUE(op.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ModeChoice,
    ::testing::Values(
        ModeCase{"FirstButton", [](QWidget* d) { test::PressButton(d, MODE_ENTRY_BUTTON); }, 1},
        ModeCase{"Enter", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, 1},
        ModeCase{"SecondButton", [](QWidget* d) { test::PressButton(d, MODE_FIELD_BUTTON); }, 0},
        ModeCase{"Esc", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
        ModeCase{"CloseBox", [](QWidget* d) { test::PressCloseBox(d); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldCalibration, ModeDialogIsBuiltFromItsTemplate)
{
    platform::ResourceScope scope(DriverResources());
    CCalibModeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* window = test::Window(dialog);
    EXPECT_EQ(window->windowTitle().toStdString(), "Выберите режим калибровки.");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, 1)->text().toStdString(), "Ввод калибровочных коэффициентов.");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, 2)->text().toStdString(), "Проведение полевой калибровки");
    EXPECT_TRUE(ControlOf<QPushButton>(dialog, 1)->isDefault());
    SaveScreenshot(dialog, "calib_mode_134.png");
    dialog.DestroyWindow();
}

TEST_F(FieldCalibration, WindowOpensWithTheFirstNumberAndItsCoefficients)
{
    SaveCalibration(u"B-2", {1, 2, 3, 4, 5, 6, 7, 8}, 45000.0, false);
    SaveCalibration(u"A-1", {1.5, -2.25, 3, 4, 5, 6, 7, 8.125}, 45000.0, false);
    OpenWindow();
    QWidget* window = Window();
    EXPECT_EQ(window->windowTitle().toStdString(), "Калибровка КЛ-58Р");
    EXPECT_TRUE(window->isVisible());
    auto* combo = ControlOf<QComboBox>(Wnd(), IDC_CALIB_NUMBER);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "A-1");
    EXPECT_EQ(Shown(IDC_CALIB_NUMBER), "A-1");
    EXPECT_EQ(CoefficientTexts(), (std::vector<std::string>{"1.5", "3", "5", "7", "-2.25", "4", "6", "8.125"}));
    EXPECT_EQ(Shown(IDC_RING1_RADIUS), "200");
    EXPECT_EQ(Shown(IDC_RING2_RADIUS), "100");
    EXPECT_EQ(Shown(IDC_SHOWN_RADII[0]), "0");
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "");
    EXPECT_TRUE(op.Boxes().empty());
}

// The number list, then the load of the first number on a connection of its own: its own order
// of the eight reads, then the date and the kind, which the window asks for and keeps neither.
TEST_F(FieldCalibration, TheLoadCallsTheLibraryInItsOrder)
{
    SaveCalibration(u"A-1", {1, 2, 3, 4, 5, 6, 7, 8}, 45000.0, false);
    ICallRecorder* recorder = RegisterRecordingLibrary(KL58_CALIBR_RECORDING_LIBRARY);
    ASSERT_NE(recorder, nullptr) << platform::ComLastError();
    OpenWindow(false);
    std::vector<std::string> calls = RecordedCalls(recorder);
    std::erase(calls, "release 1");  // whether the list's connection goes before the load or after
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "connect 1", "OpenStore(Calibr)", "SelectType(КЛ-58-Р)",
                         "EnumInstrument(0)", "EnumInstrument(1)",
                         "connect 2", "OpenStore(Calibr)", "SelectInstrument(КЛ-58-Р, A-1, Каверномер, 0)",
                         "GetCoefficient(7)", "GetCoefficient(5)", "GetCoefficient(0)", "GetCoefficient(6)",
                         "GetCoefficient(3)", "GetCoefficient(4)", "GetCoefficient(1)", "GetCoefficient(2)",
                         "GetDate", "GetKind", "release 2"}));
    EXPECT_EQ(CoefficientTexts(), (std::vector<std::string>{"1", "3", "5", "7", "2", "4", "6", "8"}));
}

TEST_F(FieldCalibration, MissingCoefficientsStayZeroWithoutAMessage)
{
    {
        CCalibLibraryRef library = Connect();
        ASSERT_GE(library->BeginWrite(), 0);
        ASSERT_GE(library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, TYPE), 0);
        ASSERT_GE(library->SelectInstrument(TYPE, u"12", PROBE, 1), 0);
        ASSERT_GE(library->SetCoefficient(CoefficientIndexA(1), 2.5), 0);
        ASSERT_GE(library->SetCoefficient(CoefficientIndexB(3), -7.0), 0);
        ASSERT_GE(library->Finish(), 0);
    }
    OpenWindow();
    EXPECT_EQ(CoefficientTexts(), (std::vector<std::string>{"0", "2.5", "0", "0", "0", "0", "0", "-7"}));
    EXPECT_TRUE(op.Boxes().empty());
}

TEST_F(FieldCalibration, AnUnreachableLibraryOpensAnEmptyWindowWithTheWarning)
{
    ASSERT_EQ(platform::UnregisterServer(CLSID_CalibLibrary), platform::S_OK);
    OpenWindow(false);
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text, "Невозможно получить тарировочные коэффициенты");
    EXPECT_EQ(op.Boxes()[0].icon, 0x30u);
    EXPECT_EQ(ControlOf<QComboBox>(Wnd(), IDC_CALIB_NUMBER)->count(), 0);
    EXPECT_EQ(Shown(IDC_CALIB_NUMBER), "");
}

TEST_F(FieldCalibration, LeavingTheNumberReloadsAndForgetsTheRings)
{
    SaveCalibration(u"7", {1, 2, 3, 4, 5, 6, 7, 8}, 45000.0, false);
    OpenWindow(false);
    EXPECT_TRUE(ControlOf<QComboBox>(Wnd(), IDC_CALIB_NUMBER)->hasFocus());  // the first tab stop
    RecordWithMedians(1, kExampleRing1);  // the click on the button left the number
    EXPECT_EQ(Wnd().m_ringRecorded[0], 1);
    // Coefficients saved meanwhile by someone else appear when the number is left again, even
    // unchanged; the ring recorded before is forgotten and text typed into an edit is lost.
    SaveCalibration(u"7", {9, 2, 3, 4, 5, 6, 7, 8}, 45000.0, false);
    Type(IDC_COEFFICIENTS_B[0], "99");
    LeaveNumber();
    EXPECT_EQ(Wnd().m_ringRecorded[0], 0);
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_A[0]), "9");
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_B[0]), "2");
    // Ring 2 alone no longer completes the pair.
    RecordWithMedians(2, kExampleRing2);
    EXPECT_EQ(CoefficientTexts()[0], "9");
}

TEST_F(FieldCalibration, EnterEscAndTheCloseBoxLeaveTheWindowOpen)
{
    OpenWindow();
    QTest::keyClick(Window(), Qt::Key_Escape);
    QTest::keyClick(Window(), Qt::Key_Return);
    EXPECT_FALSE(test::PressCloseBox(Window()));
    Pump();
    EXPECT_TRUE(Wnd().IsWindowOpen());
    EXPECT_TRUE(Window()->isVisible());
    // The application's own close is never refused.
    EXPECT_TRUE(Window()->close());
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(FieldCalibration, ASecondRequestBringsTheOpenWindowForwardAndAllocatesNothing)
{
    OpenWindow();
    const auto bufferSet = [this] {
        std::vector<const float*> set;
        for (int arm = 0; arm < ARM_COUNT; ++arm) set.push_back(driver->m_ringRecorder.Samples(arm).data());
        return set;
    };
    const std::vector<const float*> buffers = bufferSet();
    const size_t sent = log.sent.size();
    QWidget* window = Window();
    OpenWindow();
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(bufferSet(), buffers);
    EXPECT_EQ(log.sent.size(), sent);  // no second bring-up
}

TEST_F(FieldCalibration, RadiiOfEachFrameAreShownRoundedAndTheHostGetsNothing)
{
    OpenWindow();
    RingFrames frames;
    for (int n = 0; n < 20; ++n) EXPECT_FALSE(Feed(frames.Next(150.0)));
    Pump();
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%7.0f", static_cast<double>(driver->m_radii[arm]));
        EXPECT_EQ(Shown(IDC_SHOWN_RADII[arm]), expected) << arm;
        EXPECT_EQ(Wnd().m_displayRadii[arm].load(), driver->m_radii[arm]);
    }
    EXPECT_EQ(driver->m_ringRecorder.Count(), 0);  // shown, not recorded
}

TEST_F(FieldCalibration, ARecordingStoresExactly512FramesAndTheNextEndsIt)
{
    OpenWindow();
    RingFrames frames;
    Press(IDC_RECORD_RING1);
    EXPECT_EQ(driver->m_measureMode.load(), MEASURE_RING1);
    EXPECT_FALSE(ControlOf<QPushButton>(Wnd(), IDC_RECORD_RING1)->isEnabled());
    EXPECT_FALSE(ControlOf<QPushButton>(Wnd(), IDC_RECORD_RING2)->isEnabled());
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Накопление данных...");

    // Each frame wider than the last by more than a count's worth, so that every sample differs.
    std::vector<std::array<float, ARM_COUNT>> radii;
    for (int n = 0; n < SAMPLES_PER_RING; ++n) {
        EXPECT_FALSE(Feed(frames.Next(120.0 + 0.5 * n)));
        radii.push_back({driver->m_radii[0], driver->m_radii[1], driver->m_radii[2], driver->m_radii[3]});
    }
    EXPECT_EQ(driver->m_ringRecorder.Count(), SAMPLES_PER_RING);
    EXPECT_TRUE(driver->m_ringRecorder.Recording());
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            ASSERT_EQ(driver->m_ringRecorder.Samples(arm)[n], radii[n][arm]) << arm << " " << n;
        }
    }

    // The 513th frame is shown, not stored, and the window has handled the end when it returns.
    EXPECT_FALSE(Feed(frames.Next(300.0)));
    EXPECT_FALSE(driver->m_ringRecorder.Recording());
    EXPECT_EQ(driver->m_ringRecorder.Count(), SAMPLES_PER_RING);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Запись закончена");
    EXPECT_TRUE(ControlOf<QPushButton>(Wnd(), IDC_RECORD_RING1)->isEnabled());
    EXPECT_TRUE(ControlOf<QPushButton>(Wnd(), IDC_RECORD_RING2)->isEnabled());
    EXPECT_EQ(Wnd().m_ringRecorded[0], 1);
    EXPECT_EQ(Wnd().m_ringRecorded[1], 0);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        std::vector<float> sorted;
        for (const auto& frame : radii) sorted.push_back(frame[arm]);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Wnd().m_medians[0][arm], sorted[256]) << arm;
    }
    // The end of the recording leaves the live radii alone: the window shows the 513th frame's.
    Pump();
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%7.0f", static_cast<double>(driver->m_radii[arm]));
        EXPECT_EQ(Shown(IDC_SHOWN_RADII[arm]), expected) << arm;
    }
    // More frames store nothing until the next record button.
    EXPECT_FALSE(Feed(frames.Next(150.0)));
    EXPECT_EQ(driver->m_ringRecorder.Count(), SAMPLES_PER_RING);
}

TEST_F(FieldCalibration, TwoRingsOfFramesFindTheToolsTrueCalibration)
{
    OpenWindow();
    RingFrames frames;
    RecordFromFrames(1, frames, 200.0);
    EXPECT_EQ(CoefficientTexts()[0], "0");  // one ring gives no coefficients
    RecordFromFrames(2, frames, 100.0);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        // The frames carry the radii to whole counts: about 0.1 unit at 85 and 160 units.
        EXPECT_NEAR(Wnd().m_a[arm], kTrueCalibration.slope[arm], 0.005) << arm;
        EXPECT_NEAR(Wnd().m_b[arm], kTrueCalibration.intercept[arm], 1.0) << arm;
        // The line passes through both rings.
        EXPECT_NEAR(Wnd().m_a[arm] * Wnd().m_medians[0][arm] + Wnd().m_b[arm], 200.0, 1e-4);
        EXPECT_NEAR(Wnd().m_a[arm] * Wnd().m_medians[1][arm] + Wnd().m_b[arm], 100.0, 1e-4);
    }
    Pump();  // the radii of the last frame
    SaveScreenshot(Wnd(), "field_calib_133.png");
}

TEST_F(FieldCalibration, TheWorkedExampleShowsItsCoefficientsWithRingsInEitherOrder)
{
    OpenWindow();
    RecordWithMedians(2, kExampleRing2);
    EXPECT_EQ(CoefficientTexts(), std::vector<std::string>(8, "0"));
    RecordWithMedians(1, kExampleRing1);
    EXPECT_EQ(CoefficientTexts(), kExampleTexts);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Запись закончена");

    // Recording a ring again recomputes with the ring radius read at that moment.
    Type(IDC_RING1_RADIUS, "150");
    RecordWithMedians(1, kExampleRing1);
    EXPECT_EQ(Wnd().m_ring1Radius, 150.0f);
    EXPECT_EQ(Wnd().m_a[0], (100.0 - 150.0) / (85.0 - 160.0));
    EXPECT_EQ(Wnd().m_b[0], (150.0 * 85.0 - 160.0 * 100.0) / (85.0 - 160.0));
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_A[0]), "0.666666666666667");
}

TEST_F(FieldCalibration, EqualRingRadiiGiveSlopeZeroAndTheRadius)
{
    OpenWindow();
    Type(IDC_RING1_RADIUS, "120");
    Type(IDC_RING2_RADIUS, "120");
    // Medians far apart in magnitude: their difference does not fit a float exactly.
    const std::array<float, ARM_COUNT> low = {0.001f, 1.0f / 3.0f, 85.3f, 7.1f};
    const std::array<float, ARM_COUNT> high = {300.1f, 160.7f, 161.9f, 4000.3f};
    RecordWithMedians(1, low);
    RecordWithMedians(2, high);
    int notExactly120 = 0;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_EQ(Wnd().m_a[arm], 0.0) << arm;
        EXPECT_EQ(Shown(IDC_COEFFICIENTS_A[arm]), "0") << arm;
        // b = 120 * (M2 - M1) / d, d being M2 - M1 rounded to a float: the radius to a float's
        // precision, not always exactly.
        const double d = static_cast<float>(static_cast<double>(high[arm]) - low[arm]);
        EXPECT_EQ(Wnd().m_b[arm], (120.0 * high[arm] - low[arm] * 120.0) / d) << arm;
        EXPECT_NEAR(Wnd().m_b[arm], 120.0, 120.0 * 0x1p-23) << arm;
        notExactly120 += Wnd().m_b[arm] != 120.0;
    }
    EXPECT_GT(notExactly120, 0);
}

TEST_F(FieldCalibration, AStuckArmKeepsItsCoefficientsAndTheStatusNamesIt)
{
    SaveCalibration(u"5", {1.25, 30, 1.3, 28.5, 1.2, 31, 1.275, 29.25}, 45000.0, false);
    OpenWindow();
    std::array<float, ARM_COUNT> stuck = kExampleRing2;
    stuck[1] = kExampleRing1[1];
    RecordWithMedians(1, kExampleRing1);
    RecordWithMedians(2, stuck);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Радиус 2 не изменился");
    std::vector<std::string> expected = kExampleTexts;
    expected[1] = "1.3";   // a2 as loaded
    expected[5] = "28.5";  // b2 as loaded
    EXPECT_EQ(CoefficientTexts(), expected);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_TRUE(std::isfinite(Wnd().m_a[arm]) && std::isfinite(Wnd().m_b[arm])) << arm;
    }

    stuck[3] = kExampleRing1[3];
    RecordWithMedians(2, stuck);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Радиусы 2,4 не изменились");
    SaveScreenshot(Wnd(), "field_calib_133_stuck_arms.png");
    // A ring recorded again with the arms free computes every arm.
    RecordWithMedians(2, kExampleRing2);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Запись закончена");
    EXPECT_EQ(CoefficientTexts(), kExampleTexts);
}

TEST_F(FieldCalibration, AFieldThatDoesNotReadKeepsItsValueAndTheRecordingCounts)
{
    OpenWindow();
    Type(IDC_RING1_RADIUS, "abc");
    RecordWithMedians(1, kExampleRing1);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Введите число."});
    EXPECT_EQ(Wnd().m_ringRecorded[0], 1);
    Type(IDC_RING1_RADIUS, "200");
    RecordWithMedians(2, kExampleRing2);
    EXPECT_EQ(CoefficientTexts(), kExampleTexts);
}

TEST_F(FieldCalibration, ClosingLeavesCalibrationViewAndEndsTheRecording)
{
    OpenWindow();
    Type(IDC_RING1_RADIUS, "180");
    RecordWithMedians(2, kExampleRing2);  // reads the ring radius typed above
    RingFrames frames;
    Press(IDC_RECORD_RING1);
    for (int n = 0; n < 100; ++n) Feed(frames.Next(200.0));
    Press(IDC_CLOSE_CALIB);
    EXPECT_FALSE(Wnd().IsWindowOpen());
    EXPECT_EQ(driver->m_measureMode.load(), MEASURE_CALIB_VIEW);
    EXPECT_FALSE(driver->m_ringRecorder.Recording());
    for (int n = 0; n < 600; ++n) ASSERT_FALSE(Feed(frames.Next(200.0))) << n;
    EXPECT_EQ(driver->m_ringRecorder.Count(), 100);
    Pump();  // the radii posted meanwhile reach no window

    // The next opening brings back the ring radii and status line; the rings start afresh.
    OpenWindow();
    EXPECT_EQ(Shown(IDC_RING1_RADIUS), "180");
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), "Накопление данных...");
    EXPECT_EQ(Wnd().m_ringRecorded[1], 0);
    EXPECT_EQ(Wnd().m_ringRecorded[0], 0);
    EXPECT_TRUE(ControlOf<QPushButton>(Wnd(), IDC_RECORD_RING1)->isEnabled());
}

// The host may convert frames on a thread of its own while the UI thread serves the window. The
// suite runs this case under a race detector as well.
TEST_F(FieldCalibration, RingsRecordedFromAWorkerThread)
{
    OpenWindow();
    std::atomic<int> ringMm{200};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RingFrames frames;
        while (!stop) Feed(frames.Next(ringMm.load()));
        done = true;
    });
    auto record = [&](int button) {
        Press(button);
        while (!ControlOf<QPushButton>(Wnd(), button)->isEnabled()) Pump();
    };
    record(IDC_RECORD_RING1);
    ringMm = 100;
    record(IDC_RECORD_RING2);
    stop = true;
    while (!done) Pump();
    worker.join();
    EXPECT_EQ(Wnd().m_ringRecorded[0] + Wnd().m_ringRecorded[1], 2);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_NEAR(Wnd().m_a[arm], kTrueCalibration.slope[arm], 0.005) << arm;
    }
}

}  // namespace
}  // namespace kl58::test

namespace kl58::test {
namespace {

// Frames converted flat out on a worker thread for some seconds, the window's thread taking its
// messages only now and then: the radii posts never pile up, and the window shows the latest.
TEST_F(FieldCalibration, RadiiFromAFlatOutWorkerWaitAtMostOnePost)
{
    OpenWindow();
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<int> mostWaiting{0};
    std::thread worker([&] {
        RingFrames source;
        while (!stop) {
            Feed(source.Next(150.0));
            ++frames;
            const int waiting = Wnd().MessagesWaiting();
            if (waiting > mostWaiting) mostWaiting = waiting;
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QThread::msleep(50);  // a busy window thread: many frames arrive between two turns
        Pump();
    }
    stop = true;
    worker.join();
    EXPECT_GT(frames.load(), 1000);
    EXPECT_LE(mostWaiting.load(), 1);
    Pump();
    EXPECT_EQ(Wnd().MessagesWaiting(), 0);
    char latest[32];
    std::snprintf(latest, sizeof latest, "%7.0f", static_cast<double>(Wnd().m_displayRadii[0].load()));
    EXPECT_EQ(Shown(IDC_SHOWN_RADII[0]), latest);
}

}  // namespace
}  // namespace kl58::test
