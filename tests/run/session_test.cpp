// The shared run's score file: a front end's home for it takes the saves of live play, and a
// replay's private copy never goes there.
#include "run/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/keys.h"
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

TEST_F(SessionTest, TheSavesOfLivePlayRunInTheFrontEndsTurn) {
  Session session(Options{});
  std::vector<std::string> turns;
  session.setScoreTurn([&](const halloffame::LockWaitHook&, const std::function<void()>& save) {
    turns.push_back(std::filesystem::exists(ScoreFileName) ? "file there" : "no file yet");
    save();
    turns.push_back(std::filesystem::exists(ScoreFileName) ? "saved" : "not saved");
    return std::string();
  });
  loseAGame(session, "ANN");
  EXPECT_EQ(turns, (std::vector<std::string>{"no file yet", "saved"}));
  const std::string saved = testing::readBytes(ScoreFileName);
  EXPECT_EQ(saved.substr(0, 6), "\"ANN\",") << saved;
}

TEST_F(SessionTest, ASaveTheTurnCouldNotKeepSaysSoUnderTheTable) {
  Session session(Options{});
  session.setScoreTurn([](const halloffame::LockWaitHook&, const std::function<void()>& save) {
    save();
    return std::string("the browser keeps no storage for this page");
  });
  const std::string screen = loseAGame(session, "ANN");
  EXPECT_NE(screen.find("Score not saved: the browser keeps no storage for this page"),
            std::string::npos)
      << screen;
}

TEST_F(SessionTest, AReplaySavesIntoItsPrivateCopyWithoutATurn) {
  Options options;
  options.replay = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays/hall_of_fame.replay";
  Session session(options);
  int turns = 0;
  session.setScoreTurn([&](const halloffame::LockWaitHook&, const std::function<void()>& save) {
    ++turns;
    save();
    return std::string();
  });
  HeadlessBackend backend;
  session.play(backend, {});
  EXPECT_NE(session.lastScreen().toText().find("NAME"), std::string::npos)
      << "the replay did not reach the hall of fame";
  EXPECT_EQ(turns, 0);
  EXPECT_FALSE(std::filesystem::exists(ScoreFileName));
}

// A replay the front end read itself (the page's) plays as the file would: to the golden
// screen and score, against its own scores, with no turn; the watch hears the title menu
// left once and each game's end as it ends.
TEST_F(SessionTest, AReplayReadByTheFrontEndPlaysAsItsFileAndIsWatched) {
  const std::filesystem::path golden =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays/hall_of_fame.replay";
  const std::string out =
      testing::readBytes(std::filesystem::path(golden).replace_extension(".out"));
  testing::writeBytes(ScoreFileName, "\"ZED\",999999\r\n");
  Session session(Options{},
                  replay::ReplayPlayer::fromText(testing::readBytes(golden), "hall_of_fame"));
  int turns = 0;
  session.setScoreTurn([&](const halloffame::LockWaitHook&, const std::function<void()>& save) {
    ++turns;
    save();
    return std::string();
  });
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
  EXPECT_EQ(turns, 0);
  EXPECT_EQ(testing::readBytes(ScoreFileName), "\"ZED\",999999\r\n");
}

}  // namespace
}  // namespace tarnwick::run
