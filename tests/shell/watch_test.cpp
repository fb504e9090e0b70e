// Watching a replay through the shell every visible front end shares, on a clock of the
// test's own: the speeds end it sooner on the same screen, a pause holds everything, Escape
// or Q stops it with status 0, and the pace never changes where the replay ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/error_stop.h"
#include "frontends/shell/shell.h"
#include "frontends/shell/watch_pace.h"
#include "run/options.h"
#include "run/session.h"

namespace tarnwick::shell {
namespace {

using console::Key;

const std::filesystem::path Goldens =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";
const Key Escape(1, console::EscapeChar);

TEST(WatchPace, PlusAndMinusStepThroughTheSpeedsAndStopAtTheEnds) {
  WatchPace pace;
  struct Step {
    bool faster;
    int speed;
    const char* text;
  };
  const Step steps[] = {
      {false, 1, "replay x1"}, {true, 2, "replay x2"},  {true, 4, "replay x4"},
      {true, 8, "replay x8"},  {true, 0, "replay max"}, {true, 0, "replay max"},
      {false, 8, "replay x8"}, {false, 4, "replay x4"}, {false, 2, "replay x2"},
      {false, 1, "replay x1"}, {false, 1, "replay x1"},
  };
  double real = 0;
  for (const Step& step : steps) {
    real += 1;
    step.faster ? pace.faster(real) : pace.slower(real);
    EXPECT_EQ(pace.speed(), step.speed) << step.text;
    EXPECT_EQ(pace.text(), step.text);
  }
  pace.togglePause(real);
  EXPECT_EQ(pace.text(), "replay x1, paused");
}

TEST(WatchPace, TheGameClockRunsAtTheSpeedStandsStillPausedAndNeverJumpsBack) {
  WatchPace pace;
  EXPECT_DOUBLE_EQ(pace.gameTime(3), 3);  // x1: the real clock itself
  pace.faster(3);
  pace.faster(3);  // x4 from 3 s on
  EXPECT_DOUBLE_EQ(pace.gameTime(5), 3 + 2 * 4);
  EXPECT_DOUBLE_EQ(pace.realSecondsUntil(19, 5), 2);  // 8 s of game at x4
  pace.togglePause(5);
  EXPECT_DOUBLE_EQ(pace.gameTime(7), 11);
  EXPECT_TRUE(std::isinf(pace.realSecondsUntil(19, 7)));
  pace.togglePause(7);
  EXPECT_DOUBLE_EQ(pace.gameTime(8), 15);
  // A reading from before the last change (the audio thread's) is never behind it.
  EXPECT_DOUBLE_EQ(pace.gameTime(6), 11);
  pace.slower(8);  // x2
  EXPECT_DOUBLE_EQ(pace.gameTime(9), 17);
  pace.reset(9);
  EXPECT_DOUBLE_EQ(pace.gameTime(10), 18);
  EXPECT_EQ(pace.speed(), 1);
  EXPECT_FALSE(pace.paused());
}

TEST(WatchPace, FlatOutTheClockIsAtEachDeadlineAtOnce) {
  WatchPace pace;
  for (int i = 0; i < 4; ++i) pace.faster(0);
  ASSERT_TRUE(pace.flatOut());
  EXPECT_EQ(pace.realSecondsUntil(100, 0), 0);
  pace.reach(100, 0.5);
  EXPECT_DOUBLE_EQ(pace.gameTime(0.5), 100);
  pace.reach(50, 0.5);  // a deadline behind it moves nothing
  EXPECT_DOUBLE_EQ(pace.gameTime(0.5), 100);
  pace.slower(1.5);  // x8 from where it stands
  EXPECT_DOUBLE_EQ(pace.gameTime(2.5), 101 + 8);
}

// A shell on the test's clock: it moves only while the shell blocks, and keys come at the
// real times the test types them.
class VirtualShell : public Shell {
 public:
  struct Typed {
    double at;
    Key key;
  };
  struct Drawn {
    double real;  // seconds since the start
    double game;
  };

  explicit VirtualShell(std::vector<Typed> typed)
      : typed_(typed.begin(), typed.end()), start_(console::steadyNanos()), nanos_(start_) {}

  double realSeconds() const { return static_cast<double>(nanos_ - start_) / 1e9; }
  const std::vector<Drawn>& drawn() const { return drawn_; }
  const std::vector<std::string>& shown() const { return shown_; }

  using Shell::haveKey;

 private:
  void pumpEvents(bool) override {
    while (!typed_.empty() && typed_.front().at <= realSeconds()) {
      queueKey(typed_.front().key);
      typed_.pop_front();
    }
  }
  bool blockFor(double seconds, bool) override {
    // Rounded up to the next nanosecond, as a real wait wakes: never short of the time asked.
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
    std::int64_t until = std::isinf(seconds)
                             ? Never
                             : nanos_ + std::max<std::int64_t>(
                                            1, static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
    if (!typed_.empty())
      until =
          std::min(until, start_ + static_cast<std::int64_t>(std::ceil(typed_.front().at * 1e9)));
    if (until == Never) throw std::logic_error("blocked for ever with nothing to come");
    nanos_ = std::max(nanos_, until);
    return true;
  }
  void drawChanged(const console::Screen&, bool) override {
    drawn_.push_back({realSeconds(), now()});
  }
  int blinkingCells() const override { return 0; }
  void watchChanged() override { shown_.push_back(watching() ? pace().text() : ""); }
  std::int64_t realNanos() const override { return nanos_; }

  std::deque<Typed> typed_;
  std::int64_t start_;
  std::int64_t nanos_;
  std::vector<Drawn> drawn_;
  std::vector<std::string> shown_;
};

struct Watched {
  int status;
  bool stopped;
  double seconds;  // on the test's clock, from the start to the end
  std::string screen;
  std::optional<float> score;
  std::vector<VirtualShell::Drawn> drawn;
  std::vector<std::string> shown;
};

Watched watch(const std::string& golden, std::vector<VirtualShell::Typed> typed) {
  run::Options options;
  options.replay = Goldens / golden;
  options.mute = true;
  run::Session session(options);
  VirtualShell shell(std::move(typed));
  const int status = session.play(shell, {});
  return {status,
          session.stoppedByWatcher(),
          shell.realSeconds(),
          session.lastScreen().toText(),
          session.lastScore(),
          shell.drawn(),
          shell.shown()};
}

std::vector<VirtualShell::Typed> atStart(std::initializer_list<const char*> keys) {
  std::vector<VirtualShell::Typed> typed;
  for (const char* key : keys) typed.push_back({0, key});
  return typed;
}

TEST(Watching, EachSpeedEndsOnTheSameScreenSoonerTheFaster) {
  const Watched x1 = watch("completed_pit.replay", {});
  ASSERT_EQ(x1.status, console::ExitOk);
  ASSERT_GT(x1.seconds, 10) << "the replay is too short to tell the speeds apart";
  struct Case {
    std::vector<VirtualShell::Typed> typed;
    const char* shown;
    double atMost;  // of x1's time
  };
  const Case cases[] = {
      {atStart({"+"}), "replay x2", 1 / 1.8},
      {atStart({"+", "+"}), "replay x4", 1 / 3.5},
      {atStart({"+", "+", "+"}), "replay x8", 1 / 5.0},
      {atStart({"+", "+", "+", "+"}), "replay max", 1 / 50.0},
      // Back down again: x2 in the end.
      {atStart({"+", "+", "+", "-", "-"}), "replay x2", 1 / 1.8},
      // Keys that are no control change nothing.
      {atStart({"x", "8", "\r"}), "replay x1", 1.0},
  };
  for (const Case& c : cases) {
    const Watched w = watch("completed_pit.replay", c.typed);
    EXPECT_EQ(w.status, console::ExitOk) << c.shown;
    EXPECT_EQ(w.screen, x1.screen) << c.shown;
    EXPECT_EQ(w.score, x1.score) << c.shown;
    ASSERT_FALSE(w.shown.empty());
    EXPECT_EQ(w.shown.end()[-2], c.shown) << "the last pace shown before the end";
    EXPECT_EQ(w.shown.back(), "") << "watching ends with the replay";
    EXPECT_LE(w.seconds, x1.seconds * c.atMost)
        << c.shown << ": " << w.seconds << " s against " << x1.seconds << " s at x1";
  }
}

TEST(Watching, APauseHoldsTheScreenAndTheClockUntilSpaceAgain) {
  const Watched x1 = watch("completed_pit.replay", {});
  const Watched paused = watch("completed_pit.replay", {{1.0, " "}, {3.0, " "}});
  EXPECT_EQ(paused.screen, x1.screen);
  EXPECT_NEAR(paused.seconds, x1.seconds + 2.0, 1e-6);
  double gameAtPause = -1;
  for (const VirtualShell::Drawn& d : paused.drawn) {
    EXPECT_FALSE(d.real > 1.0 + 1e-9 && d.real < 3.0 - 1e-9)
        << "a frame drawn at " << d.real << " s, while paused";
    if (d.real <= 1.0) gameAtPause = d.game;
  }
  // After the pause the game clock goes on from where it stood, not 2 s later.
  for (const VirtualShell::Drawn& d : paused.drawn) {
    if (d.real >= 3.0) {
      EXPECT_LT(d.game - gameAtPause, 1.0) << "the clock ran on while paused";
      break;
    }
  }
  const std::vector<std::string> expected = {"replay x1", "replay x1, paused", "replay x1", ""};
  EXPECT_EQ(paused.shown, expected);
}

TEST(Watching, EscapeOrQStopsTheReplayThereWithStatusZero) {
  const Watched x1 = watch("completed_pit.replay", {});
  for (const Key& key : {Escape, Key("q"), Key("Q")}) {
    const Watched w = watch("completed_pit.replay", {{2.0, key}});
    EXPECT_EQ(w.status, console::ExitOk);
    EXPECT_TRUE(w.stopped);
    EXPECT_LT(w.seconds, 2.5);
    EXPECT_NE(w.screen, x1.screen) << "it played on to the end";
    EXPECT_EQ(w.shown.back(), "");
  }
  // Stopped while paused too.
  const Watched w = watch("completed_pit.replay", {{1.0, " "}, {2.0, "q"}});
  EXPECT_TRUE(w.stopped);
  EXPECT_NEAR(w.seconds, 2.0, 1e-6);
  EXPECT_FALSE(x1.stopped);
}

TEST(Watching, OutsideAReplayTheKeysAreThePlayers) {
  VirtualShell shell({{0, " "}, {0, "+"}, {0, "q"}});
  for (const console::RunPhase phase : {console::RunPhase::Title, console::RunPhase::Games}) {
    shell.enterPhase(phase);
    EXPECT_FALSE(shell.watching());
  }
  for (const char* key : {" ", "+", "q"}) EXPECT_EQ(shell.readKey(), Key(key));
  EXPECT_TRUE(shell.shown().empty()) << "watching was shown without a replay";
  shell.control(Shell::WatchControl::Faster);  // a button with nothing to watch
  EXPECT_EQ(shell.pace().speed(), 1);
  // A replay watched and over: its pace forgotten, the keys the player's again.
  shell.enterPhase(console::RunPhase::Replay);
  shell.control(Shell::WatchControl::Faster);
  shell.control(Shell::WatchControl::Stop);
  EXPECT_THROW(shell.readKey(), console::WatchStopped);
  shell.enterPhase(console::RunPhase::Over);
  EXPECT_EQ(shell.pace().speed(), 1);
  EXPECT_EQ(shell.readKey(), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::shell
