// The shared run: replays, recordings, the score file, sound and the exit status.
#include "run/session.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "run/sound_note.h"

namespace tarnwick::run {

namespace {

using console::ExitFailure;
using console::ExitOk;

constexpr std::uintmax_t LargestScoreSnapshot = 64 * 1024;

// The score file's bytes as the run finds them, for a recording; nothing if there is no
// small regular file.
std::optional<std::string> readScoreSnapshot(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > LargestScoreSnapshot) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  return bytes.str();
}

}  // namespace

// A private folder holding the score file a replay plays against, removed at the end:
// a replay never touches the real score file.
class Session::ReplayScores {
 public:
  explicit ReplayScores(const std::optional<std::string>& snapshot) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a folder for the replay's scores");
    directory_ = pattern;
    if (snapshot) std::ofstream(file(), std::ios::binary) << *snapshot;
  }
  ~ReplayScores() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::filesystem::path file() const { return directory_ / ScoreFileName; }

 private:
  std::filesystem::path directory_;
};

Session::Session(const Options& options) : options_(options) {
  if (options_.replay) {
    player_.emplace(*options_.replay);
    replayScores_ = std::make_unique<ReplayScores>(player_->scoreFileBytes());
  }
  if (options_.record) {
    recorder_ = std::make_unique<replay::ReplayRecorder>(*options_.record,
                                                         readScoreSnapshot(ScoreFileName));
  }
}

Session::~Session() = default;

int Session::play(console::Backend& backend, const AudioOpener& openAudio) {
  std::unique_ptr<console::AudioOut> loudspeaker;
  if (!options_.mute && openAudio) {
    loudspeaker = openAudio([&backend] { return backend.now(); }, soundOff_);
  }
  console::SilentAudio silence;
  console::Console console(backend, loudspeaker ? *loudspeaker : silence);
  if (player_) console.setInputSource(&*player_);
  if (recorder_) console.setRecorder(recorder_.get());
  const halloffame::ScoreFile scoreFile(replayScores_ ? replayScores_->file()
                                                      : std::filesystem::path(ScoreFileName));

  int status = ExitOk;
  game::GameState state;
  try {
    game::runMainRoutine(state, console, scoreFile, [this](float score) { lastScore_ = score; });
  } catch (const console::ProgramEnd&) {
    status = ExitOk;
  } catch (const console::ReplayEnded&) {
    status = ExitOk;  // the recorded run was stopped here
  } catch (const console::ScriptExhausted&) {
    status = ExitOk;  // a headless run waited for a key nobody will type
  } catch (const console::ReplayMismatch& mismatch) {
    console.present();
    outOfStep_ = mismatch.what();
    status = ExitFailure;
  } catch (const console::ErrorStop& stop) {
    status = ExitFailure;
    try {
      console.showErrorStop(stop);
    } catch (const console::ReplayEnded&) {
    } catch (const console::ScriptExhausted&) {
    }
  }
  lastScreen_ = console.screen();
  return status;
}

int Session::finish(int status, std::ostream& errors) {
  if (!outOfStep_.empty()) errors << "tarnwick: the replay is out of step: " << outOfStep_ << "\n";
  if (!options_.mute && !soundOff_.empty()) errors << soundOffNote(soundOff_) << "\n";
  if (recorder_ && !recorder_->finish()) {
    errors << "tarnwick: the recording " << *options_.record << " could not be written in full\n";
    if (status == ExitOk) status = ExitFailure;
  }
  return status;
}

}  // namespace tarnwick::run
