// The arm control window object (resource 132): the arm direction and the two currents it shows.
// The object lives as long as its driver; its window exists from the first accepted Setup on.
#pragma once

#include <cstdint>

namespace kl58 {

class CCaliperDriver;

class CControlDlg {
public:
    bool IsWindowOpen() const { return false; }  // the window is built by the window framework
    // Shows m_toolCurrent at the window's next turn; nothing while no window exists.
    void PostToolCurrent() {}

    CCaliperDriver* m_driver = nullptr;
    int32_t m_armDirection = 0;   // ArmDirection: +1 opening, -1 closing, 0 none
    float m_limitCurrent = 0.0f;  // limit-switch current last shown
    float m_toolCurrent = 0.0f;   // tool current last shown, instrument units
};

}  // namespace kl58
