// The world table's judge against the headless player: every recorded run it is given, the
// golden ones, the hostile ones and the fuzzer's corpus, is judged as the player plays it.
#include "server/run_verifier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/number_format.h"
#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace tarnwick::server {
namespace {

const std::filesystem::path Source(TARNWICK_SOURCE_DIR);

// The names typed into the hall of fame in the golden runs whose game qualified.
const std::map<std::string, std::string> TypedNames = {{"hall_of_fame.replay", "ACE"}};

std::vector<std::filesystem::path> recordedRuns() {
  std::vector<std::filesystem::path> runs;
  for (const char* folder :
       {"tests/replays", "tests/replay/hostile", "tests/fuzz/corpus/replay_file"}) {
    for (const auto& item : std::filesystem::directory_iterator(Source / folder)) {
      const std::string name = item.path().filename().string();
      if (item.is_regular_file() && (name.ends_with(".replay") || !item.path().has_extension()))
        runs.push_back(item.path());
    }
  }
  return runs;
}

// The score line the headless player prints, or "" when it prints none.
std::string printedScore(const std::filesystem::path& run) {
  testing::TempDir home;
  const testing::BinaryResult played =
      testing::runTarnwick({"--replay", run.string(), "--headless"}, home.path());
  const std::size_t at = played.out.rfind("Score: ");
  if (at == std::string::npos) return "";
  return played.out.substr(at + 7, played.out.find('\n', at) - at - 7);
}

TEST(RunVerifier, JudgesEveryRecordedRunAsTheHeadlessPlayerScoresIt) {
  const std::vector<std::filesystem::path> runs = recordedRuns();
  ASSERT_FALSE(runs.empty());
  int accepted = 0;
  for (const std::filesystem::path& run : runs) {
    SCOPED_TRACE(run.string());
    const std::string score = printedScore(run);
    const Verdict verdict = verifyRun(testing::readBytes(run));
    if (score.empty()) {
      EXPECT_FALSE(verdict.run) << "accepted with score " << verdict.run->score;
      EXPECT_FALSE(verdict.refusal.empty());
      continue;
    }
    ++accepted;
    ASSERT_TRUE(verdict.run) << verdict.refusal;
    EXPECT_EQ(console::formatBareNumber(verdict.run->score), score);
    EXPECT_GE(verdict.run->pits, 1);
    EXPECT_GE(verdict.run->depth, 1);
    const auto typed = TypedNames.find(run.filename().string());
    if (typed == TypedNames.end()) {
      EXPECT_FALSE(verdict.run->typedName) << *verdict.run->typedName;
    } else {
      EXPECT_EQ(verdict.run->typedName.value_or("(none)"), typed->second);
    }
  }
  EXPECT_GT(accepted, 0) << "no recorded run ends a game: the acceptance goes untested";
}

// The run with every timer read `seconds` later: a run built around other seeds.
std::string shiftTimers(const std::string& text, double seconds) {
  std::istringstream lines(text);
  std::string shifted, line;
  while (std::getline(lines, line)) {
    if (line.starts_with("timer ")) {
      char value[32];
      std::snprintf(value, sizeof value, "timer %.2f", std::stod(line.substr(6)) + seconds);
      line = value;
    }
    shifted += line + "\n";
  }
  return shifted;
}

// A run stopped at the name question still ended its game; it typed no name.
TEST(RunVerifier, ARunStoppedAtTheNameQuestionKeepsItsScoreWithoutAName) {
  const std::string golden = testing::readBytes(Source / "tests/replays/hall_of_fame.replay");
  const Verdict whole = verifyRun(golden);
  const Verdict stopped = verifyRun(golden.substr(0, golden.find("key \"A\"")));
  ASSERT_TRUE(whole.run && stopped.run) << whole.refusal << stopped.refusal;
  EXPECT_EQ(stopped.run->score, whole.run->score);
  EXPECT_FALSE(stopped.run->typedName);
}

// Refusals in the player's own words, for runs made to fail one way each.
TEST(RunVerifier, RefusesInThePlayersOwnWords) {
  const std::string golden = testing::readBytes(Source / "tests/replays/hall_of_fame.replay");
  const std::string body = golden.substr(golden.find('\n') + 1);
  struct Case {
    const char* what;
    std::string text;
    const char* refusal;  // the start of it
  } cases[] = {
      {"not a replay", "GET / HTTP/1.1\r\n", "the run is not a Tarnwick replay"},
      {"empty", "", "the run is empty, not a Tarnwick replay"},
      {"another version", "tarnwick-replay 99\n" + body, "the run is a replay of format version"},
      {"damaged", golden + "key \"\n", "the run line "},
      {"out of step", "tarnwick-replay 2\nscores none\nqueue 1\n", "the replay is out of step: "},
      {"a shifted timer", shiftTimers(golden, 0.05), "the replay is out of step: "},
      {"no game ended", golden.substr(0, golden.find("key ext 77")), "no game in the run ended"},
  };
  ASSERT_TRUE(verifyRun(shiftTimers(golden, 0.0)).run) << "the shift alone keeps the run whole";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict verdict = verifyRun(c.text);
    EXPECT_FALSE(verdict.run);
    EXPECT_TRUE(verdict.refusal.starts_with(c.refusal)) << verdict.refusal;
  }
}

TEST(RunVerifier, ABudgetSpentRefusesTheRun) {
  const std::string golden = testing::readBytes(Source / "tests/replays/hall_of_fame.replay");
  struct Case {
    const char* what;
    RunBudget budget;
    const char* refusal;
  } cases[] = {
      {"inputs", {100, 1e9, 1e9, {}}, "the run takes more than 100 inputs"},
      {"virtual time", {1'000'000'000, 1.0, 1e9, {}}, "the run plays for longer than 1 seconds"},
      {"cpu time", {1'000'000'000, 1e9, 0.0, {}}, "the run takes more than 0 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict verdict = verifyRun(golden, c.budget);
    EXPECT_FALSE(verdict.run);
    EXPECT_EQ(verdict.refusal.substr(0, std::string(c.refusal).size()), c.refusal)
        << verdict.refusal;
  }
  EXPECT_TRUE(verifyRun(golden).run) << "the default budget plays the golden run";
}

}  // namespace
}  // namespace tarnwick::server
