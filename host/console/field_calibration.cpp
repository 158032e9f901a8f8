#include "host/console/field_calibration.h"

#include "host/calibration_run.h"

namespace kl58::host {

bool FieldCalibration::Open(DriverSession& session, BenchTool& tool, const std::string& number)
{
    m_previous = ReadStoredCalibration(number);
    if (session.Driver().Calibrate() != 0) return false;
    m_window = FindWindow(FIELD_CALIB_WINDOW);
    if (!m_window) return true;
    try {
        PlaceToolOnPress(m_window, tool, [this](const std::string& line, bool error) {
            m_say((error ? QStringLiteral("error: ") : QString()) + QString::fromStdString(line));
        });
    } catch (const std::exception& e) {
        m_say(QStringLiteral("error: ") + QString::fromStdString(e.what()));
    }
    return true;
}

bool FieldCalibration::Closed(BenchTool* tool)
{
    if (!m_window || m_window->isVisible()) return false;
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
        m_say(QStringLiteral("error: the field calibration saved, but its ring radii cannot be read: no certificate"));
        return;
    }
    // The number the window saved under, which the operator may have changed there.
    m_saved = Saving{ControlText(m_window, FIELD_NUMBER_COMBO).trimmed().toStdString(), {ring1, ring2}};
    m_say(QStringLiteral("field calibration saved for instrument %1: Save certificate as… checks it in the rings")
              .arg(QString::fromStdString(m_saved->number)));
}

CertificateData FieldCalibration::Certify(DriverSession& session, DialogOperator* op, BenchTool& tool,
                                          double rateHz, const std::filesystem::path& pdf,
                                          const std::function<void(const CertificateData&)>& checked) const
{
    return CertifyToPdf(session, op, tool, m_saved->number, m_saved->ringsMm, m_previous, rateHz, pdf, checked);
}

}  // namespace kl58::host
