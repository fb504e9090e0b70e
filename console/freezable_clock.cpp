// The freezable game clock.
#include "console/freezable_clock.h"

#include <algorithm>
#include <chrono>

namespace tarnwick::console {

namespace {
constexpr double NanosPerSecond = 1e9;
}

std::int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

FreezableClock::FreezableClock(std::int64_t startNanos) : offset_(startNanos) {}

double FreezableClock::now(std::int64_t nanos) {
  std::int64_t game = frozenAt_.load(std::memory_order_acquire);
  if (game < 0) game = nanos - offset_.load(std::memory_order_acquire);
  std::int64_t last = lastReported_.load(std::memory_order_relaxed);
  // A failed exchange reloads last, so the loop ends once this value is stored or another thread
  // has reported one at least as late.
  while (game > last && !lastReported_.compare_exchange_weak(last, game)) {
  }
  game = std::max(game, last);
  return static_cast<double>(game) / NanosPerSecond;
}

void FreezableClock::freeze(std::int64_t nanos) {
  if (freezeDepth_++ > 0) return;
  // Clamped at 0 because a negative value means the clock is running.
  frozenAt_.store(std::max<std::int64_t>(0, nanos - offset_.load()), std::memory_order_release);
}

void FreezableClock::thaw(std::int64_t nanos) {
  if (freezeDepth_ == 0 || --freezeDepth_ > 0) return;
  // The offset goes first, so a reader that sees -1 also sees the new offset: with offset 0,
  // frozen at 5 s and thawed at 9 s, it becomes 4 s.
  offset_.store(nanos - frozenAt_.load(), std::memory_order_release);
  frozenAt_.store(-1, std::memory_order_release);
}

}  // namespace tarnwick::console
