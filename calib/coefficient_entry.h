// Typing coefficients by hand: the caliper's type and probe with its eight coefficient names are
// declared to the calibration library, whose own window then takes the values.
#pragma once

namespace kl58 {

// Runs on the host's user-interface thread, which the host has initialised for the component
// runtime. The only message is the error box when the library or its store cannot be reached.
void RunCoefficientEntry();

}  // namespace kl58
