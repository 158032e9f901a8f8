// Calibrate: the operator chooses between typing coefficients into the calibration library and a
// field calibration with two rings; and Accumulate, frame conversion's part of a ring recording.
#pragma once

#include <cstdint>

#include "measure/frame_converter.h"

namespace kl58 {

class CFieldCalibDlg;
class FieldCalibPort;
class RingRecorder;

// 1 when the coefficients were typed, 0 for a field calibration, whether or not its window could
// be opened. A second field calibration while the window is open shows the open one.
int32_t Calibrate(CFieldCalibDlg& window, FieldCalibPort& port);

// One frame's R1..R4 into a recording under way: frames 1 to 512 are stored; frame 513, shown but
// not stored, ends it, and the window has sorted the samples before this returns.
void Accumulate(CFieldCalibDlg& window, RingRecorder& recorder, const float radii[ARM_COUNT]);

}  // namespace kl58
