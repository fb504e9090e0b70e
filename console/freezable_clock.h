// The game clock of a front end that shows the game to a player: real time that stands
// still while the game cannot be seen (suspended, a terminal too small, a window
// minimised or a browser tab hidden).
#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick::console {

// Nanoseconds of a monotonic clock (std::chrono::steady_clock) from an arbitrary start.
std::int64_t steadyNanos();

class FreezableClock {
 public:
  // Game time 0 at `startNanos` on the steady clock.
  explicit FreezableClock(std::int64_t startNanos = steadyNanos());

  // Game time in seconds at `nanos` on the steady clock: never less than a value returned
  // before, even across a freeze that races with the call. Thread-safe (the audio thread
  // reads the clock too).
  double now(std::int64_t nanos = steadyNanos());

  // Stops the game clock at `nanos` until the matching thaw; freezes nest. Only the game's
  // own thread freezes and thaws.
  void freeze(std::int64_t nanos = steadyNanos());
  void thaw(std::int64_t nanos = steadyNanos());
  bool frozen() const { return freezeDepth_ > 0; }

 private:
  // Game time = steady time - offset; while frozen, the game time it stopped at (or -1).
  std::atomic<std::int64_t> offset_;
  std::atomic<std::int64_t> frozenAt_{-1};
  std::atomic<std::int64_t> lastReported_{0};
  int freezeDepth_ = 0;
};

}  // namespace tarnwick::console
