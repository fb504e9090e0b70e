// The blink's phase on real time.
#include "console/blink.h"

namespace tarnwick::console {

namespace {
constexpr std::int64_t NanosPerSecond = 1'000'000'000;
constexpr auto HalfPeriodNanos = static_cast<std::int64_t>(BlinkHalfPeriod * NanosPerSecond);
}  // namespace

// Half periods count from 0 and even ones show: 0.3 s falls in number 1, blank; 0.6 s in number 2,
// shown.
bool blinkShows(std::int64_t steadyNanos) { return (steadyNanos / HalfPeriodNanos) % 2 == 0; }

double secondsToNextBlinkFlip(std::int64_t steadyNanos) {
  // Exactly on a flip, adding one yields a whole half period, not zero.
  const std::int64_t next = (steadyNanos / HalfPeriodNanos + 1) * HalfPeriodNanos;
  return static_cast<double>(next - steadyNanos) / NanosPerSecond;
}

}  // namespace tarnwick::console
