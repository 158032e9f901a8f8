// "Сохранить" of the field calibration window: the eight coefficients it shows, typed or measured,
// go to the calibration library under its instrument number, dated now. A write the library
// refuses is abandoned before Finish, so the store never holds half a save.
#include <cmath>

#include "calib/calib_library_ref.h"
#include "calib/field_calib_dlg.h"
#include "calib/instrument_number.h"
#include "calibr/calib_client.h"
#include "kl58platform/code_page.h"
#include "kl58platform/message_box.h"
#include "kl58platform/ole_date.h"

namespace kl58 {

namespace {

// The save's own texts come without an icon.
void Tell(const std::string& text1251) { platform::MessageBox(text1251, platform::MB_OK); }

void TellNotWritten()
{
    Tell(platform::Cp1251("Калибровки не записаны: калибровочная библиотека отказала в записи."));
}

// "a1" .. "b4" for library index 0 .. 7, code page 1251.
std::string CoefficientName(int32_t index)
{
    return (index % 2 == 0 ? "a" : "b") + std::to_string(index / 2 + 1);
}

}  // namespace

void CFieldCalibDlg::OnSave()
{
    try {
        SaveToLibrary();
    } catch (const CComError&) {
        // The interface vanished half way; releasing it discarded the write.
        TellNotWritten();
    }
}

void CFieldCalibDlg::SaveToLibrary()
{
    // The host's thread has initialised the component runtime; the save does not.
    CCalibLibraryRef library;
    if (ConnectCalibLibrary(library.Receive()) < 0) {
        Tell(platform::Cp1251("Невозможно подключить калибровочную библиотеку!"));
        return;
    }
    if (library->OpenStore(CALIB_STORE) < 0) {
        Tell(platform::Cp1251("Работа с калибровочными файлами невозможна!"));
        return;
    }
    // Every early return below releases the interface without Finish, which discards the write.
    if (library->BeginWrite() < 0 ||
        library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, CALIB_TYPE) < 0) {
        TellNotWritten();
        return;
    }
    m_number = ControlText(IDC_CALIB_NUMBER);
    if (m_number.empty()) {
        Tell(platform::Cp1251("Введите номер прибора."));
        return;
    }
    LibraryNumber number;
    if (!ToLibraryNumber(m_number, number)) {
        platform::MessageBox(NumberTooLongText(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    // A number without a record gets one, made with the write.
    if (library->SelectInstrument(CALIB_TYPE, number.data(), CALIB_PROBE, 0) < 0 &&
        library->SelectInstrument(CALIB_TYPE, number.data(), CALIB_PROBE, 1) < 0) {
        TellNotWritten();
        return;
    }
    if (library->SetDate(platform::OleDateNow()) < 0) {
        TellNotWritten();
        return;
    }
    // Asked before the edits are read: reading replaces the computed values by the shown ones.
    const bool measured = CoefficientsAsComputed();
    // A field that does not read as a number has been named to the operator; nothing is written.
    if (!UpdateData(true)) return;
    for (int32_t index = 0; index < CALIB_COEFFICIENT_COUNT; ++index) {
        if (!std::isfinite(Coefficient(index))) {
            Tell(platform::Cp1251("Коэффициент ") + CoefficientName(index) +
                 platform::Cp1251(" не является конечным числом.\nКалибровки не записаны."));
            return;
        }
    }
    // A slope of 0 maps every reading of its arm to b: such a set (zeros reloaded over the rings,
    // or two rings of equal radius) measures nothing and would replace a working calibration. A
    // negative slope means the arm read less in the larger ring (arms left closed in the rings,
    // the rings swapped): it measures nothing real either. The first such arm is named.
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        if (m_a[arm] > 0.0) continue;
        const std::string name = std::to_string(arm + 1);
        const std::string why =
            m_a[arm] == 0.0 ? platform::Cp1251(" равен нулю: калибровка не измеряет радиус ") + name
                            : platform::Cp1251(" меньше нуля: показания канала ") + name +
                                  platform::Cp1251(" убывают с ростом радиуса кольца");
        Tell(platform::Cp1251("Коэффициент a") + name + why + platform::Cp1251(".\nКалибровки не записаны."));
        return;
    }
    for (int32_t index = 0; index < CALIB_COEFFICIENT_COUNT; ++index) {
        if (library->SetCoefficient(index, Coefficient(index)) < 0) {
            TellNotWritten();
            return;
        }
    }
    // Values loaded, typed, or computed from one ring only are no measured calibration.
    if ((!measured && library->MarkTyped() < 0) || library->Finish() < 0) {
        TellNotWritten();
        return;
    }
    library.Reset();
    Tell(platform::Cp1251("Калибровки записаны."));
}

}  // namespace kl58
