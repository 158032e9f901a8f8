#include "calib/setup.h"

#include <string>
#include <vector>

#include "calib/calib_library_ref.h"
#include "calib/instrument_number.h"
#include "calib/settings_dlg.h"
#include "calibr/calib_client.h"
#include "kl58platform/code_page.h"
#include "kl58platform/com_runtime.h"
#include "kl58platform/message_box.h"
#include "measure/calib_info_text.h"
#include "res/dialogs.h"

namespace kl58 {

namespace {

// Setup reads the coefficients in this order, a1 first, then from b4 down.
constexpr int32_t kSetupReadOrder[CALIB_COEFFICIENT_COUNT] = {0, 7, 6, 5, 4, 3, 2, 1};

void Warn(const std::string& text1251)
{
    platform::MessageBox(text1251, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace

int32_t Setup(SetupPort& port, HostString* typeName)
{
    platform::ResourceScope scope(DriverResources());

    CSettingsDlg dialog;
    const SetupFields f = port.SetupState();
    dialog.m_number = HostStringText(f.instrumentNumber);
    if (dialog.DoModal() != platform::ID_OK) return 0;

    HostStringAssign(f.instrumentNumber, dialog.m_number.c_str());
    static const std::string typeText = platform::Cp1251("КЛ-58-Р");
    HostStringAssign(typeName, typeText.c_str());
    port.SaveInstrumentNumber();
    port.EnableMillimetreChannels();
    *f.coefficientsOk = 1;
    platform::OleInitialize(nullptr);

    const std::string number = HostStringText(f.instrumentNumber);
    std::vector<std::string> missingProbes;
    CCalibLibraryRef library;
    LibraryNumber libraryNumber;
    if (!ToLibraryNumber(number, libraryNumber)) {
        // Refused before anything is loaded: coefficients and channels stay as they were.
        Warn(NumberTooLongText());
    } else {
        try {
            if (ConnectCalibLibrary(library.Receive()) < 0 || library->OpenStore(CALIB_STORE) < 0) {
                Warn(platform::Cp1251("Невозможно получить тарировочные коэффициенты"));
            } else {
                bool missing = library->SelectInstrument(CALIB_TYPE, libraryNumber.data(),
                                                         CALIB_PROBE, 0) < 0;
                bool readFailed = false;
                if (!missing) {
                    for (int32_t index : kSetupReadOrder) {
                        if (library->GetCoefficient(index, nullptr, &CoefficientAt(f.coefficients->a, f.coefficients->b, index)) < 0) {
                            readFailed = true;
                        }
                    }
                    missing = readFailed;
                }
                if (!missing) {
                    // Each load that reads the date says whether the coefficients came with one.
                    f.calibDate->status =
                        library->GetDate(&f.calibDate->value) < 0 ? DATE_INVALID : DATE_VALID;
                    *f.calibKind = CALIB_KIND_NONE;
                    library->GetKind(f.calibKind);
                } else {
                    *f.coefficientsOk = 0;
                    missingProbes.push_back(" > " + platform::Cp1251("Каверномер"));
                }
                if (missing && readFailed) {
                    // Some reads replaced their coefficients, some did not: the set in use now
                    // comes from no one calibration, so no date and no kind belong to it.
                    f.calibDate->status = DATE_INVALID;
                    *f.calibKind = CALIB_KIND_NONE;
                }
            }
        } catch (const CComError&) {
            // The interface vanished: what was loaded stays, the bring-up still starts.
        }
    }

    if (!missingProbes.empty()) {
        std::string text = platform::Cp1251("Для прибора ") + typeText + platform::Cp1251(" №") +
                           number + platform::Cp1251("\nотсутствуют калибровки следующих зондов:\n");
        for (const std::string& probe : missingProbes) text += probe + "\n";
        Warn(text);
    }
    if (!*f.coefficientsOk) port.DisableCalibratedChannels();
    port.StartMeasuring();
    library.Reset();
    platform::OleUninitialize();
    return 1;
}

}  // namespace kl58
