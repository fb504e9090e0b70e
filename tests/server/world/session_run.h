// Runs recorded for a world server's session: played headless by the autopilot on a clock
// that starts at the session's time of day, until a pit has seen two timer reads without a
// wait for a key between them (two geods or black holes), then lost on purpose.
#pragma once

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "support/autopilot.h"
#include "support/recorded_run.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

// The headless clock, with `jump` seconds added to the time of day at the first timer read
// of each stretch of play without a wait for a key: so a stretch with two reads holds a
// jump between them.
class SessionClock : public console::HeadlessBackend {
 public:
  SessionClock(double timeOfDay, double jump) : HeadlessBackend(timeOfDay), jump_(jump) {}

  std::int32_t hundredthsSinceMidnight() override {
    const std::int32_t read = HeadlessBackend::hundredthsSinceMidnight() +
                              static_cast<std::int32_t>(std::lround(offset_ * 100));
    ++readsSinceWait;
    if (readsSinceWait == 1 && started_) offset_ += jump_;
    started_ = true;
    return read % (86400 * 100);
  }

  int readsSinceWait = 0;

 private:
  double jump_;
  double offset_ = 0;
  bool started_ = false;  // the program's first read, at its start, is behind us
};

// The text of such a run for `session`, its first read at `timeOfDay` (seconds since
// midnight), with `name` typed into its hall of fame.
inline std::string sessionRun(const std::string& session, double timeOfDay,
                              const std::string& name = "ANN", double jump = 0) {
  TempDir folder;
  SessionClock clock(timeOfDay, jump);
  console::SilentAudio silence;
  console::Console console(clock, silence);
  game::GameState state;
  AutopilotOptions options;
  options.name = name;
  options.playAgain = true;
  options.speedDigit = 9;
  Autopilot pilot(clock, console, state, options);
  bool done = false;  // a stretch has had its two reads
  pilot.director = [&](Autopilot& p, double deadline) {
    if (p.backend().now() > 900) throw std::runtime_error("no pit with two timer reads");
    if (deadline == console::Forever) {
      if (clock.readsSinceWait >= 2) done = true;
      clock.readsSinceWait = 0;
      p.options.playAgain = !done;
      return false;
    }
    p.steering = done || clock.readsSinceWait >= 2 ? Steering::Crash : Steering::Avoid;
    return false;
  };
  const halloffame::ScoreFile table(folder / "tarnwick.sco", true);
  {
    replay::ReplayRecorder recorder(folder / "run.replay", std::nullopt, session);
    console.setRecorder(&recorder);
    try {
      game::runMainRoutine(state, console, table, [](float) {});
    } catch (const console::ProgramEnd&) {
    }
    console.setRecorder(nullptr);
  }
  return *readFileBytes(folder / "run.replay");
}

}  // namespace tarnwick::testing
