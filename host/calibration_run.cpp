/*
 * Drives the driver's own field calibration window as an operator would: the code finds its
 * controls by id, fills them in, presses them, and reads the outcome back from their text. Frames
 * stream from the tool while a press of a record button puts that tool into the ring whose radius
 * stands in the window. Saved coefficients are then read back from the calibration library and
 * checked in both rings for the certificate. The order is fixed: number before radii, settled
 * readings before recording, save before certificate. Failures travel as HostError up to the
 * caller.
 */
#include "host/calibration_run.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>

#include <array>
#include <optional>

#include "host/calibration_store.h"
#include "hostio/certificate.h"
#include "host/dialog_operator.h"
#include "host/driver_session.h"
#include "host/event_wait.h"
#include "host/instrument_setup.h"
#include "host/check_run.h"
#include "host/output_files.h"
#include "host/ring_check.h"
#include "host/simulated_frames.h"
#include "host/surface_instrument.h"
#include "calibr/calib_library.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/com_runtime.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// A ring recording takes 513 frames; at any pace worth the name this is ample.
constexpr std::chrono::milliseconds RECORDING_TIMEOUT{120000};

// The mode dialog and the field calibration window with their controls.
constexpr int32_t MODE_DIALOG = 134;
constexpr int32_t FIELD_CHOICE = 2;
constexpr int32_t FIELD_WINDOW = FIELD_CALIB_WINDOW;
constexpr int32_t NUMBER_COMBO = FIELD_NUMBER_COMBO;
constexpr int32_t RING1_EDIT = FIELD_RING1_EDIT;
constexpr int32_t RING2_EDIT = FIELD_RING2_EDIT;
constexpr int32_t RECORD1_BUTTON = 1018;
constexpr int32_t RECORD2_BUTTON = 1020;
constexpr int32_t STATUS_TEXT = 1021;
constexpr int32_t SAVE_BUTTON = 1027;
constexpr int32_t CLOSE_BUTTON = 1019;
// Index i is the field printed as a(i+1) or b(i+1), so A_EDITS[0] = 1023 is a1 and B_EDITS[3] =
// 1031 is b4. The two runs of ids do not join, because 1027 between them is the save button.
constexpr std::array<int32_t, ARM_COUNT> A_EDITS = {1023, 1024, 1025, 1026};
constexpr std::array<int32_t, ARM_COUNT> B_EDITS = {1028, 1029, 1030, 1031};
// Compared whole with the window's status text, so a single differing letter would keep RecordRing
// waiting until its timeout although the recording had ended.
constexpr const char* RECORDING_DONE = "Запись закончена";
constexpr const char* SAVED = CALIBRATION_SAVED;

// Ties a record button to the edit that holds its radius. The radius is read at the press, so what
// stands in the window then decides the ring, whether typed by the host or by an operator.
struct Ring {
    int32_t button;
    int32_t radiusEdit;
};
constexpr Ring RINGS[2] = {{RECORD1_BUTTON, RING1_EDIT}, {RECORD2_BUTTON, RING2_EDIT}};

QString Millimetres(double mm) { return QString::number(mm, 'g', 6); }

// Beside the simulated tool's own when it runs in the host; a tool behind a line keeps its own.
void PrintCoefficients(QWidget* window, BenchTool& tool, const RunConsole& console)
{
    const sim::SimulatedTool* inHost = tool.InHost();
    if (!inHost) {
        std::fprintf(console.out, "coefficients (Ri = ai*ri + bi):\n");
        for (size_t i = 0; i < A_EDITS.size(); ++i) {
            // The byte arrays made by toUtf8 live until the end of the whole fprintf call, so
            // their constData pointers hold; kept in a variable past the statement they would
            // dangle.
            std::fprintf(console.out, "  a%zu = %-18s   b%zu = %s\n", i + 1, ControlText(window, A_EDITS[i]).toUtf8().constData(),
                         i + 1, ControlText(window, B_EDITS[i]).toUtf8().constData());
        }
        std::fflush(console.out);
        return;
    }
    const sim::ToolCalibration& truth = inHost->TrueCalibration();
    std::fprintf(console.out, "coefficients (Ri = ai*ri + bi), beside the simulated tool's own:\n");
    for (size_t i = 0; i < A_EDITS.size(); ++i) {
        std::fprintf(console.out, "  a%zu = %-18s (%s)   b%zu = %-18s (%s)\n", i + 1,
                     ControlText(window, A_EDITS[i]).toUtf8().constData(),
                     platform::NumberTextFixed(truth.slope[i], 6).c_str(), i + 1,
                     ControlText(window, B_EDITS[i]).toUtf8().constData(),
                     platform::NumberTextFixed(truth.intercept[i], 4).c_str());
    }
    std::fflush(console.out);
}

// Only a timeout throws here. Some callers' conditions also turn true on a failure such as a
// stopped feed, so that the wait ends early; they must then look at which outcome ended it.
void Await(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::string& what)
{
    if (!RunEventsUntil(done, timeout)) throw HostError(what);
}

// The press does two things: the handler connected by PlaceToolOnPress moves the tool into the
// ring, and the window starts its recording. That handler must therefore be connected before this
// is called.
void RecordRing(QWidget* window, const Ring& ring, int index, SurfaceInstrument& instrument)
{
    BenchTool& tool = instrument.Bench();
    if (!PressButton(window, ring.button)) {
        throw HostError("the record button for ring " + std::to_string(index) + " cannot be pressed");
    }
    const QString done = QString::fromUtf8(RECORDING_DONE);
    Await(
        [&] {
            // The finished text is the same for both rings, so it alone cannot tell ring 2's end
            // from what ring 1 left there; the ring's button must be enabled again too. A stopped
            // feed or a misplaced tool ends the wait at once instead of after the full timeout.
            return instrument.FeedStopped() || !tool.PlacementFault().Empty() ||
                   (ControlText(window, STATUS_TEXT) == done && ControlEnabled(window, ring.button));
        },
        RECORDING_TIMEOUT, "the recording in ring " + std::to_string(index) + " did not finish");
    // Most telling cause first: an error stored by the feed is rethrown as it was, then a
    // placement fault is named, and only a feed that stopped without either gets the general
    // message. Each fails the ring even if the window already says that the recording is done.
    if (instrument.FeedError()) std::rethrow_exception(instrument.FeedError());
    if (!tool.PlacementFault().Empty()) {
        throw HostError(OperatorText::Say("the recording in ring %1 failed: %2; nothing was saved").Arg(index).Arg(tool.PlacementFault()));
    }
    if (instrument.FeedStopped()) {
        throw HostError("the tool stopped sending frames during the recording in ring " + std::to_string(index));
    }
}

// The coefficients of a field calibration are saved through the calibration library: without it
// the rings would be recorded for nothing.
void RequireCalibrationLibrary()
{
    std::string library;
    // Only whether the library is registered matters here; the text filled into `library` is not
    // used.
    if (platform::QueryInprocServer(CLSID_CalibLibrary, library) != platform::S_OK) {
        throw HostError("the calibration library is not registered, so a field calibration cannot be saved: "
                        "run \"calibr register\" first, then loghost calibrate again");
    }
}

// The driver's field calibration window opened by Calibrate, with the tool placed in a ring at
// each press of a record button.
QPointer<QWidget> OpenFieldWindow(SurfaceInstrument& instrument, const RunConsole& console)
{
    if (instrument.Session().Driver().Calibrate() != 0) {
        throw HostError("the driver opened no field calibration window (Calibrate chose the entry of coefficients)");
    }
    QPointer<QWidget> window = FindWindow(FIELD_WINDOW);
    if (!window) throw HostError("the driver's field calibration window is not open");
    // The buttons keep a copy of this callback, which refers to `console`, and a reference to the
    // bench. Both must outlive the window's last press.
    PlaceToolOnPress(window, instrument.Bench(), [&console](const OperatorText& line, bool error) {
        if (error) {
            std::fprintf(console.err, "loghost: %s\n", line.English().c_str());
        } else {
            std::fprintf(console.out, "%s\n", line.English().c_str());
            std::fflush(console.out);
        }
    });
    return window;
}

// With --gui the operator fills the window in; the coefficients are printed when it is closed.
void LeaveToOperator(const QPointer<QWidget>& window, SurfaceInstrument& instrument, const RunConsole& console)
{
    auto* close = qobject_cast<QAbstractButton*>(FindControl(window, CLOSE_BUTTON));
    if (close) {
        // Connected to pressed rather than clicked, because clicked comes only with the release,
        // when the window may already be closing and its fields gone. A window closed in another
        // way prints no coefficients.
        QObject::connect(close, &QAbstractButton::pressed, [&] { PrintCoefficients(window, instrument.Bench(), console); });
    }
    // The window may be deleted or merely hidden when it closes, so both end the wait; the
    // QPointer turns null on deletion, which keeps isVisible from being called on a dead widget.
    RunEventsUntil([&] { return window.isNull() || !window->isVisible(); }, WAIT_FOREVER);
    instrument.StopStreaming();
}

// The number first: leaving its field reloads the coefficients and the ring radii stored for it,
// so the radii asked for are typed only after that reload.
void EnterNumberAndRings(QWidget* window, const HostOptions& o, const std::string& number)
{
    // Qt moves the keyboard focus only within the active window, and the steps below rely on the
    // number field losing it.
    window->activateWindow();
    PutText(window, NUMBER_COMBO, QString::fromStdString(number));
    QWidget* ring1 = FindControl(window, RING1_EDIT);
    QWidget* combo = FindControl(window, NUMBER_COMBO);
    if (!ring1 || !combo) throw HostError("the field calibration window has no number field or ring radius field");
    ring1->setFocus(Qt::TabFocusReason);
    Await([&] { return !combo->hasFocus(); }, RECORDING_TIMEOUT, "the number field of the calibration window kept the focus");
    // Lets events posted by the focus change run before the radii go in; a reload still pending
    // would overwrite them with the stored ones.
    QCoreApplication::processEvents();
    PutText(window, RING1_EDIT, Millimetres(o.ring1Mm));
    PutText(window, RING2_EDIT, Millimetres(o.ring2Mm));
}

// Both rings recorded once the driver's zero filters have settled (they start from nothing).
void RecordRings(QWidget* window, SurfaceInstrument& instrument, const RunConsole& console)
{
    const int64_t settle = sim::SimulatedTool::SettleFrames();
    // A feed that stops ends this wait without an error; the first RecordRing then finds it
    // stopped and throws with the cause.
    Await([&] { return instrument.FeedStopped() || instrument.Frames() >= settle; }, RECORDING_TIMEOUT,
          "the tool sent too few frames to let the readings settle");
    for (int i = 0; i < 2; ++i) {
        RecordRing(window, RINGS[i], i + 1, instrument);
        std::fprintf(console.out, "ring %d recorded\n", i + 1);
    }
}

// "Сохранить", and the driver's word that it saved; then "Закрыть".
void SaveAndClose(QWidget* window, const DialogOperator& op)
{
    // Counted before the press so that a box shown earlier cannot pass for the confirmation. Only
    // the newest box is compared, and without the expected text the window is not closed from
    // here.
    const size_t before = op.Boxes().size();
    if (!PressButton(window, SAVE_BUTTON)) throw HostError("the save button cannot be pressed");
    const std::vector<ShownBox>& boxes = op.Boxes();
    if (boxes.size() == before || boxes.back().text != SAVED) {
        throw HostError("the driver did not confirm that the coefficients were saved");
    }
    PressButton(window, CLOSE_BUTTON);
}

}  // namespace

// Qt emits pressed before clicked, so whatever the window does on a click finds the tool already
// in its ring. Call it once per window: a second call would connect second handlers, and each
// press would place the tool and report it twice.
void PlaceToolOnPress(QWidget* window, BenchTool& tool, const std::function<void(const OperatorText&, bool)>& say)
{
    for (const Ring& ring : RINGS) {
        auto* button = qobject_cast<QAbstractButton*>(FindControl(window, ring.button));
        if (!button) throw HostError(OperatorText::Say("the field calibration window has no record button %1").Arg(ring.button));
        QPointer<QWidget> w = window;
        QObject::connect(button, &QAbstractButton::pressed, [w, &tool, ring, say] {
            bool ok = false;
            const double radius = ControlText(w, ring.radiusEdit).toDouble(&ok);
            if (!ok || radius <= 0.0) {
                say(OperatorText::Say("the ring radius \"%1\" is no radius: the tool stays where it is")
                        .Arg(ControlText(w, ring.radiusEdit).toStdString()),
                    true);
                return;
            }
            if (!RingRadiusReachable(radius)) {
                say(OperatorText::Say("no ring of %1 mm: the tool's arms reach rings of %2 to %3 mm only; the tool stays where it is")
                        .Arg(platform::NumberTextG(radius, 6))
                        .Arg(platform::NumberTextG(RING_RADIUS_MIN_MM, 6))
                        .Arg(platform::NumberTextG(RING_RADIUS_MAX_MM, 6)),
                    true);
                return;
            }
            tool.PlaceInRing(radius);
            say((tool.InHost() ? OperatorText::Say("simulated tool placed in a ring of %1 mm") : OperatorText::Say("tool placed in a ring of %1 mm"))
                    .Arg(platform::NumberTextG(radius, 6)),
                false);
        });
    }
}

CertificateData CertifyCalibration(DriverSession& session, DialogOperator* op, BenchTool& tool,
                                   const std::string& number, const std::array<double, 2>& ringsMm,
                                   const std::optional<StoredCalibration>& previous, double rateHz,
                                   const CertificateTerms& terms, const CheckWatch& watch)
{
    // The certificate takes its coefficients from the library, not from the window's text, so it
    // shows what was really stored. The instrument is then set up afresh under the same number
    // before the check, and brought up before any frame is counted.
    const std::optional<StoredCalibration> saved = ReadStoredCalibration(number);
    if (!saved) throw HostError(OperatorText::Say("the calibration library holds no coefficients for instrument %1 after the save").Arg(number));
    SetUpInstrument(session, op, number);
    WaitForBringUp(session);
    CertificateData d;
    d.instrumentType = session.TypeName();
    d.instrumentNumber = number;
    d.calibrated = saved->date;
    d.ringRadiiMm = ringsMm;
    d.coefficients = saved->coefficients;
    if (previous) d.previous = previous->coefficients;
    for (size_t ring = 0; ring < d.check.size(); ++ring) {
        // Each ring's frames counted on from the frames of the rings before it.
        CheckWatch onward;
        onward.cancelled = watch.cancelled;
        // An empty callback stays empty: wrapped in a lambda it would look set, and calling it
        // would throw. For the second ring (index 1) a count of 10 is passed on as CHECK_FRAMES +
        // 10, so progress runs on over both rings.
        if (watch.taken) {
            onward.taken = [&watch, ring](int64_t taken) { watch.taken(static_cast<int64_t>(ring) * CHECK_FRAMES + taken); };
        }
        d.check[ring] = CheckInRing(session, tool, ringsMm[ring], rateHz, onward);
    }
    d.toleranceMm = terms.toleranceMm;
    d.ringIds = terms.ringIds;
    return d;
}

CertificateData CertifyToPdf(DriverSession& session, DialogOperator* op, BenchTool& tool,
                             const std::string& number, const std::array<double, 2>& ringsMm,
                             const std::optional<StoredCalibration>& previous, double rateHz,
                             const std::filesystem::path& pdf,
                             const std::function<void(const CertificateData&)>& checked,
                             const CertificateTerms& terms, const CheckWatch& watch)
{
    OutputFiles files;
    files.Add(pdf);
    const CertificateData d = CertifyCalibration(session, op, tool, number, ringsMm, previous, rateHz, terms, watch);
    // Called before the PDF is written, so the caller has the check's figures even when saving
    // fails. Commit comes last; a throw from the check or the save leaves without it.
    if (checked) checked(d);
    OperatorText error;
    if (!SaveCertificatePdf(files.PathOf(pdf), d, &error)) throw HostError(error);
    files.Commit();
    return d;
}

void RunFieldCalibration(const HostOptions& given, const DriverModule& module, const RunConsole& console)
{
    const HostOptions o = CalibrationOfJob(given);
    if (o.gui && !o.certificate.empty()) {
        throw HostError("the certificate needs the check in the rings that the unattended calibration runs: "
                        "leave out --gui or --certificate");
    }
    RequireCalibrationLibrary();
    const std::string number = o.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    // In calibration view the driver hands the host nothing; the window takes the radii.
    SurfaceInstrument instrument(module, o, [&console](bool, const OperatorText& line) {
        std::fprintf(console.err, "loghost: %s\n", line.English().c_str());
    });
    // Stays empty with --gui, where the operator answers the dialogs. It may be dereferenced only
    // after the --gui branch below has returned.
    std::optional<DialogOperator> op;
    if (!o.gui) {
        op.emplace(console.out, DialogOperator::Unscripted::Cancel);
        // Must be set before OpenFieldWindow, whose Calibrate call is where the mode gets chosen.
        op->OnDialog(MODE_DIALOG, [](QWidget* dialog) { PressButton(dialog, FIELD_CHOICE); });
    }
    // The record as it stood before, for the certificate's comparison.
    const std::optional<StoredCalibration> previous =
        o.certificate.empty() ? std::nullopt : ReadStoredCalibration(number);
    const QPointer<QWidget> window = OpenFieldWindow(instrument, console);
    WaitForBringUp(instrument.Session());
    BenchTool& tool = instrument.Bench();
    // Asked before streaming starts, so a tool that did not start is reported in its own words
    // instead of as a timeout while waiting for frames.
    if (!tool.Running()) {
        throw HostError("the instrument did not start: " + tool.Report() + ". It sends no data, so it cannot be calibrated.");
    }
    instrument.StartStreaming();
    if (o.gui) {
        LeaveToOperator(window, instrument, console);
        return;
    }
    EnterNumberAndRings(window, o, number);
    RecordRings(window, instrument, console);
    // Printed before the close, as the values are read from the window's own fields.
    PrintCoefficients(window, tool, console);
    SaveAndClose(window, *op);
    // Streaming stops while the tool still stands in ring 2, so this stream takes no frame from
    // outside a ring and the count printed below is final.
    instrument.StopStreaming();
    tool.RemoveFromRing();
    std::fprintf(console.out, "coefficients saved for instrument %s (%lld frames taken by the window)\n", number.c_str(),
                 static_cast<long long>(instrument.Frames()));
    if (o.certificate.empty()) return;
    const CertificateData d =
        CertifyToPdf(instrument.Session(), &*op, tool, number, {o.ring1Mm, o.ring2Mm}, previous, FeedRateHz(o), o.certificate,
                     [&console](const CertificateData& c) { std::fputs(CertificateText(c).c_str(), console.out); },
                     CertificateTerms{o.job.toleranceMm, {o.job.ring1Id, o.job.ring2Id}});
    std::fprintf(console.out, "certificate: %s\n", o.certificate.c_str());
    // Reached only when a certificate was asked for, since the job is given the checked data `d`
    // that only the certificate run makes.
    KeepCalibrationInJob(o, d, console);
    std::fflush(console.out);
}

}  // namespace kl58::host
