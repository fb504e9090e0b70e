// The timer: the local time of day counted in whole hundredths by a backend and read by the
// console as seconds, right to the hundredth for every one of the day.
#include "console/time_of_day.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "console/audio_out.h"
#include "console/console.h"

namespace tarnwick::console {
namespace {

// A backend whose time of day is set by the test; nothing else is asked of it.
class TimeOfDay : public console::Backend {
 public:
  std::int32_t hundredths = 0;
  void present(const console::Screen&) override {}
  std::optional<console::Key> readKey() override { return std::nullopt; }
  double now() override { return 0; }
  std::int32_t hundredthsSinceMidnight() override { return hundredths; }
  void sleepUntil(double) override {}
  bool waitForKey(double) override { return false; }
};

TEST(TimeOfDay, EveryHundredthOfTheDayReadsAsItself) {
  TimeOfDay backend;
  console::SilentAudio audio;
  console::Console console(backend, audio);
  long wrong = 0;
  for (std::int32_t h = 0; h < console::HundredthsPerDay; ++h) {
    const int hour = h / 360'000, minute = h / 6'000 % 60, second = h / 100 % 60;
    // From the first to the last nanosecond of the hundredth.
    const long first = (h % 100) * 10'000'000L, last = first + 9'999'999;
    const std::int32_t counted = hundredthsOfDay(hour, minute, second, h % 2 ? first : last);
    backend.hundredths = counted;
    const double seconds = console.timerSeconds();
    // The double nearest to h / 100, and so h again when multiplied back and rounded.
    if (counted != h || seconds != h / 100.0 || std::llround(seconds * 100) != h) {
      if (++wrong <= 5) ADD_FAILURE() << "hundredth " << h << " reads " << seconds;
    }
  }
  EXPECT_EQ(wrong, 0) << "hundredths of the day read wrong";
}

TEST(TimeOfDay, ALeapSecondCountsAsTheLastSecondOfTheDay) {
  EXPECT_EQ(hundredthsOfDay(23, 59, 60, 500'000'000), console::HundredthsPerDay - 50);
  EXPECT_EQ(hundredthsOfDay(23, 59, 59, 999'999'999), console::HundredthsPerDay - 1);
  EXPECT_EQ(hundredthsOfDay(0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace tarnwick::console
