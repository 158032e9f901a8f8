// Units the host converts between, in one place.
#pragma once

namespace kl58::host {

inline constexpr double SECONDS_PER_HOUR = 3600.0;
inline constexpr double MS_PER_S = 1000.0;

}  // namespace kl58::host
