// The local time of day as the timer reads it: whole hundredths of a second since midnight.
#pragma once

#include <cstdint>

namespace tarnwick::console {

// The hundredths since midnight of a local time of day, counted in whole numbers: a leap
// second counts as the last second of the day.
std::int32_t hundredthsOfDay(int hour, int minute, int second, long nanoseconds);

// The machine's local time of day now, in hundredths since midnight (0 to HundredthsPerDay - 1),
// for the front ends that run on real time.
std::int32_t localHundredthsSinceMidnight();

}  // namespace tarnwick::console
