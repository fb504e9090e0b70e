// The console's one seam to the machine: where the screen goes, where keys and time
// come from. The front ends implement it (the terminal, the window); headless_backend is
// the one without a player, for tests and replays.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "console/keys.h"
#include "console/screen.h"

namespace tarnwick::console {

inline constexpr double Forever = std::numeric_limits<double>::infinity();
// The timer's steps: the time of day is read to 1/100 s.
inline constexpr double HundredthsPerSecond = 100.0;
inline constexpr std::int32_t HundredthsPerDay = 24 * 60 * 60 * 100;

// What a run on a backend is at: its title and menus, its games (from the first one on),
// a recorded run being watched, or its end. A front end may show it or offer controls for
// it (a watched replay's pause and speed); nothing it does with it changes the run.
enum class RunPhase { Title, Games, Replay, Over };

// Thrown from a backend's wait or key read when the watcher stops a replay: the run ends
// there, as a replay whose recording ends there does.
struct WatchStopped {};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows `screen`. Draws only what changed since the last call; never blocks for long.
  virtual void present(const Screen& screen) = 0;

  // The next key typed and not yet read, in the console's key form, or nothing. Never
  // blocks.
  virtual std::optional<Key> readKey() = 0;

  // The game clock in seconds: monotonic, starting near 0; frozen while the game cannot
  // be seen (suspended, terminal too small). Real time on a terminal, virtual time in a
  // headless run, where it moves only inside sleepUntil and waitForKey.
  virtual double now() = 0;

  // Local time of day in whole hundredths of a second since midnight, 0 to
  // HundredthsPerDay - 1: the seed of the random generator. A count, so that no reading
  // is a hundredth off for the binary form of a decimal fraction.
  virtual std::int32_t hundredthsSinceMidnight() = 0;

  // Blocks until the game clock reaches `deadline`. Keys typed meanwhile stay waiting
  // for readKey. Returns at once for a deadline already past.
  virtual void sleepUntil(double deadline) = 0;

  // Blocks until a key is waiting or the game clock reaches `deadline` (Forever: until
  // a key). Returns true when a key is waiting. Never spins.
  virtual bool waitForKey(double deadline) = 0;

  // The run is now at `phase` (the session says so as it goes).
  virtual void enterPhase(RunPhase phase) { (void)phase; }
};

}  // namespace tarnwick::console
