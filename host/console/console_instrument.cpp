// The console's actions on the instrument itself: Instrument… (Setup, the instrument on the
// surface), Calibrate… and Save certificate as…, beside the pass's own actions.
#include "host/console/console_window.h"

#include "host/console/console_text.h"
#include "host/console/field_calibration.h"
#include "host/console/job_actions.h"
#include "host/calibration_run.h"
#include "host/instrument_setup.h"
#include "host/surface_instrument.h"

namespace kl58::host {

// Instrument…: Setup. Between passes the instrument then stands on the surface, streaming, for the
// control window and the field calibration. During a pass only the calibration view is left this
// way: Setup on the pass's own driver loads the coefficients again and the frames log again.
void ConsoleWindow::RunSetupOnly()
{
    if (PassRunning() && !(m_state == ConsoleState::Logging && m_calibrationView)) {
        Journal(ConsoleText::tr("Instrument…: not while a pass runs: Stop pass first"));
        return;
    }
    if (!PassRunning()) {
        StartSurface(true);
        return;
    }
    DriverSession& session = *Session();
    try {
        const std::vector<std::string> shown = SetUpInstrument(session, m_op, session.InstrumentNumber());
        for (const std::string& message : shown) Journal(ConsoleText::tr("message: ") + Utf8(message));
    } catch (const std::exception& e) {
        Journal(ProblemText(e));
        return;
    }
    m_calibrationView = false;
    ShowInstrument();
    Journal(ConsoleText::tr("Setup: instrument %1 %2 logs again").arg(Utf8(session.TypeName()), Utf8(session.InstrumentNumber())));
    WatchTool();
}

// The instrument out of the hole, streaming to the driver between passes (its values are not
// logged). `setup`: through the driver's Setup first, as Instrument… does.
void ConsoleWindow::StartSurface(bool setup)
{
    ClearPass();
    const std::string number = m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    try {
        m_surface = std::make_unique<SurfaceInstrument>(m_module, m_options, [this](bool warning, const OperatorText& line) {
            Journal((warning ? ConsoleText::tr("warning: ") : QString()) + line.Shown());
        });
        if (setup) {
            SetupShown(m_surface->SetUp(m_op));
            ShowInstrument();
        }
        m_surface->StartStreaming();
    } catch (const std::exception& e) {
        ClearPass();
        Journal(ProblemText(e));
        return;
    }
    DriverSession& session = m_surface->Session();
    SetState(ConsoleState::Idle, setup ? ConsoleText::tr("instrument %1 %2 on the surface: Arms…, Calibrate…")
                                             .arg(Utf8(session.TypeName()), Utf8(session.InstrumentNumber()))
                                       : ConsoleText::tr("instrument %1 on the surface").arg(Utf8(number)));
}

// Calibrate…: the driver's Calibrate. The field calibration window takes the frames from then on
// (the driver returns null for them) until the next Setup; the typed entry goes to the library.
void ConsoleWindow::RunCalibrate()
{
    if (m_state == ConsoleState::SettingUp || m_state == ConsoleState::BringingUp) {
        Journal(ConsoleText::tr("Calibrate…: not during the instrument's bring-up"));
        return;
    }
    if (PassRunning() && !Bench()) {
        // A tool behind a line is in the hole during its pass: the rings are on the surface.
        Journal(m_job && m_job->IsReplay()
                    ? ConsoleText::tr("Calibrate…: a replay has no instrument; once it has ended, Calibrate… sets up "
                                      "the instrument on the surface")
                    : ConsoleText::tr("Calibrate…: the instrument is logging in the hole over the line, and the "
                                      "calibration rings are on the surface: Stop pass, lift the instrument out of "
                                      "the hole, then Calibrate…"));
        return;
    }
    if (!PassRunning() && !(m_surface && m_surface->Streaming())) StartSurface(false);
    if (!Session() || !Bench()) return;  // StartSurface said why
    DriverSession& session = *Session();
    const std::string number = session.InstrumentNumber().empty() ? m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER)
                                                                  : session.InstrumentNumber();
    if (!m_field.Open(session, *Bench(), number)) {
        Journal(ConsoleText::tr("Calibrate…: the coefficients were typed into the calibration library; Instrument… loads them"));
        return;
    }
    m_calibrationView = true;
    m_nullAtCalibrate = m_figures.Null();
    if (m_surface) m_surface->ClearNullFrames();
    Journal(ConsoleText::tr("Calibrate…: the field calibration window of instrument %1").arg(Utf8(number)));
    WatchTool();
}

bool ConsoleWindow::SaveCertificate(const std::filesystem::path& pdf)
{
    if (!m_field.Saved() || PassRunning() || !Session() || !Bench()) {
        Journal(ConsoleText::tr("Save certificate as…: no field calibration of this instrument has saved since it was set up"));
        return false;
    }
    // The check takes the tool's frames itself.
    const bool surface = m_surface && m_surface->Streaming();
    if (m_surface) m_surface->StopStreaming();
    SetState(m_state, ConsoleText::tr("certificate: Setup loads the saved record, then the check in the rings"));
    bool written = false;
    try {
        const CertificateData data = m_field.Certify(*Session(), m_op, *Bench(), FeedRateHz(m_options), pdf,
                                                     [this](const CertificateData&) {
                                                         m_calibrationView = false;
                                                         ShowInstrument();
                                                     },
                                                     CertificateTermsOf(m_options));
        JournalLines(CertificateText(data));
        Journal(ConsoleText::tr("written: ") + Utf8(std::filesystem::absolute(pdf).string()));
        written = true;
    } catch (const std::exception& e) {
        Journal(ProblemText(e) + ConsoleText::tr(". The certificate was not written."));
    }
    if (surface) m_surface->StartStreaming();
    WatchTool();
    SetState(m_state, written ? ConsoleText::tr("certificate written: ") + Utf8(pdf.filename().string())
                              : ConsoleText::tr("the certificate was not written"));
    return written;
}

}  // namespace kl58::host
