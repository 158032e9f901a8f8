// The field calibration window object (resource 133): the radii it shows live, the ring radii,
// the coefficients it computes or loads. The object lives as long as its driver; its window is
// created by each field calibration.
#pragma once

#include <cstdint>

namespace kl58 {

class CCaliperDriver;

class CFieldCalibDlg {
public:
    bool IsWindowOpen() const { return false; }  // the window is built by the window framework
    void ShowRadii(const float radii[4])
    {
        for (int i = 0; i < 4; ++i) m_displayRadii[i] = radii[i];
    }

    float m_displayRadii[4] = {};  // R1..R4 of the latest frame in calibration view
    float m_ring1Radius = 200.0f;  // mm
    float m_ring2Radius = 100.0f;  // mm
    double m_a[4] = {};
    double m_b[4] = {};
    int32_t m_ringRecorded[2] = {};
    float m_medians[2][4] = {};
    CCaliperDriver* m_driver = nullptr;
};

}  // namespace kl58
