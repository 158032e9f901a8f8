// Dialog templates as data, in dialog units, as a module keeps them among its resources: the
// window's caption, place, size, font and style, and its controls in tab order.
#pragma once

#include <cstdint>

namespace kl58::platform {

enum class ControlKind : uint8_t {
    Static,         // a text; alignment from the style
    PushButton,
    DefaultButton,  // the push button that Enter presses
    Edit,
    ComboBox,       // an edit field with a drop-down list
    GroupBox,
};

// Control styles (bit set).
enum ControlStyle : uint32_t {
    CS_LEFT = 0,
    CS_CENTER = 1u << 0,
    CS_RIGHT = 1u << 1,
    CS_VCENTER = 1u << 2,      // text centred vertically
    CS_TABSTOP = 1u << 3,
    CS_HIDDEN = 1u << 4,       // not visible on creation
    CS_BORDER = 1u << 5,
    CS_AUTOHSCROLL = 1u << 6,  // an edit field that scrolls sideways; without it typing stops at its width
    CS_SORT = 1u << 7,         // a combo box whose list keeps itself sorted
    CS_VSCROLL = 1u << 8,
};

// Window styles (bit set).
enum WindowStyle : uint32_t {
    WS_POPUP_WINDOW = 1u << 0,
    WS_VISIBLE_ON_CREATE = 1u << 1,
    WS_CAPTION_BAR = 1u << 2,
    WS_SYSTEM_MENU = 1u << 3,  // a close box
    WS_MINIMIZE_BOX = 1u << 4,
    WS_MODAL_FRAME = 1u << 5,
};

inline constexpr int32_t CONTROL_NO_ID = -1;
inline constexpr int32_t ID_OK = 1;      // the accept command
inline constexpr int32_t ID_CANCEL = 2;  // the cancel command

struct ControlTemplate {
    int32_t id;        // CONTROL_NO_ID for texts and group boxes without one
    ControlKind kind;
    const char* text;  // UTF-8
    int16_t x, y, cx, cy;
    uint32_t style;    // ControlStyle bits
};

struct DialogTemplate {
    int32_t id;
    const char* caption;  // UTF-8
    int16_t x, y, cx, cy;
    const char* fontFace;
    int16_t fontPoints;
    uint32_t style;  // WindowStyle bits
    const ControlTemplate* controls;
    int32_t controlCount;
};

}  // namespace kl58::platform
