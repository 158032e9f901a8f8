// The four dialog templates of the driver, in dialog units, controls in tab order.
#include "res/dialogs.h"

#include <cstddef>

namespace kl58 {

namespace {

using namespace platform;
using K = ControlKind;

constexpr const char* kFont = "MS Sans Serif";
constexpr int16_t kFontPoints = 8;
// Has no CS_TABSTOP; an edit that needs it adds the flag itself, as 1013 does.
constexpr uint32_t kEdit = CS_BORDER | CS_AUTOHSCROLL;
constexpr uint32_t kCombo = CS_SORT | CS_VSCROLL | CS_TABSTOP;  // no sideways scrolling

// Each row gives id, kind, text, x, y, width, height and style. The label, edit 1013 and the unit
// "сек" of the filter constant all carry CS_HIDDEN, so code that shows one of them has to show all
// three, and the two labels have no id of their own.
const ControlTemplate kSettingsControls[] = {
    {CONTROL_NO_ID, K::Static, "Номер прибора:", 40, 5, 55, 12, CS_LEFT | CS_VCENTER},
    {1004, K::ComboBox, nullptr, 100, 5, 50, 40, kCombo},
    {CONTROL_NO_ID, K::Static, "Постоянная фильтрации:", 5, 28, 85, 14, CS_LEFT | CS_HIDDEN},
    {1013, K::Edit, nullptr, 100, 28, 30, 14, kEdit | CS_TABSTOP | CS_HIDDEN},
    {CONTROL_NO_ID, K::Static, "сек", 135, 28, 15, 14, CS_LEFT | CS_HIDDEN},
    {ID_OK, K::DefaultButton, "OK", 166, 5, 50, 14, CS_TABSTOP},
    {ID_CANCEL, K::PushButton, "Отмена", 166, 28, 50, 14, CS_TABSTOP},
};

// Control ids are unique only within one dialog: 1018 is a text here and the button "Запись 1" in
// the field calibration. Row order is tab order, not screen order: "Отмена" at x 65 comes after
// "Закрыть" at x 125. The captions have no id; the fields 1017 and 1018 beside them have one, so
// that code can reach them.
const ControlTemplate kControlControls[] = {
    {1014, K::PushButton, "Открыть", 5, 36, 50, 14, CS_TABSTOP},
    {1015, K::PushButton, "Закрыть", 125, 36, 50, 14, CS_TABSTOP},
    {1016, K::PushButton, "Отмена", 65, 36, 50, 14, CS_TABSTOP},
    {CONTROL_NO_ID, K::Static, "Ток прибора, мА:", 5, 5, 85, 10, CS_RIGHT},
    {1017, K::Static, "*****", 93, 5, 34, 10, CS_LEFT},
    {CONTROL_NO_ID, K::Static, "Ток концевика:", 5, 20, 85, 10, CS_RIGHT},
    {1018, K::Static, "*****", 93, 20, 34, 10, CS_LEFT},
};

constexpr uint32_t kCalibText = CS_CENTER | CS_VCENTER;
// The lower part is a grid of four columns, one per radius, at x 15, 70, 125 and 180. The readings
// are 1015, 1016, 1017 and 1022, the a coefficients 1023 to 1026 and the b coefficients 1028 to
// 1031. The readings' ids are not consecutive, so a loop cannot simply count up from 1015. Above
// the grid each ring radius edit stands over its own button: 1061 over 1018, and 1062 over 1020.
const ControlTemplate kFieldCalibControls[] = {
    {1004, K::ComboBox, nullptr, 33, 38, 50, 47, kCombo},
    {1018, K::PushButton, "Запись 1", 121, 42, 50, 14, CS_TABSTOP},
    {1015, K::Edit, nullptr, 15, 93, 50, 14, kEdit},
    {1016, K::Edit, nullptr, 70, 93, 50, 14, kEdit},
    {1061, K::Edit, nullptr, 121, 20, 50, 14, kEdit},
    {CONTROL_NO_ID, K::GroupBox, "Показания каналов", 7, 66, 230, 63, 0},
    {CONTROL_NO_ID, K::Static, "1 радиус", 17, 80, 50, 10, kCalibText},
    {CONTROL_NO_ID, K::Static, "2 радиус", 70, 80, 50, 10, kCalibText},
    {1019, K::PushButton, "Закрыть", 187, 210, 52, 14, CS_TABSTOP},
    // Wider than the 110 units first drawn: the line that says the rings were reset must be read
    // whole; it stays inside the group "Показания каналов".
    {1021, K::Static, "Static", 16, 113, 214, 12, CS_LEFT | CS_VCENTER},
    {CONTROL_NO_ID, K::GroupBox, "РАДИУС кольца", 112, 7, 127, 59, 0},
    {1062, K::Edit, nullptr, 180, 20, 50, 14, kEdit},
    {1020, K::PushButton, "Запись 2", 180, 42, 50, 14, CS_TABSTOP},
    {CONTROL_NO_ID, K::Static, "№ прибора:", 31, 20, 50, 12, kCalibText},
    {1017, K::Edit, nullptr, 125, 93, 50, 14, kEdit},
    {CONTROL_NO_ID, K::Static, "3 радиус", 125, 80, 50, 10, kCalibText},
    {1022, K::Edit, nullptr, 180, 93, 50, 14, kEdit},
    {CONTROL_NO_ID, K::Static, "4 радиус", 180, 80, 50, 10, kCalibText},
    {1023, K::Edit, nullptr, 15, 158, 50, 14, kEdit},
    {1024, K::Edit, nullptr, 70, 158, 50, 14, kEdit},
    {CONTROL_NO_ID, K::GroupBox, "Коэффициенты Ri = ai*ri + bi", 7, 136, 230, 69, 0},
    {1025, K::Edit, nullptr, 125, 158, 50, 14, kEdit},
    {1026, K::Edit, nullptr, 180, 158, 50, 14, kEdit},
    {1027, K::PushButton, "Сохранить", 128, 210, 52, 14, CS_TABSTOP},
    {1028, K::Edit, nullptr, 15, 185, 50, 14, kEdit},
    {1029, K::Edit, nullptr, 70, 185, 50, 14, kEdit},
    {1030, K::Edit, nullptr, 125, 185, 50, 14, kEdit},
    {1031, K::Edit, nullptr, 180, 185, 50, 14, kEdit},
    {1032, K::Static, "a1, a2, a3, a4", 15, 144, 110, 12, CS_LEFT | CS_VCENTER},
    {1033, K::Static, "b1, b2, b3, b4", 15, 172, 110, 12, CS_LEFT | CS_VCENTER},
};

// Both buttons are real choices: ID_OK stands for entering coefficients and ID_CANCEL for carrying
// out a field calibration. Code that runs this dialog must not read ID_CANCEL as the operator
// giving up.
const ControlTemplate kCalibModeControls[] = {
    {ID_OK, K::DefaultButton, "Ввод калибровочных коэффициентов.", 7, 7, 172, 14, CS_TABSTOP},
    {ID_CANCEL, K::PushButton, "Проведение полевой калибровки", 7, 32, 172, 14, CS_TABSTOP},
};

// Takes the array by reference, so the compiler supplies its length and a pointer does not
// compile. The templates below thus keep the right count when a control is added or removed.
template <std::size_t N>
constexpr int32_t Count(const ControlTemplate (&)[N])
{
    return static_cast<int32_t>(N);
}

constexpr uint32_t kDialogFrame = WS_POPUP_WINDOW | WS_CAPTION_BAR | WS_SYSTEM_MENU | WS_MODAL_FRAME;

// The numbers after the title are x, y, width and height. The controls have to fit inside: "OK"
// ends at 166 + 50 = 216 of 221, and the lower row at 28 + 14 = 42 of 47.
const DialogTemplate kSettings = {IDD_SETTINGS, "КЛ-58-Р", 0, 0, 221, 47, kFont, kFontPoints,
                                  kDialogFrame, kSettingsControls, Count(kSettingsControls)};
// This dialog and the field calibration are created visible; the other two lack that flag and need
// to be shown by code.
const DialogTemplate kControl = {IDD_CONTROL, "Управление", 0, 50, 180, 55, kFont, kFontPoints,
                                 kDialogFrame | WS_VISIBLE_ON_CREATE | WS_MINIMIZE_BOX,
                                 kControlControls, Count(kControlControls)};
const DialogTemplate kFieldCalib = {IDD_FIELD_CALIB, "Калибровка КЛ-58Р", 0, 0, 246, 231, kFont,
                                    kFontPoints, kDialogFrame | WS_VISIBLE_ON_CREATE,
                                    kFieldCalibControls, Count(kFieldCalibControls)};
const DialogTemplate kCalibMode = {IDD_CALIB_MODE, "Выберите режим калибровки.", 0, 0, 186, 55,
                                   kFont, kFontPoints, kDialogFrame, kCalibModeControls,
                                   Count(kCalibModeControls)};

const DialogTemplate* const kDialogs[] = {&kSettings, &kControl, &kFieldCalib, &kCalibMode};

// The 4 is the length of kDialogs, written by hand: a template added to that list needs this
// number raised as well.
const ModuleResources kResources = {"КЛ-58-Р", kDialogs, 4};

}  // namespace

// The caller gets a pointer to constant static data and must not free it.
const ModuleResources* DriverResources() { return &kResources; }

}  // namespace kl58
