// The certificate of a field calibration, one A4 page to file with the job and the same content as
// text for the console: the instrument, when, the ring radii, the new coefficients beside the
// previous ones and their change, and the check in the rings (frames converted after the save
// with the saved record loaded), with lines for the operator's name and signature. It takes the
// figures and knows nothing of the driver or of the host that measured them.
#pragma once

#include <QDateTime>
#include <QPainter>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "hostio/operator_text.h"
#include "kl58r/tool_protocol.h"

namespace kl58::host {

// a1..a4 and b1..b4 of Ri = ai*ri + bi.
struct ArmCoefficients {
    std::array<double, ARM_COUNT> a{};
    std::array<double, ARM_COUNT> b{};
};

// One ring of the check: per arm the median raw radius (instrument units, channels 1-4) and the
// median calibrated radius (mm) of the frames converted in that ring.
struct RingCheck {
    double ringRadiusMm = 0.0;
    int64_t frames = 0;
    std::array<double, ARM_COUNT> rawMedian{};
    std::array<double, ARM_COUNT> calibratedMedianMm{};
    double ResidualMm(int arm) const { return calibratedMedianMm[arm] - ringRadiusMm; }
};

// A residual or a drift as the check, the print and the certificate show it: `decimals` after the
// point, the sign always written as printf's "%+" writes it, and none on a value that rounds to
// zero ("0.000", never "-0.000").
std::string SignedFixed(double value, int decimals);

struct CertificateData {
    std::string instrumentType;    // UTF-8
    std::string instrumentNumber;
    QDateTime calibrated;          // local time, as the store dates the calibration; invalid: no date
    std::array<double, 2> ringRadiiMm{};
    ArmCoefficients coefficients;              // as saved in the calibration store
    std::optional<ArmCoefficients> previous;   // the store's before the calibration; none: first one
    std::array<RingCheck, 2> check;
    std::array<std::string, 2> ringIds;  // the rings' own marks (UTF-8); empty: not given
    double toleranceMm = 0.5;            // on every residual of the check
};

// Whether every residual of the check lies within the tolerance (one that is no number does not).
bool CheckPasses(const std::array<RingCheck, 2>& check, double toleranceMm);

// The median as the field calibration takes it: element n / 2 of the ascending order (for 512
// samples the 257th smallest). The samples are reordered. NaN for no samples.
double CalibrationMedian(std::span<double> samples);

// The certificate's texts are in the host's language (hostio/translation.h), its numbers with the
// decimal point under any locale, its date in the form DocumentDateTime gives.

// The certificate as console text, UTF-8, lines ending in '\n'.
std::string CertificateText(const CertificateData& data);

// Draws the page onto a painter whose device is an A4 page (any resolution).
void DrawCertificate(QPainter& painter, const CertificateData& data);

// Writes the one-page PDF under a temporary name beside the target, renamed when complete.
// False, with a message naming the file, when it cannot.
bool SaveCertificatePdf(const std::filesystem::path& path, const CertificateData& data, OperatorText* error);

}  // namespace kl58::host
