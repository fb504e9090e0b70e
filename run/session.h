// One run of the game as every front end has it: the replay or the recording the options
// ask for, the score file, the sound and its note, the error stop and the exit status.
// A front end gives the Backend (and the loudspeaker) and keeps only its own lifecycle.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "console/audio_out.h"
#include "console/backend.h"
#include "console/screen.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "run/options.h"
#include "run/score_place.h"

namespace tarnwick::run {

// Opens the loudspeaker for a run on `gameClock` (read from the audio thread, so it must
// be thread-safe). Returns nullptr, with the reason in a few plain words in `whyNot`, when
// there is none.
using AudioOpener = std::function<std::unique_ptr<console::AudioOut>(
    std::function<double()> gameClock, std::string& whyNot)>;

class Session {
 public:
  // Reads the replay and checks the recording's file that `options` name, before a front end
  // takes the screen (the recording itself starts with play). Throws
  // replay::ReplayFormatError or std::runtime_error, whose message main prints.
  explicit Session(const Options& options);
  // The same for a replay the front end has read itself (the browser page's, from a file
  // or a link): `player` plays as --replay's file would, against its own recorded scores.
  Session(const Options& options, replay::ReplayPlayer player);
  // Writes what the recording still holds back; removes a replay's private score folder.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Plays the program on `backend` until it ends, with the sound from `openAudio` (unless
  // muted or there is no opener: silence with the same timing), and returns the exit
  // status it earned. The sound opens once the first frame is on screen, so the title never
  // waits for the device; tones scheduled before then are handed over as it opens. The screen is
  // left as the program left it. A console::SignalStop passes through to the front end. The
  // backend is told the run's phases (console::RunPhase) as it goes.
  int play(console::Backend& backend, const AudioOpener& openAudio);

  // What a front end is told as the run goes: the title menu left for the first game, and
  // the score of each game that ends with its last ship, as it ends.
  struct Watch {
    std::function<void()> gamesBegin;
    std::function<void(float score)> gameOver;
  };
  void setWatch(Watch watch) { watch_ = std::move(watch); }

  // Where the front end keeps the hall of fame instead of the score file (the browser's
  // storage), for later plays; it must outlive them. A replay keeps to its private copy.
  void setScoreStore(const halloffame::ScoreStore& store) { scoreStore_ = &store; }

  // Called with true before and false after each read of the replay, which may throw to
  // end the run: a replay from a pipe can block there, where no wait of the front end sees
  // a signal.
  void setReplayReadGuard(void (*guard)(bool reading)) { readGuard_ = guard; }

  // Once the front end has given the screen back: says on `errors` where a replay went out
  // of step, that the sound was off and why, and whether the recording is incomplete. Returns the
  // final exit status.
  int finish(int status, std::ostream& errors);

  // The screen as the last play left it.
  const console::Screen& lastScreen() const { return lastScreen_; }
  // The score of the last game that ended with its last ship, if any did.
  std::optional<float> lastScore() const { return lastScore_; }
  // Whether the watcher stopped the last play's replay (console::WatchStopped).
  bool stoppedByWatcher() const { return stoppedByWatcher_; }

  // Removes the private score folders of the replays alive, if any, from a signal
  // handler about to end the process (async-signal-safe): a front end's way out that
  // cannot unwind to the destructor.
  static void removeReplayScoresNow() noexcept;

 private:
  class ReplayScores;

  Options options_;
  std::optional<replay::ReplayPlayer> player_;
  std::unique_ptr<ReplayScores> replayScores_;
  std::unique_ptr<replay::ReplayRecorder> recorder_;
  const halloffame::ScoreStore* scoreStore_ = nullptr;
  void (*readGuard_)(bool) = nullptr;
  Watch watch_;
  std::string soundOff_;
  std::string outOfStep_;  // where a replay went out of step
  std::string damaged_;    // the damaged line a replay from a pipe stopped at
  console::Screen lastScreen_;
  std::optional<float> lastScore_;
  bool stoppedByWatcher_ = false;
};

}  // namespace tarnwick::run
