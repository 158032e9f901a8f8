// What sets one simulated "КЛ-58-Р" apart from another of the same type: its true calibration and
// the levels of its raw readings, all derived from the serial number, so that the same number is
// always the same tool and a calibration measured on it can be checked against the truth.
#pragma once

#include <string_view>

#include "simulator/borehole_model.h"

namespace kl58::sim {

// The tool's true relation between the radius the driver computes (R, instrument units) and the
// distance to the wall: mm = slope * R + intercept, per arm. These are the coefficients a and b
// that a correct calibration of this tool finds.
struct ToolCalibration {
    double slope[ARM_COUNT];
    double intercept[ARM_COUNT];  // mm
};

// Instrument units that the tool reports for a wall at `mm` on `arm` (0..3): (mm - b) / a.
double InstrumentUnits(const ToolCalibration& calibration, int arm, double mm);
// The inverse: the millimetres a correctly calibrated driver shows for `units`.
double Millimetres(const ToolCalibration& calibration, int arm, double units);

struct ToolCharacteristics {
    ToolCalibration calibration;
    double zeroCounts;         // w6 at power-up, counts
    double currentZeroCounts;  // w7 at power-up, counts
    double referenceCounts;    // w5 at power-up, counts; the level that scales to 100
    double supplyCounts;       // w0 above w7: the supply current reading, counts
};

ToolCharacteristics CharacteristicsForSerial(std::string_view serialNumber);

}  // namespace kl58::sim
