#include "host/calibration_store.h"

#include "calibr/calib_client.h"
#include "kl58platform/ole_date.h"

namespace kl58::host {
namespace {

// Releases the interface at the end of the read.
struct Library {
    ICalibLibrary* p = nullptr;
    ~Library()
    {
        if (p) p->Release();
    }
};

}  // namespace

std::optional<StoredCalibration> ReadStoredCalibration(const std::string& instrumentNumber)
{
    using namespace platform;
    // A number the driver would refuse names no calibration of its: it is not looked up either.
    LibraryNumber number;
    if (!Utf8ToLibraryNumber(instrumentNumber, number)) return std::nullopt;
    Library library;
    if (FAILED(ConnectCalibLibrary(&library.p)) || FAILED(library.p->OpenStore(CALIB_STORE)) ||
        FAILED(library.p->SelectInstrument(CALIB_TYPE, number.data(), CALIB_PROBE, 0))) {
        return std::nullopt;
    }
    StoredCalibration out;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        if (FAILED(library.p->GetCoefficient(CoefficientIndexA(arm), nullptr, &out.coefficients.a[arm])) ||
            FAILED(library.p->GetCoefficient(CoefficientIndexB(arm), nullptr, &out.coefficients.b[arm]))) {
            return std::nullopt;
        }
    }
    DATE date = 0.0;
    CalendarTime when{};
    if (SUCCEEDED(library.p->GetDate(&date)) && OleDateToCalendar(date, when)) {
        out.date = QDateTime(QDate(when.year, when.month, when.day), QTime(when.hour, when.minute, when.second));
    }
    return out;
}

}  // namespace kl58::host
