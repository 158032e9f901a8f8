// The fixed texts the driver passes to the calibration library, in UTF-16.
#pragma once

#include "measure/frame_converter.h"

namespace kl58 {

inline constexpr const char16_t* CALIB_STORE = u"Calibr";
inline constexpr const char16_t* CALIB_TYPE = u"КЛ-58-Р";
inline constexpr const char16_t* CALIB_PROBE = u"Каверномер";
inline constexpr const char16_t* CALIB_FORMULA = u"Ri = ai*ri + bi";
// An a and a b for each arm.
inline constexpr int CALIB_COEFFICIENT_COUNT = 2 * ARM_COUNT;
// Coefficient names in the library's index order: 0 a1, 1 b1, 2 a2, ... 7 b4.
inline constexpr const char16_t* CALIB_COEFFICIENT_NAMES[CALIB_COEFFICIENT_COUNT] = {
    u"a1", u"b1", u"a2", u"b2", u"a3", u"b3", u"a4", u"b4"};

// The library's index of a_i and b_i, for arm i from 0.
constexpr int CoefficientIndexA(int arm) { return 2 * arm; }
constexpr int CoefficientIndexB(int arm) { return 2 * arm + 1; }

// The coefficient of library index `index` (0 a1, 1 b1, 2 a2, ...) in a set kept as a1..a4, b1..b4.
inline double& CoefficientAt(double (&a)[ARM_COUNT], double (&b)[ARM_COUNT], int index)
{
    return index % 2 == 0 ? a[index / 2] : b[index / 2];
}

}  // namespace kl58
