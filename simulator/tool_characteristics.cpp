/*
 * Seeds a random generator with the hash of a serial number, draws one tool's calibration lines
 * and reading levels from it, and converts between millimetres and instrument units along such a
 * line.
 */
#include "simulator/tool_characteristics.h"

#include "simulator/sim_random.h"

namespace kl58::sim {
namespace {

// Ranges a tool of this type leaves the workshop with.
constexpr double SLOPE_MIN = 1.15;
constexpr double SLOPE_MAX = 1.35;
constexpr double INTERCEPT_MIN_MM = 26.0;
constexpr double INTERCEPT_MAX_MM = 34.0;
constexpr double ZERO_MIN = 40.0;
constexpr double ZERO_MAX = 60.0;
constexpr double CURRENT_ZERO_MIN = 140.0;
constexpr double CURRENT_ZERO_MAX = 165.0;
constexpr double REFERENCE_MIN = 560.0;
constexpr double REFERENCE_MAX = 640.0;
// The driver shows 700 - 2 * supply as the tool current: 470..530 for these.
constexpr double SUPPLY_MIN = 85.0;
constexpr double SUPPLY_MAX = 115.0;

}  // namespace

double InstrumentUnits(const ToolCalibration& calibration, int arm, double mm)
{
    // Needs a nonzero slope, which SLOPE_MIN ensures for drawn calibrations; `arm` is not checked.
    // With slope 1.25 and intercept 30, a wall at 200 mm gives 136 units.
    return (mm - calibration.intercept[arm]) / calibration.slope[arm];
}

double Millimetres(const ToolCalibration& calibration, int arm, double units)
{
    return calibration.slope[arm] * units + calibration.intercept[arm];
}

ToolCharacteristics CharacteristicsForSerial(std::string_view serialNumber)
{
    SimRandom random(HashText(serialNumber));
    ToolCharacteristics c{};
    // The order of draws is part of a tool's identity: adding, removing or swapping one changes
    // the values every serial number gets from there on.
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        c.calibration.slope[arm] = random.Uniform(SLOPE_MIN, SLOPE_MAX);
        c.calibration.intercept[arm] = random.Uniform(INTERCEPT_MIN_MM, INTERCEPT_MAX_MM);
    }
    c.zeroCounts = random.Uniform(ZERO_MIN, ZERO_MAX);
    c.currentZeroCounts = random.Uniform(CURRENT_ZERO_MIN, CURRENT_ZERO_MAX);
    c.referenceCounts = random.Uniform(REFERENCE_MIN, REFERENCE_MAX);
    // An offset, not w0 itself: added to w7 it puts w0 between 225 and 280 counts.
    c.supplyCounts = random.Uniform(SUPPLY_MIN, SUPPLY_MAX);
    return c;
}

}  // namespace kl58::sim
