#include "host/calibration_store.h"

#include "calibr/calib_library.h"
#include "calib/calib_texts.h"
#include "kl58platform/code_page.h"
#include "kl58platform/ole_date.h"

namespace kl58::host {
namespace {

// Wherever the library is registered, as the driver looks for it.
constexpr uint32_t CONTEXT =
    platform::CLSCTX_INPROC_SERVER | platform::CLSCTX_INPROC_HANDLER | platform::CLSCTX_LOCAL_SERVER;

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
    platform::IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CalibLibrary, nullptr, CONTEXT, IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
        return std::nullopt;
    }
    Library library;
    HRESULT status = OleRun(unknown);
    if (SUCCEEDED(status)) status = unknown->QueryInterface(IID_ICalibLibrary, reinterpret_cast<void**>(&library.p));
    unknown->Release();
    if (FAILED(status) || !library.p) return std::nullopt;

    std::string cp1251;
    std::u16string number;
    if (!Utf8ToCp1251(instrumentNumber, cp1251) || !Cp1251ToUtf16(cp1251, number)) return std::nullopt;
    if (FAILED(library.p->OpenStore(CALIB_STORE)) ||
        FAILED(library.p->SelectInstrument(CALIB_TYPE, number.c_str(), CALIB_PROBE, 0))) {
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
    if (SUCCEEDED(library.p->GetDate(&date))) out.dateText = FormatOleDate(date);
    return out;
}

}  // namespace kl58::host
