/*
 * Carries one calibration from the driver's window to its certificate, in state that outlasts each
 * call. Open stores the earlier record and the window, NoteSaved turns the window's fields into a
 * number and two radii, and Certify hands all of these to CertifyToPdf. NoteSaved has to run
 * before Closed clears the window pointer, and Certify needs one NoteSaved that succeeded, because
 * it dereferences m_saved.
 */
#include "host/console/field_calibration.h"

#include <QProgressDialog>

#include <optional>

#include "host/console/console_text.h"
#include "host/console/driver_windows.h"
#include "host/calibration_run.h"
#include "host/ring_check.h"

namespace kl58::host {

bool FieldCalibration::Open(DriverSession& session, BenchTool& tool, const std::string& number)
{
    // Has to come before Calibrate(), so that m_previous is the record as it stood before this
    // calibration.
    m_previous = ReadStoredCalibration(number);
    if (session.Driver().Calibrate() != 0) return false;
    m_window = FindWindow(FIELD_CALIB_WINDOW);
    // With no window found m_window stays null, and Closed and NoteSaved then return at once.
    if (!m_window) return true;
    BringForward(*m_window);  // the operator's Calibrate… opened it
    // A failure here goes to the journal and the window stays open, so Open still returns true.
    try {
        PlaceToolOnPress(m_window, tool, [this](const OperatorText& line, bool error) {
            m_say((error ? ConsoleText::tr("error: ") : QString()) + line.Shown());
        });
    } catch (const std::exception& e) {
        m_say(ProblemText(e));
    }
    return true;
}

bool FieldCalibration::Closed(BenchTool* tool)
{
    if (!m_window || m_window->isVisible()) return false;
    // The null pointer makes the next call return false; without it each later call would take the
    // tool out again.
    m_window.clear();
    if (tool) tool->RemoveFromRing();
    return true;
}

void FieldCalibration::NoteSaved()
{
    if (!m_window) return;
    bool ok1 = false, ok2 = false;
    const double ring1 = ControlText(m_window, FIELD_RING1_EDIT).toDouble(&ok1);
    const double ring2 = ControlText(m_window, FIELD_RING2_EDIT).toDouble(&ok2);
    if (!ok1 || !ok2) {
        m_say(ConsoleText::tr("error: the field calibration saved, but its ring radii cannot be read: no certificate"));
        return;
    }
    // The number the window saved under, which the operator may have changed there.
    m_saved = Saving{ControlText(m_window, FIELD_NUMBER_COMBO).trimmed().toStdString(), {ring1, ring2}};
    m_say(ConsoleText::tr("field calibration saved for instrument %1: Save certificate as… checks it in the rings")
              .arg(QString::fromStdString(m_saved->number)));
}

CertificateData FieldCalibration::Certify(DriverSession& session, DialogOperator* op, BenchTool& tool,
                                          double rateHz, const std::filesystem::path& pdf,
                                          const std::function<void(const CertificateData&)>& checked,
                                          const CertificateTerms& terms) const
{
    // The check takes a while in each ring: the operator sees it go and may give it up. The
    // progress opens once Setup is over, so that no modal window stands over Setup's dialogs.
    std::optional<QProgressDialog> progress;
    CheckWatch watch;
    // Both callbacks hold progress by reference, so it is declared before watch and outlives it.
    watch.taken = [&progress](int64_t taken) {
        if (!progress) {
            progress.emplace(ConsoleText::tr("Checking the calibration in the rings…"), ConsoleText::tr("Cancel"), 0,
                             static_cast<int>(2 * CHECK_FRAMES));
            progress->setObjectName(QStringLiteral("certificateProgress"));
            progress->setWindowTitle(ConsoleText::tr("Save certificate as…"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            // Otherwise the dialog would hide itself on reaching its maximum, while CertifyToPdf
            // may still be at work.
            progress->setAutoClose(false);
        }
        const int value = static_cast<int>(taken);
        // For a modal dialog setValue also processes events, which is how a press of Cancel gets
        // through.
        if (progress->value() != value) progress->setValue(value);
    };
    watch.cancelled = [&progress] { return progress && progress->wasCanceled(); };
    return CertifyToPdf(session, op, tool, m_saved->number, m_saved->ringsMm, m_previous, rateHz, pdf, checked, terms, watch);
}

}  // namespace kl58::host
