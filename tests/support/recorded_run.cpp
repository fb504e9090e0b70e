// Recorded runs of the main routine on the headless console.
#include "support/recorded_run.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "console/error_stop.h"
#include "console/number_format.h"
#include "game/game_loop.h"
#include "replay/replay_file.h"

namespace tarnwick::testing {

std::string RunOutcome::replayOutput() const {
  std::string out = screen;
  // A run in which no game reported a score gets no score line at all, which differs from a score
  // of 0.
  if (lastScore) out += "Score: " + console::formatBareNumber(*lastScore) + "\n";
  return out;
}

RunOutcome runMainRoutineRecorded(HeadlessConsole& h, game::GameState& state,
                                  const halloffame::ScoreFile& scoreFile,
                                  const std::optional<std::filesystem::path>& recordTo,
                                  const std::optional<std::string>& scoreSnapshot) {
  RunOutcome outcome;
  // Declared outside the `if` and the `try` because the console keeps a raw pointer to it for the
  // whole run.
  std::unique_ptr<replay::ReplayRecorder> recorder;
  if (recordTo) {
    recorder = std::make_unique<replay::ReplayRecorder>(*recordTo, scoreSnapshot);
    h.console.setRecorder(recorder.get());
  }
  try {
    // Each reported score overwrites the one before, so the last remains. If the routine simply
    // returns, `end` stays empty.
    game::runMainRoutine(state, h.console, scoreFile,
                         [&](float score) { outcome.lastScore = score; });
  } catch (const console::ProgramEnd&) {
    outcome.end = "left";
  } catch (const StopRun&) {
    outcome.end = "stopped";
  } catch (const console::ScriptExhausted&) {
    outcome.end = "keys used up";
  } catch (const console::ErrorStop& stop) {
    outcome.errorStop = true;
    outcome.end = stop.message() + " in " + stop.place();
  }
  // Detaches the recorder before this function returns and destroys it, since `h` outlives the
  // call.
  h.console.setRecorder(nullptr);
  outcome.screen = h.console.screen().toText();
  return outcome;
}

std::optional<std::string> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Only a file that cannot be opened gives nothing; an empty one gives an empty string, so
  // callers can tell the two apart.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tarnwick::testing
