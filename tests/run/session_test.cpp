// The shared run's hall of fame: a front end's own store takes live play's reads and saves,
// and a replay keeps to its private copy.
#include "run/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "halloffame/score_file.h"
#include "replay/replay_file.h"
#include "support/temp_dir.h"

namespace tarnwick::run {
namespace {

using console::HeadlessBackend;

// Runs the test in a folder of its own: the score file is named relative to it.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Plays a game on the headless backend, steering into the left wall until the ship is
  // lost, enters `name` and leaves. Returns the last screen's text.
  std::string loseAGame(Session& session, const std::string& name) {
    HeadlessBackend backend;
    backend.onWait = [&](HeadlessBackend& b, double deadline) {
      const std::string screen = b.lastFrame().toText();
      if (deadline != console::Forever) {
        b.pushKey(console::extendedKey(console::scan::Left));
      } else if (screen.find("What is your name") != std::string::npos &&
                 screen.find("What is your name? " + name) == std::string::npos) {
        for (char c : name) b.pushKey(console::plainKey(static_cast<std::uint8_t>(c)));
        b.pushKey(console::plainKey(console::EnterChar));
      } else if (screen.find("play again") != std::string::npos) {
        b.pushKey("n");
      } else {
        b.pushKey(screen.find("Press any key") != std::string::npos ? " " : "s");
      }
    };
    session.play(backend, {});
    return session.lastScreen().toText();
  }

  testing::TempDir dir_;
  std::filesystem::path previous_;
};

// A front end's own store: what it was asked to read and save.
class RecordingStore : public halloffame::ScoreStore {
 public:
  mutable std::vector<std::string> calls;
  std::string problem;                // what a save says went wrong
  std::optional<std::string> stored;  // the table's text it holds, if any

  halloffame::ScoreFileRead read() const override {
    calls.push_back("read");
    if (!stored) return {};
    return halloffame::readScoreText(*stored);
  }
  halloffame::SaveResult save(const halloffame::ScoreEntry& entry,
                              const halloffame::LockWaitHook&) const override {
    calls.push_back("save " + entry.name);
    halloffame::SaveResult result;
    result.slot = halloffame::mergeEntry(result.table, {}, entry);
    result.written = problem.empty();
    result.problem = halloffame::FileNotice{problem, {}};
    return result;
  }
};

TEST_F(SessionTest, TheSavesOfLivePlayGoToTheFrontEndsStore) {
  Session session(Options{});
  RecordingStore store;
  session.setScoreStore(store);
  const std::string screen = loseAGame(session, "ANN");
  EXPECT_EQ(store.calls, (std::vector<std::string>{"read", "save ANN"}));
  EXPECT_NE(screen.find("ANN"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists(ScoreFileName)) << "the score file was written too";
}

// A game recorded in a front end with its own store replays against that store's table,
// not the folder's file.
TEST_F(SessionTest, ARecordingHoldsTheTableOfTheFrontEndsStore) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"a table", std::string("\"ANN\",5200\r\n")},
      {"a damaged table", std::string("\"ANN\",5200\r\n\"BOB\r\n")},
      {"no table", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeBytes(ScoreFileName, "\"ZED\",999999\r\n");
    std::filesystem::remove("run.replay");
    Options options;
    options.record = "run.replay";
    {
      Session session(options);
      RecordingStore store;
      store.stored = c.stored;
      session.setScoreStore(store);
      loseAGame(session, "CID");
    }
    const replay::ReplayPlayer player{std::filesystem::path("run.replay")};
    EXPECT_EQ(player.scoreFileBytes(), c.stored);
  }
}

TEST_F(SessionTest, ASaveTheStoreCouldNotKeepSaysSoUnderTheTable) {
  Session session(Options{});
  RecordingStore store;
  store.problem = "the browser keeps no storage for this page";
  session.setScoreStore(store);
  const std::string screen = loseAGame(session, "ANN");
  EXPECT_NE(screen.find("Score not saved: the browser keeps no storage for this page"),
            std::string::npos)
      << screen;
}

TEST_F(SessionTest, AReplaySavesIntoItsPrivateCopyNotTheFrontEndsStore) {
  Options options;
  options.replay = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays/hall_of_fame.replay";
  Session session(options);
  RecordingStore store;
  session.setScoreStore(store);
  HeadlessBackend backend;
  session.play(backend, {});
  EXPECT_NE(session.lastScreen().toText().find("NAME"), std::string::npos)
      << "the replay did not reach the hall of fame";
  EXPECT_TRUE(store.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(ScoreFileName));
}

// The replay playing and one dropped on the window to play next each keep a private score
// folder; the way out from a signal removes every one alive, and the first one's end leaves
// the second's still armed.
TEST_F(SessionTest, EveryReplayAliveAtOnceHasItsFolderRemovedOnASignal) {
  testing::TempDir temporary;
  const char* previousTmp = std::getenv("TMPDIR");
  const std::optional<std::string> savedTmp =
      previousTmp ? std::optional<std::string>(previousTmp) : std::nullopt;
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  const auto folders = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
      found.push_back(entry.path());
    return found;
  };
  Options options;
  options.replay = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays/hall_of_fame.replay";
  {
    std::optional<Session> playing(std::in_place, options);
    Session dropped(options);
    EXPECT_EQ(folders().size(), 2u);
    playing.reset();
    EXPECT_EQ(folders().size(), 1u);
    Session::removeReplayScoresNow();
    EXPECT_TRUE(folders().empty()) << "the dropped replay's folder was left behind";
  }
  {
    Session playing(options);
    Session dropped(options);
    Session::removeReplayScoresNow();
    EXPECT_TRUE(folders().empty());
  }
  if (savedTmp) {
    ::setenv("TMPDIR", savedTmp->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// A replay the front end read itself (the page's) plays as the file would: to the golden
// screen and score, against its own scores, not the front end's store; the watch hears the
// title menu left once and each game's end as it ends.
TEST_F(SessionTest, AReplayReadByTheFrontEndPlaysAsItsFileAndIsWatched) {
  const std::filesystem::path golden =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays/hall_of_fame.replay";
  const std::string out =
      testing::readBytes(std::filesystem::path(golden).replace_extension(".out"));
  testing::writeBytes(ScoreFileName, "\"ZED\",999999\r\n");
  Session session(Options{},
                  replay::ReplayPlayer::fromText(testing::readBytes(golden), "hall_of_fame"));
  RecordingStore store;
  session.setScoreStore(store);
  std::vector<std::string> heard;
  session.setWatch({[&] { heard.push_back("games begin"); },
                    [&](float score) { heard.push_back("game over " + std::to_string(score)); }});
  HeadlessBackend backend;
  EXPECT_EQ(session.play(backend, {}), console::ExitOk);
  ASSERT_TRUE(session.lastScore());
  EXPECT_EQ(session.lastScreen().toText() +
                "Score: " + std::to_string(static_cast<long>(*session.lastScore())) + "\n",
            out);
  EXPECT_EQ(heard, (std::vector<std::string>{"games begin",
                                             "game over " + std::to_string(*session.lastScore())}));
  EXPECT_TRUE(store.calls.empty());
  EXPECT_EQ(testing::readBytes(ScoreFileName), "\"ZED\",999999\r\n");
}

}  // namespace
}  // namespace tarnwick::run
