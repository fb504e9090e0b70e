// The local time of day in hundredths.
#include "console/time_of_day.h"

#include <time.h>

#include <algorithm>

namespace tarnwick::console {

std::int32_t hundredthsOfDay(int hour, int minute, int second, long nanoseconds) {
  constexpr long NanosecondsPerHundredth = 10'000'000;
  // A leap second arrives as second 60; held at 59 it keeps the result inside the day, at most
  // 86399 * 100 + 99 = 8639999 for 23:59:60.
  const std::int32_t seconds = (hour * 60 + minute) * 60 + std::min(second, 59);
  // The division drops the remainder, so 19,999,999 ns counts as 1.
  return seconds * 100 + static_cast<std::int32_t>(nanoseconds / NanosecondsPerHundredth);
}

std::int32_t localHundredthsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  return hundredthsOfDay(local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec);
}

}  // namespace tarnwick::console
