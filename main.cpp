// Tarnwick's entry point: the options, the backends, the run, and how it ends.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/audio_out.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/number_format.h"
#include "console/replay_file.h"
#include "console/sdl_audio.h"
#include "console/terminal_backend.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"

namespace {

using namespace tarnwick;

constexpr const char* ScoreFileName = "tarnwick.sco";
constexpr std::uintmax_t LargestScoreSnapshot = 64 * 1024;

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;  // an error stop, a replay out of step
constexpr int ExitUsage = 2;    // bad options, no terminal

constexpr const char* Usage =
    "Usage: tarnwick [--mute] [--record FILE]\n"
    "       tarnwick --replay FILE [--headless] [--mute]\n"
    "\n"
    "Fly your ship down the pit, past alien ships, geods and black holes, to depth 500.\n"
    "\n"
    "  --mute          play without sound\n"
    "  --record FILE   write every key and timer value of the run to FILE\n"
    "  --replay FILE   show a recorded run again, at the pace it was played\n"
    "  --headless      with --replay: play it at full speed without a terminal, then\n"
    "                  print the final screen and score\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Keys: the keypad or the cursor keys steer; Shift with them moves twice as far for\n"
    "100 points; P pauses; Escape leaves the pit. The hall of fame is kept in the file\n"
    "tarnwick.sco in the current directory.\n";

struct Options {
  bool help = false;
  bool version = false;
  bool mute = false;
  bool headless = false;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
};

// Parses the options; on a mistake returns nothing and says why on stderr.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto fileArgument = [&]() -> std::optional<std::filesystem::path> {
      if (i + 1 >= argc) return std::nullopt;
      return std::filesystem::path(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--record" || arg == "--replay") {
      std::optional<std::filesystem::path> file = fileArgument();
      if (!file) {
        std::cerr << "tarnwick: " << arg << " needs a file name\n";
        return std::nullopt;
      }
      (arg == "--record" ? options.record : options.replay) = file;
    } else {
      std::cerr << "tarnwick: unknown option '" << arg << "'\n";
      return std::nullopt;
    }
  }
  if (options.record && options.replay) {
    std::cerr << "tarnwick: --record and --replay cannot be used together\n";
    return std::nullopt;
  }
  if (options.headless && !options.replay) {
    std::cerr << "tarnwick: --headless goes with --replay\n";
    return std::nullopt;
  }
  return options;
}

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

// A private folder holding the score file a replay plays against, removed at the end:
// a replay never touches the real score file.
class ReplayScores {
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

struct RunResult {
  int status = ExitOk;
  std::optional<float> lastScore;  // the score of the last game that ended
};

// Runs the game on `console` and turns its ends into an exit status. SignalStop passes.
RunResult runGame(console::Console& console, const halloffame::ScoreFile& scoreFile) {
  RunResult result;
  game::GameState state;
  try {
    game::runMainRoutine(state, console, scoreFile, [&](float score) { result.lastScore = score; });
  } catch (const console::ProgramEnd&) {
    result.status = ExitOk;
  } catch (const console::ReplayEnded&) {
    result.status = ExitOk;  // the recorded run was stopped here
  } catch (const console::ReplayMismatch& mismatch) {
    console.present();
    std::cerr << "tarnwick: the replay is out of step: " << mismatch.what() << "\n";
    result.status = ExitFailure;
  } catch (const console::ErrorStop& stop) {
    result.status = ExitFailure;
    try {
      console.showErrorStop(stop);
    } catch (const console::ReplayEnded&) {
    } catch (const console::ScriptExhausted&) {
    }
  }
  return result;
}

int runHeadlessReplay(const Options& options) {
  console::ReplayPlayer player(*options.replay);
  ReplayScores scores(player.scoreFileBytes());
  console::HeadlessBackend backend;
  console::SilentAudio audio;
  console::Console console(backend, audio);
  console.setInputSource(&player);
  const halloffame::ScoreFile scoreFile(scores.file());
  RunResult result;
  try {
    result = runGame(console, scoreFile);
  } catch (const console::ScriptExhausted&) {
    result.status = ExitOk;
  }
  std::cout << console.screen().toText();
  if (result.lastScore)
    std::cout << "Score: " << console::formatBareNumber(*result.lastScore) << "\n";
  return result.status;
}

int runOnTerminal(const Options& options) {
  console::installTerminalSignalHandlers();

  std::optional<console::ReplayPlayer> player;
  std::optional<ReplayScores> replayScores;
  if (options.replay) {
    player.emplace(*options.replay);
    replayScores.emplace(player->scoreFileBytes());
  }
  std::unique_ptr<console::ReplayRecorder> recorder;
  if (options.record) {
    recorder = std::make_unique<console::ReplayRecorder>(*options.record,
                                                         readScoreSnapshot(ScoreFileName));
  }

  std::unique_ptr<console::TerminalBackend> terminal;
  try {
    terminal = std::make_unique<console::TerminalBackend>();
  } catch (const console::TerminalUnavailable& unavailable) {
    std::cerr << unavailable.what() << "\n";
    return ExitUsage;
  }

  std::unique_ptr<console::SdlAudio> sdl;
  console::SilentAudio silent;
  std::string soundOff;
  if (!options.mute) {
    console::TerminalBackend* clock = terminal.get();
    sdl = console::SdlAudio::open([clock] { return clock->now(); }, soundOff);
  }
  console::AudioOut& audio = sdl ? static_cast<console::AudioOut&>(*sdl) : silent;

  RunResult result;
  {
    console::Console console(*terminal, audio);
    if (player) console.setInputSource(&*player);
    if (recorder) console.setRecorder(recorder.get());
    const halloffame::ScoreFile scoreFile(replayScores ? replayScores->file()
                                                       : std::filesystem::path(ScoreFileName));
    try {
      result = runGame(console, scoreFile);
    } catch (const console::SignalStop& stop) {
      // Give the terminal back, then end by the same signal, as the player asked.
      sdl.reset();
      terminal->setPrintLastFrame(stop.signal != SIGHUP);
      terminal.reset();
      recorder.reset();
      std::signal(stop.signal, SIG_DFL);
      std::raise(stop.signal);
      return 128 + stop.signal;
    }
  }
  sdl.reset();
  terminal.reset();  // restores the terminal and leaves the last screen readable
  if (!options.mute && !soundOff.empty())
    std::cerr << "tarnwick: sound was off: " << soundOff << "\n";
  if (recorder && !recorder->finish()) {
    std::cerr << "tarnwick: the recording " << *options.record << " could not be written in full\n";
    if (result.status == ExitOk) result.status = ExitFailure;
  }
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::cerr << Usage;
    return ExitUsage;
  }
  if (options->help) {
    std::cout << Usage;
    return ExitOk;
  }
  if (options->version) {
    std::cout << "tarnwick " << TARNWICK_VERSION << "\n";
    return ExitOk;
  }
  try {
    return options->headless ? runHeadlessReplay(*options) : runOnTerminal(*options);
  } catch (const console::ReplayFormatError& error) {
    std::cerr << "tarnwick: " << error.what() << "\n";
    return ExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "tarnwick: " << error.what() << "\n";
    return ExitFailure;
  }
}
