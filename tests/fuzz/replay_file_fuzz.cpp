// Fuzzer over replay files: any bytes are read as a recording; one that reads must give its
// inputs back, write out and read back to the same inputs, and drive a headless run of the
// main routine without a crash or an error stop.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_stop.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "support/headless_console.h"

namespace {

using namespace tarnwick;

constexpr long MaxInputs = 100000;  // inputs handed out per run, idle polls counted one by one

struct Input {
  enum Kind { KeyPoll, Timer, Queue } kind;
  console::Key key;
  double timer = 0;
  int count = 0;
  bool operator==(const Input&) const = default;
};

// Every input of the player, in order, each asked for by its own kind; nothing when there are
// too many to check.
std::optional<std::vector<Input>> drain(replay::ReplayPlayer& player) {
  std::vector<Input> inputs;
  while (!player.atEnd()) {
    if (static_cast<long>(inputs.size()) >= MaxInputs) return std::nullopt;
    try {
      inputs.push_back({Input::KeyPoll, player.nextKey()});
      continue;
    } catch (const console::ReplayMismatch&) {
    }
    try {
      inputs.push_back({Input::Timer, {}, player.nextTimer()});
      continue;
    } catch (const console::ReplayMismatch&) {
    }
    inputs.push_back({Input::Queue, {}, 0, player.nextQueueCount()});  // the one kind left
  }
  return inputs;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "replay file: %s\n", what.c_str());
  std::abort();
}

// Hands the player's inputs on, up to MaxInputs: then the recording is taken as ended.
class BoundedSource : public console::InputSource {
 public:
  explicit BoundedSource(console::InputSource& inner) : inner_(inner) {}
  console::Key nextKey() override { return count(), inner_.nextKey(); }
  double nextTimer() override { return count(), inner_.nextTimer(); }
  int nextQueueCount() override { return count(), inner_.nextQueueCount(); }

 private:
  void count() {
    if (++handed_ > MaxInputs) throw console::ReplayEnded();
  }
  console::InputSource& inner_;
  long handed_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<replay::ReplayPlayer> player;
  try {
    player.emplace(replay::ReplayPlayer::fromText(text, "fuzz"));
  } catch (const replay::ReplayFormatError&) {
    return 0;
  }

  // Written out again by the recorder, the inputs read back the same.
  const std::optional<std::vector<Input>> inputs = drain(*player);
  if (inputs) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("tarnwick-replay-fuzz-" + std::to_string(::getpid()) + ".replay");
    {
      replay::ReplayRecorder recorder(file, player->scoreFileBytes());
      for (const Input& input : *inputs) {
        switch (input.kind) {
          case Input::KeyPoll: recorder.recordKey(input.key); break;
          case Input::Timer: recorder.recordTimer(input.timer); break;
          case Input::Queue: recorder.recordQueueCount(input.count); break;
        }
      }
    }
    replay::ReplayPlayer again(file);
    if (again.scoreFileBytes() != player->scoreFileBytes())
      fail("the score snapshot changed on writing");
    if (drain(again) != inputs) fail("the inputs changed on writing");
    std::filesystem::remove(file);
  }

  // Played: the game must take any recording without an error stop.
  replay::ReplayPlayer fresh = replay::ReplayPlayer::fromText(text, "fuzz");
  BoundedSource source(fresh);
  testing::HeadlessConsole h;
  h.console.setInputSource(&source);
  game::GameState state;
  const halloffame::ScoreFile scoreFile("/nonexistent-tarnwick-fuzz/tarnwick.sco", false);
  try {
    game::runMainRoutine(state, h.console, scoreFile);
  } catch (const console::ProgramEnd&) {
  } catch (const console::ReplayEnded&) {
  } catch (const console::ReplayMismatch&) {
  } catch (const console::ErrorStop& stop) {
    fail("error stop " + stop.message() + " in " + stop.place());
  }
  return 0;
}
