// The shared run: replays, recordings, the score file, sound and the exit status.
#include "run/session.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/quoted_text.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "run/sound_note.h"

namespace tarnwick::run {

namespace {

using console::ExitFailure;
using console::ExitOk;

// A replay's snapshot holds what the hall of fame would read, and no more.
static_assert(replay::LargestScoreSnapshot == halloffame::MaxScoreFileSize);

// The score file's bytes as the run finds them, for a recording; nothing if there is no
// small regular file.
std::optional<std::string> readScoreSnapshot(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > replay::LargestScoreSnapshot) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  return bytes.str();
}

// The same of a front end's store: the table's bytes as it holds them; nothing when it holds
// none or they cannot be read.
std::optional<std::string> readScoreSnapshot(const halloffame::ScoreStore& store) {
  halloffame::ScoreFileRead read = store.read();
  if (read.status != halloffame::ReadStatus::Clean &&
      read.status != halloffame::ReadStatus::Damaged)
    return std::nullopt;
  return std::move(read.bytes);
}

// The loudspeaker, opened once the first frame is on screen so that the title never waits
// for the sound device. Tones scheduled before then are handed over as it opens; once it
// could not open, they are dropped.
class DeferredLoudspeaker : public console::AudioOut {
 public:
  DeferredLoudspeaker(const AudioOpener& openAudio, std::function<double()> gameClock,
                      std::string& whyNot)
      : openAudio_(openAudio), gameClock_(std::move(gameClock)), whyNot_(whyNot) {}

  void open() {
    if (tried_) return;
    tried_ = true;
    device_ = openAudio_(gameClock_, whyNot_);
    if (device_) {
      for (const console::ToneEntry& entry : waiting_) device_->schedule(entry);
    }
    waiting_.clear();
  }

  void schedule(const console::ToneEntry& entry) override {
    if (device_) {
      device_->schedule(entry);
    } else if (!tried_) {
      waiting_.push_back(entry);
    }
  }

 private:
  const AudioOpener& openAudio_;
  std::function<double()> gameClock_;
  std::string& whyNot_;
  bool tried_ = false;
  std::vector<console::ToneEntry> waiting_;
  std::unique_ptr<console::AudioOut> device_;
};

// The front end's backend, which calls `afterFirstFrame` once the first frame is shown.
class FirstFrameHook : public console::Backend {
 public:
  FirstFrameHook(console::Backend& backend, std::function<void()> afterFirstFrame)
      : backend_(backend), afterFirstFrame_(std::move(afterFirstFrame)) {}

  void present(const console::Screen& screen) override {
    backend_.present(screen);
    if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
  }
  std::optional<console::Key> readKey() override { return backend_.readKey(); }
  double now() override { return backend_.now(); }
  std::int32_t hundredthsSinceMidnight() override { return backend_.hundredthsSinceMidnight(); }
  void sleepUntil(double deadline) override { backend_.sleepUntil(deadline); }
  bool waitForKey(double deadline) override { return backend_.waitForKey(deadline); }
  void enterPhase(console::RunPhase phase) override { backend_.enterPhase(phase); }

 private:
  console::Backend& backend_;
  std::function<void()> afterFirstFrame_;
};

// The replay's reads bracketed by the session's read guard.
class GuardedReads final : public console::InputSource {
 public:
  GuardedReads(console::InputSource& source, void (*guard)(bool))
      : source_(source), guard_(guard) {}
  console::Key nextKey() override {
    const Reading reading(guard_);
    return source_.nextKey();
  }
  double nextTimer() override {
    const Reading reading(guard_);
    return source_.nextTimer();
  }
  int nextQueueCount() override {
    const Reading reading(guard_);
    return source_.nextQueueCount();
  }
  std::uint64_t skipEmptyPolls() override {
    const Reading reading(guard_);
    return source_.skipEmptyPolls();
  }

 private:
  struct Reading {
    explicit Reading(void (*guard)(bool)) : guard(guard) { guard(true); }
    ~Reading() { guard(false); }
    void (*guard)(bool);
  };

  console::InputSource& source_;
  void (*guard_)(bool);
};

// What a ScoreFile may make in its folder: the file, its lock, the copy of a damaged file
// and the temporary files renamed over them.
constexpr const char* ScoreFileSuffixes[] = {"", ".lock", ".bad", ".tmp", ".bad.tmp"};

// A replay's private folder as a signal handler removes it: names laid out in fixed
// storage before they are armed, so the handler only calls unlink and rmdir. A slot for
// each replay alive at once: the one playing and one dropped on the window to play next.
struct SignalSafeFolder {
  char folder[PATH_MAX];
  char files[std::size(ScoreFileSuffixes)][PATH_MAX];
  volatile std::sig_atomic_t folderArmed;
  volatile std::sig_atomic_t filesArmed;
};
SignalSafeFolder signalSafeFolders[4];

// A slot no living replay holds; slots are taken and given back on the main thread only.
SignalSafeFolder& freeSignalSafeFolder() {
  for (SignalSafeFolder& safe : signalSafeFolders) {
    if (!safe.folderArmed) return safe;
  }
  throw std::runtime_error("too many replays at once for their private scores");
}

}  // namespace

// A private folder holding the score file a replay plays against, removed at the end, by a
// signal too: a replay never touches the real score file and leaves nothing behind.
class Session::ReplayScores {
 public:
  explicit ReplayScores(const std::optional<std::string>& snapshot)
      : safe_(freeSignalSafeFolder()) {
    SignalSafeFolder& safe = safe_;
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-replay-XXXXXX").string();
    if (pattern.size() + 1 + std::strlen(ScoreFileName) + std::strlen(".bad.tmp") >= PATH_MAX)
      throw std::runtime_error("the temporary folder's name is too long for the replay's scores");
    std::memcpy(safe.folder, pattern.c_str(), pattern.size() + 1);
    // Armed before the folder exists, so that no moment leaves it behind.
    safe.filesArmed = 0;
    safe.folderArmed = 1;
    if (::mkdtemp(safe.folder) == nullptr) {
      safe.folderArmed = 0;
      throw std::runtime_error("cannot make a folder for the replay's scores");
    }
    directory_ = safe.folder;
    for (std::size_t i = 0; i < std::size(ScoreFileSuffixes); ++i) {
      const std::string name = file().string() + ScoreFileSuffixes[i];
      std::memcpy(safe.files[i], name.c_str(), name.size() + 1);
    }
    safe.filesArmed = 1;
    if (snapshot) {
      std::ofstream out(file(), std::ios::binary);
      out << *snapshot;
      out.close();
      if (!out) {
        remove();
        throw std::runtime_error("cannot write the replay's score file in " +
                                 console::quoteName(directory_));
      }
    }
  }
  ~ReplayScores() { remove(); }
  std::filesystem::path file() const { return directory_ / ScoreFileName; }

 private:
  void remove() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    safe_.filesArmed = 0;
    safe_.folderArmed = 0;
  }

  SignalSafeFolder& safe_;
  std::filesystem::path directory_;
};

void Session::removeReplayScoresNow() noexcept {
  for (SignalSafeFolder& safe : signalSafeFolders) {
    if (safe.filesArmed) {
      for (const char* file : safe.files) ::unlink(file);
    }
    if (safe.folderArmed) ::rmdir(safe.folder);
  }
}

Session::Session(const Options& options) : options_(options) {
  if (options_.replay) {
    player_.emplace(*options_.replay);
    replayScores_ = std::make_unique<ReplayScores>(player_->scoreFileBytes());
  }
  // Refused before a front end takes the screen; started only once one has, so that an old
  // recording stays whole when there is nowhere to play.
  if (options_.record) replay::ReplayRecorder::checkTarget(*options_.record);
}

Session::Session(const Options& options, replay::ReplayPlayer player) : options_(options) {
  options_.replay.reset();
  options_.record.reset();
  player_.emplace(std::move(player));
  replayScores_ = std::make_unique<ReplayScores>(player_->scoreFileBytes());
}

Session::~Session() = default;

int Session::play(console::Backend& frontEnd, const AudioOpener& openAudio) {
  if (options_.record && !recorder_) {
    // The table the run's games will see: the front end's store, if it keeps one.
    recorder_ = std::make_unique<replay::ReplayRecorder>(
        *options_.record,
        !replayScores_ && scoreStore_ ? readScoreSnapshot(*scoreStore_)
                                      : readScoreSnapshot(scoreFilePath(options_)),
        options_.session);
  }
  std::optional<DeferredLoudspeaker> loudspeaker;
  if (!options_.mute && openAudio) {
    loudspeaker.emplace(
        openAudio, [&frontEnd] { return frontEnd.now(); }, soundOff_);
  }
  FirstFrameHook backend(frontEnd, [&loudspeaker] {
    if (loudspeaker) loudspeaker->open();
  });
  console::SilentAudio silence;
  console::Console console(backend,
                           loudspeaker ? static_cast<console::AudioOut&>(*loudspeaker) : silence);
  std::optional<GuardedReads> guarded;
  if (player_ && readGuard_) guarded.emplace(*player_, readGuard_);
  if (guarded) {
    console.setInputSource(&*guarded);
  } else if (player_) {
    console.setInputSource(&*player_);
  }
  if (recorder_) console.setRecorder(recorder_.get());
  const halloffame::ScoreFile scoreFile(replayScores_ ? replayScores_->file()
                                                      : scoreFilePath(options_));
  const halloffame::ScoreStore& scoreStore =
      !replayScores_ && scoreStore_ ? *scoreStore_
                                    : static_cast<const halloffame::ScoreStore&>(scoreFile);

  int status = ExitOk;
  game::GameState state;
  stoppedByWatcher_ = false;
  backend.enterPhase(player_ ? console::RunPhase::Replay : console::RunPhase::Title);
  try {
    game::runMainRoutine(
        state, console, scoreStore,
        [this](float score) {
          lastScore_ = score;
          if (watch_.gameOver) watch_.gameOver(score);
        },
        [this, &backend] {
          if (!player_) backend.enterPhase(console::RunPhase::Games);
          if (watch_.gamesBegin) watch_.gamesBegin();
        });
  } catch (const console::ProgramEnd&) {
    status = ExitOk;
  } catch (const console::ReplayEnded&) {
    status = ExitOk;  // the recorded run was stopped here
  } catch (const console::WatchStopped&) {
    status = ExitOk;  // the watcher stopped it here
    stoppedByWatcher_ = true;
  } catch (const console::ScriptExhausted&) {
    status = ExitOk;  // a headless run waited for a key nobody will type
  } catch (const console::ReplayMismatch& mismatch) {
    console.present();
    outOfStep_ = mismatch.what();
    status = ExitFailure;
  } catch (const replay::ReplayFormatError& damaged) {
    console.present();
    damaged_ = damaged.what();
    status = ExitFailure;
  } catch (const console::ErrorStop& stop) {
    status = ExitFailure;
    try {
      console.showErrorStop(stop);
    } catch (const console::ReplayEnded&) {
    } catch (const console::ScriptExhausted&) {
    } catch (const console::WatchStopped&) {
    }
  }
  lastScreen_ = console.screen();
  backend.enterPhase(console::RunPhase::Over);
  return status;
}

int Session::finish(int status, std::ostream& errors) {
  if (!outOfStep_.empty()) errors << "tarnwick: the replay is out of step: " << outOfStep_ << "\n";
  if (!damaged_.empty()) errors << "tarnwick: " << damaged_ << "\n";
  if (!options_.mute && !soundOff_.empty()) errors << soundOffNote(soundOff_) << "\n";
  if (recorder_ && !recorder_->finish()) {
    errors << "tarnwick: the recording " << console::quoteName(*options_.record)
           << " could not be written in full\n";
    if (status == ExitOk) status = ExitFailure;
  }
  return status;
}

}  // namespace tarnwick::run
