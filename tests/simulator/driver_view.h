// What a driver makes of the simulated tool's frames, computed with the driver's own conversion:
// its zero filters starting at 0 as in a newly created driver, and the coefficients of the tool's
// true calibration, as a correct calibration would have loaded them.
#pragma once

#include "measure/frame_converter.h"
#include "simulator/tool_characteristics.h"

namespace kl58::test {

inline CalibCoefficients CoefficientsOf(const sim::ToolCalibration& calibration)
{
    CalibCoefficients c{};
    for (int i = 0; i < ARM_COUNT; ++i) {
        c.a[i] = calibration.slope[i];
        c.b[i] = calibration.intercept[i];
    }
    return c;
}

struct DriverView {
    explicit DriverView(const sim::ToolCalibration& calibration) : coefficients(CoefficientsOf(calibration)) {}

    // False for a frame the driver would reject.
    bool Take(const TelemetryFrame& frame)
    {
        if (!AcceptFrame(FRAME_CODE, frame)) return false;
        if (ConvertFrame(frame, zeroLevel, currentZero, converted) != FrameOutcome::Converted) return false;
        mm = ApplyCalibration(converted.radii, coefficients);
        return true;
    }

    CalibCoefficients coefficients;
    float zeroLevel = 0.0f;
    float currentZero = 0.0f;
    ConvertedFrame converted{};
    CalibratedValues mm{};
};

}  // namespace kl58::test
