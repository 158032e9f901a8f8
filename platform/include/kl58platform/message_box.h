// Modal message boxes with one OK button, for texts in code page 1251.
#pragma once

#include <cstdint>
#include <string>

#include "kl58platform/export.h"

namespace kl58::platform {

enum MessageBoxType : uint32_t {
    MB_OK = 0x00,
    MB_ICONHAND = 0x10,         // the error icon
    MB_ICONEXCLAMATION = 0x30,  // the warning icon
};

inline constexpr int32_t MESSAGE_BOX_NOT_SHOWN = 0;

// Shows the box modally with the current module's name as its caption; returns ID_OK when the
// operator closed it, MESSAGE_BOX_NOT_SHOWN when it cannot be shown (no application in the
// process).
KL58_PLATFORM_API int32_t MessageBox(const std::string& text1251, uint32_t type = MB_OK);

}  // namespace kl58::platform
