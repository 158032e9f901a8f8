// The field calibration run: the driver's field calibration window against the tool on the surface
// (the simulated tool in the host, or the tool behind a line).
// Unattended, the host does what the operator does: picks field calibration in the mode dialog,
// enters the instrument number and the ring radii, waits for the readings to settle, puts the
// tool in ring 1 and presses "Запись 1", waits for "Запись закончена", ring 2 and "Запись 2"
// likewise, reads the coefficients and presses "Сохранить" and "Закрыть". With --gui the operator
// does all that; the host puts the tool into the ring whose record button is pressed.
#pragma once

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/bench_tool.h"
#include "host/calibration_store.h"
#include "host/dialog_operator.h"
#include "host/driver_module.h"
#include "host/driver_session.h"
#include "host/ring_check.h"
#include "host/host_error.h"
#include "host/host_options.h"
#include "hostio/certificate.h"

namespace kl58::host {

// The field calibration window, its number and ring radius fields and the driver's word that it saved.
inline constexpr int32_t FIELD_CALIB_WINDOW = 133;
inline constexpr int32_t FIELD_NUMBER_COMBO = 1004;
inline constexpr int32_t FIELD_RING1_EDIT = 1061;
inline constexpr int32_t FIELD_RING2_EDIT = 1062;
inline constexpr const char* CALIBRATION_SAVED = "Калибровки записаны.";

// The tool goes into a ring the moment a record button of the field calibration window
// is pressed, with the radius the window shows for it then, as an operator puts the tool in the
// ring before pressing. `say` gets a line for the operator (true: the press was of no use).
// Throws HostError when the window has no record buttons.
void PlaceToolOnPress(QWidget* window, BenchTool& tool, const std::function<void(const OperatorText&, bool)>& say);

// What a certificate states besides the figures: the tolerance on every residual and the rings' marks.
struct CertificateTerms {
    double toleranceMm = JobFields::DEFAULT_TOLERANCE_MM;
    std::array<std::string, 2> ringIds;
};

// After a field calibration that saved: Setup loads the saved record and the tool is checked in
// both rings (radii in mm); the certificate's figures, the coefficients as the store holds them.
// `previous` is the store's record from before the calibration. Throws HostError.
CertificateData CertifyCalibration(DriverSession& session, DialogOperator* op, BenchTool& tool,
                                   const std::string& number, const std::array<double, 2>& ringsMm,
                                   const std::optional<StoredCalibration>& previous, double rateHz,
                                   const CertificateTerms& terms = {}, const CheckWatch& watch = {});

// The same, and the certificate written to `pdf` whole (put in place only once complete);
// `checked` (may be empty) is given the figures before they are written. `watch` follows the
// frames of both rings' checks (0 to 2 * CHECK_FRAMES) and may cancel them: nothing is written.
CertificateData CertifyToPdf(DriverSession& session, DialogOperator* op, BenchTool& tool,
                             const std::string& number, const std::array<double, 2>& ringsMm,
                             const std::optional<StoredCalibration>& previous, double rateHz,
                             const std::filesystem::path& pdf,
                             const std::function<void(const CertificateData&)>& checked = {},
                             const CertificateTerms& terms = {}, const CheckWatch& watch = {});

// Throws HostError when the calibration cannot be completed or the driver did not confirm that
// the coefficients were saved.
void RunFieldCalibration(const HostOptions& options, const DriverModule& module, const RunConsole& console);

}  // namespace kl58::host
