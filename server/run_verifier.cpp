// Plays a run again as the headless player does, on a table of its own.
#include "server/run_verifier.h"

#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/input_log.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "run/score_place.h"

namespace tarnwick::server {

namespace {

// Thrown through the game when the budget is spent. Not a std::exception, so that nothing
// in the game meant for its own faults takes it.
struct BudgetSpent {
  std::string why;
};

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The replay's inputs, counted against the budget as the game takes them.
class BudgetedInputs : public console::InputSource {
 public:
  BudgetedInputs(replay::ReplayPlayer& player, console::Backend& backend, const RunBudget& budget,
                 TimerPace& pace)
      : player_(player),
        backend_(backend),
        budget_(budget),
        pace_(pace),
        cpuStart_(threadCpuSeconds()) {}

  console::Key nextKey() override {
    spend();
    return player_.nextKey();
  }
  double nextTimer() override {
    spend();
    const double seconds = player_.nextTimer();
    pace_.read(seconds, backend_.now(), waited_);
    waited_ = false;
    return seconds;
  }
  int nextQueueCount() override {
    spend();
    return player_.nextQueueCount();
  }
  // Only a wait for a key skips: the time it took is the player's, not the turns'.
  std::uint64_t skipEmptyPolls() override {
    spend();
    waited_ = true;
    return player_.skipEmptyPolls();
  }

 private:
  void spend() {
    if (++inputs_ > budget_.inputs)
      throw BudgetSpent{"the run takes more than " + std::to_string(budget_.inputs) + " inputs"};
    if (backend_.now() > budget_.virtualSeconds)
      throw BudgetSpent{"the run plays for longer than " +
                        std::to_string(static_cast<long long>(budget_.virtualSeconds)) +
                        " seconds"};
    // The clock is read now and then: it costs more than a step of the game.
    if (inputs_ % 1024 == 1 && threadCpuSeconds() - cpuStart_ > budget_.cpuSeconds)
      throw BudgetSpent{"the run takes more than " +
                        std::to_string(static_cast<long long>(budget_.cpuSeconds)) +
                        " seconds of the server's time to play"};
  }

  replay::ReplayPlayer& player_;
  console::Backend& backend_;
  const RunBudget& budget_;
  TimerPace& pace_;
  double cpuStart_;
  std::uint64_t inputs_ = 0;
  bool waited_ = false;
};

// A private folder for the run's own score table, removed with this.
class PrivateTable {
 public:
  explicit PrivateTable(const std::optional<std::string>& snapshot) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-verify-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
      throw std::runtime_error("cannot make a folder for the run's table");
    folder_ = name.data();
    if (snapshot) {
      std::ofstream out(file(), std::ios::binary);
      out << *snapshot;
      out.close();
      if (!out) throw std::runtime_error("cannot write the run's table");
    }
  }
  ~PrivateTable() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateTable(const PrivateTable&) = delete;
  PrivateTable& operator=(const PrivateTable&) = delete;

  std::filesystem::path file() const { return folder_ / run::ScoreFileName; }

 private:
  std::filesystem::path folder_;
};

// The run's own table, noting the name of the entry each save placed there.
class WatchedTable : public halloffame::ScoreStore {
 public:
  WatchedTable(std::filesystem::path file, std::function<void(std::optional<std::string>)> placed)
      : file_(std::move(file), true), placed_(std::move(placed)) {}

  halloffame::ScoreFileRead read() const override { return file_.read(); }

  halloffame::SaveResult save(const halloffame::ScoreEntry& entry,
                              const halloffame::LockWaitHook& waiting) const override {
    halloffame::SaveResult result = file_.save(entry, waiting);
    placed_(result.written && result.slot > 0
                ? std::optional<std::string>(result.table[result.slot].name)
                : std::nullopt);
    return result;
  }

 private:
  halloffame::ScoreFile file_;
  std::function<void(std::optional<std::string>)> placed_;
};

}  // namespace

Verdict verifyRun(std::string_view replayText, const RunBudget& budget) {
  Verdict verdict;
  try {
    replay::ReplayPlayer player = replay::ReplayPlayer::fromText(replayText, "the run");
    verdict.session = player.session();
    verdict.pace = TimerPace(budget.pace);
    PrivateTable table(player.scoreFileBytes());

    std::optional<VerifiedRun> lastGame;
    game::GameState state;
    // A save comes after the game that earned it has ended: its entry names that game.
    const WatchedTable scoreFile(table.file(), [&](std::optional<std::string> name) {
      if (lastGame) lastGame->typedName = std::move(name);
    });

    console::HeadlessBackend backend;
    console::SilentAudio silence;
    console::Console console(backend, silence);
    BudgetedInputs inputs(player, backend, budget, verdict.pace);
    console.setInputSource(&inputs);
    try {
      game::runMainRoutine(state, console, scoreFile, [&](float score) {
        lastGame = VerifiedRun{score, state.pitNumber, state.depth, std::nullopt};
      });
    } catch (const console::ProgramEnd&) {
    } catch (const console::ReplayEnded&) {
    } catch (const console::ScriptExhausted&) {
    }
    verdict.pace.end(backend.now());
    if (!lastGame) {
      verdict.refusal = "no game in the run ended with its last ship lost";
      return verdict;
    }
    verdict.run = lastGame;
  } catch (const BudgetSpent& spent) {
    verdict.refusal = spent.why;
  } catch (const console::ReplayMismatch& mismatch) {
    verdict.refusal = std::string("the replay is out of step: ") + mismatch.what();
  } catch (const replay::ReplayFormatError& damaged) {
    verdict.refusal = damaged.what();
  } catch (const console::ErrorStop& stop) {
    verdict.refusal = "the run ends in an error stop: " + stop.message();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& fault) {
    verdict.refusal = fault.what();
  }
  return verdict;
}

}  // namespace tarnwick::server
