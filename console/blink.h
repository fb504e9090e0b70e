// The blink of cells with foreground 16 and up: shown for a quarter second, blank for the
// next, on real time (it goes on while the game clock stands still).
#pragma once

#include <cstdint>

namespace tarnwick::console {

// Half the period of the blink, in seconds.
inline constexpr double BlinkHalfPeriod = 0.25;

// Whether blinking cells show at `steadyNanos` (steadyNanos()).
bool blinkShows(std::int64_t steadyNanos);

// Seconds from `steadyNanos` to the next flip of the blink (more than 0, at most
// BlinkHalfPeriod).
double secondsToNextBlinkFlip(std::int64_t steadyNanos);

}  // namespace tarnwick::console
