// The instrument numbers the calibration library knows for the caliper type.
#pragma once

#include <string>
#include <vector>

namespace kl58 {

// Connects (the caller's thread must have initialised the component runtime), opens the store,
// selects the type and enumerates from position 0 until the first failure. The numbers come in
// code page 1251; a failure at any point ends the list where it stands, without a message.
std::vector<std::string> ReadInstrumentNumbers();

}  // namespace kl58
