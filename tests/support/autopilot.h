// A headless autopilot: reads the virtual screen, flies the ship down the open channel and
// answers the screens between pits; with random keys mixed in, a soak and fuzz driver.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "game/game_state.h"

namespace tarnwick::testing {

// How the pilot flies a turn.
enum class Steering {
  Avoid,  // keep to the open channel, away from walls, ships and black holes
  Crash,  // seek walls and hostile ships: to lose a ship on purpose
  Drift,  // no key at all: the ship stays where it is
};

struct AutopilotOptions {
  std::uint32_t seed = 1;
  double randomKeyChance = 0;  // chance that a turn's key (or a screen's answer) is random
  std::string name = "ACE";    // typed into the hall of fame
  bool playAgain = false;      // the answer to "Do you wish to play again?"
  bool leaveOnEscape = true;   // on the escape summary: Escape (leave) or a key (new game)
  int speedDigit = -1;         // 0..9: chosen on the speed screen first; -1: default speed
  int lookAhead = 10;          // turns the pilot plans ahead
};

// Plays through the backend's onWait hook: at a turn's pace wait it pushes the next turn's
// key; at a key wait (deadline Forever) it answers the screen shown. It reads the ship's
// place from `state`, the rest from the console's screen.
class Autopilot {
 public:
  // Looks at each wait before the pilot does; returns true when it has dealt with the wait
  // itself (pushed keys, or nothing on purpose). It may throw to stop the run.
  using Director = std::function<bool(Autopilot& pilot, double deadline)>;

  Autopilot(console::HeadlessBackend& backend, const console::Console& console,
            const game::GameState& state, AutopilotOptions options = {});
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  Director director;
  Steering steering = Steering::Avoid;
  AutopilotOptions options;  // may change between turns

  // True while a pit is being flown: the status line shows and the pit goes on.
  bool inTurn() const;
  // The screen as text (25 lines).
  std::string screenText() const;
  bool screenShows(const std::string& text) const;
  // The key the pilot would press for the next turn ("" for none), by its steering.
  console::Key steer() const;
  // A random key of any kind: a move, another extended key, a byte, the pause, Escape.
  console::Key randomKey();
  // What the pilot answers to the key wait now shown (it may push several keys).
  void answerScreen();
  void push(const console::Key& key) { backend_.pushKey(key); }

  console::HeadlessBackend& backend() { return backend_; }
  const game::GameState& state() const { return state_; }
  std::mt19937& random() { return random_; }
  long turnsFlown() const { return turnsFlown_; }

 private:
  void onWait(double deadline);

  console::HeadlessBackend& backend_;
  const console::Console& console_;
  const game::GameState& state_;
  std::mt19937 random_;
  long turnsFlown_ = 0;
  bool speedChosen_ = false;
};

}  // namespace tarnwick::testing
