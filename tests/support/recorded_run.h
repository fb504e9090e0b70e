// A whole run of the main routine on the headless console, recorded to a replay file, and
// its outcome as a headless replay prints it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "console/headless_backend.h"
#include "game/game_state.h"
#include "halloffame/score_file.h"
#include "support/headless_console.h"

namespace tarnwick::testing {

// Thrown from a wait hook to end a run there. Stop only at a key wait (deadline Forever):
// a replay of the recording then ends at the same place, on the same screen.
struct StopRun {};

struct RunOutcome {
  std::string screen;              // the final screen, 25 lines
  std::optional<float> lastScore;  // the score of the last game that ended with its last ship
  std::string end;                 // "left", "stopped", "keys used up", or the error stop's report
  bool errorStop = false;

  // What `tarnwick --replay FILE --headless` prints for this run.
  std::string replayOutput() const;
};

// Runs game::runMainRoutine on `h` against `scoreFile` until it ends or a hook throws StopRun.
// With `recordTo`, writes every input to that file, with `scoreSnapshot` as the score file's
// bytes before the run.
RunOutcome runMainRoutineRecorded(
    HeadlessConsole& h, game::GameState& state, const halloffame::ScoreFile& scoreFile,
    const std::optional<std::filesystem::path>& recordTo = std::nullopt,
    const std::optional<std::string>& scoreSnapshot = std::nullopt);

// The bytes of the file at `path`, or nothing when there is none.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

}  // namespace tarnwick::testing
