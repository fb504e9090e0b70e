// What must hold for any bytes given to the replay reader; shared by the replay-file fuzzer
// and the test that replays its corpus.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_stop.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "support/headless_console.h"

namespace tarnwick::replay {

namespace replay_property {

// Inputs handed out per check (a run of empty polls counts once), so a run is bounded.
inline constexpr long MaxInputs = 100000;

struct Input {
  enum Kind { Key, EmptyPolls, Timer, Queue } kind;
  console::Key key;
  std::uint64_t polls = 0;  // EmptyPolls
  double timer = 0;
  int count = 0;
  bool operator==(const Input&) const = default;
};

// Adds `count` empty polls, in runs of at most what one idle line may say: the form the
// recorder writes, whatever the lines that held them.
inline void addEmptyPolls(std::vector<Input>& inputs, std::uint64_t count) {
  constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  while (count > 0) {
    if (inputs.empty() || inputs.back().kind != Input::EmptyPolls ||
        inputs.back().polls == Largest) {
      inputs.push_back({Input::EmptyPolls, {}});
    }
    const std::uint64_t taken = std::min(count, Largest - inputs.back().polls);
    inputs.back().polls += taken;
    count -= taken;
  }
}

// Every input of the player, in order, each asked for by its own kind; nothing when there
// are too many to check.
inline std::optional<std::vector<Input>> drain(ReplayPlayer& player) {
  std::vector<Input> inputs;
  while (!player.atEnd()) {
    if (static_cast<long>(inputs.size()) >= MaxInputs) return std::nullopt;
    try {
      console::Key key = player.nextKey();
      if (!key.empty()) {
        inputs.push_back({Input::Key, std::move(key)});
        continue;
      }
      addEmptyPolls(inputs, 1);
      while (const std::uint64_t skipped = player.skipEmptyPolls()) addEmptyPolls(inputs, skipped);
      continue;
    } catch (const console::ReplayMismatch&) {
    }
    try {
      inputs.push_back({Input::Timer, {}, 0, player.nextTimer()});
      continue;
    } catch (const console::ReplayMismatch&) {
    }
    inputs.push_back({Input::Queue, {}, 0, 0, player.nextQueueCount()});  // the one kind left
  }
  return inputs;
}

// Hands the player's inputs on, up to MaxInputs: then the recording is taken as ended.
class BoundedSource : public console::InputSource {
 public:
  explicit BoundedSource(console::InputSource& inner) : inner_(inner) {}
  console::Key nextKey() override { return count(), inner_.nextKey(); }
  double nextTimer() override { return count(), inner_.nextTimer(); }
  int nextQueueCount() override { return count(), inner_.nextQueueCount(); }
  std::uint64_t skipEmptyPolls() override { return count(), inner_.skipEmptyPolls(); }

 private:
  void count() {
    if (++handed_ > MaxInputs) throw console::ReplayEnded();
  }
  console::InputSource& inner_;
  long handed_ = 0;
};

}  // namespace replay_property

// Empty when the reader's result on `text` is sound: a text it refuses is refused with a
// ReplayFormatError; one it reads gives its inputs back, writes out through the recorder and
// reads back to the same snapshot and inputs, and drives a headless run of the main routine
// without an error stop and without a line refused on the way that the first reading passed.
inline std::string checkReplayText(std::string_view text) {
  using namespace replay_property;
  std::optional<ReplayPlayer> player;
  try {
    player.emplace(ReplayPlayer::fromText(text, "check"));
  } catch (const ReplayFormatError&) {
    return {};
  }

  if (const std::optional<std::vector<Input>> inputs = drain(*player)) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("tarnwick-replay-check-" + std::to_string(::getpid()) + ".replay");
    std::filesystem::remove(file);
    {
      ReplayRecorder recorder(file, player->scoreFileBytes());
      for (const Input& input : *inputs) {
        switch (input.kind) {
          case Input::Key: recorder.recordKey(input.key); break;
          case Input::EmptyPolls: recorder.recordEmptyPolls(input.polls); break;
          case Input::Timer: recorder.recordTimer(input.timer); break;
          case Input::Queue: recorder.recordQueueCount(input.count); break;
        }
      }
    }
    ReplayPlayer again(file);
    std::filesystem::remove(file);
    if (again.scoreFileBytes() != player->scoreFileBytes())
      return "the score snapshot changed on writing";
    if (drain(again) != inputs) return "the inputs changed on writing";
  }

  ReplayPlayer fresh = ReplayPlayer::fromText(text, "check");
  BoundedSource source(fresh);
  testing::HeadlessConsole h;
  h.console.setInputSource(&source);
  game::GameState state;
  const halloffame::ScoreFile scoreFile("/nonexistent-tarnwick-check/tarnwick.sco", false);
  try {
    game::runMainRoutine(state, h.console, scoreFile);
  } catch (const console::ProgramEnd&) {
  } catch (const console::ReplayEnded&) {
  } catch (const console::ReplayMismatch&) {
  } catch (const ReplayFormatError& error) {
    return std::string("a line refused during the run: ") + error.what();
  } catch (const console::ErrorStop& stop) {
    return "error stop " + stop.message() + " in " + stop.place();
  }
  return {};
}

}  // namespace tarnwick::replay
