// The field calibration an operator runs from the console in the driver's window: the store's
// record from before it, the window with the tool placed in a ring at each press of a
// record button, and, once the driver has said that it saved, the number and the ring radii the
// window saved with, which the certificate checks in the rings.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/calibration_run.h"
#include "host/bench_tool.h"
#include "host/calibration_store.h"
#include "host/dialog_operator.h"
#include "host/driver_session.h"
#include "hostio/certificate.h"

namespace kl58::host {

class FieldCalibration {
public:
    // `say` gets the lines for the journal.
    explicit FieldCalibration(std::function<void(const QString&)> say) : m_say(std::move(say)) {}

    // The driver's Calibrate for instrument `number`: false when it took the coefficients typed
    // into the calibration library rather than opening its window.
    bool Open(DriverSession& session, BenchTool& tool, const std::string& number);
    // True once when the window has been closed; the tool then comes out of its ring.
    bool Closed(BenchTool* tool);
    // The window goes with the session that opened it.
    void Forget() { m_window.clear(); }
    // The driver said the calibration saved: the number and radii from its window.
    void NoteSaved();
    bool Saved() const { return m_saved.has_value(); }
    // Setup loads the saved record, the tool is checked in both rings and the certificate is
    // written to `pdf` whole (`checked` is told once the check is done), with the tolerance and
    // the rings' marks of `terms`. Throws HostError.
    CertificateData Certify(DriverSession& session, DialogOperator* op, BenchTool& tool, double rateHz,
                            const std::filesystem::path& pdf, const std::function<void(const CertificateData&)>& checked,
                            const CertificateTerms& terms) const;

private:
    struct Saving {
        std::string number;
        std::array<double, 2> ringsMm{};
    };
    std::function<void(const QString&)> m_say;
    QPointer<QWidget> m_window;
    std::optional<StoredCalibration> m_previous;  // the store's record before Calibrate…
    std::optional<Saving> m_saved;
};

}  // namespace kl58::host
