// A replay on the console: a wait for a key skips its recorded empty polls in one step, to
// the same end as polling them one by one; the polls of a turn are still taken one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "replay/replay_file.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnwick::replay {
namespace {

using console::Key;

constexpr const char* Header = "tarnwick-replay 3\nscores none\n";
constexpr const char* LongestIdle = "idle 9223372036854775807\n";

// The player as it was before waits could skip: every empty poll one by one.
class PollByPoll : public console::InputSource {
 public:
  explicit PollByPoll(ReplayPlayer& player) : player_(player) {}
  Key nextKey() override { return player_.nextKey(); }
  double nextTimer() override { return player_.nextTimer(); }
  int nextQueueCount() override { return player_.nextQueueCount(); }

 private:
  ReplayPlayer& player_;
};

TEST(ReplayedWait, SkipsAnyNumberOfEmptyPollsInOneStep) {
  ReplayPlayer player = ReplayPlayer::fromText(std::string(Header) + LongestIdle + LongestIdle +
                                               "idle 3\nkey \"x\"\nidle 2\nkey \"y\"\n");
  testing::HeadlessConsole h;
  h.console.setInputSource(&player);
  EXPECT_EQ(h.console.waitForKey(), "x");  // some 2^64 empty polls: at once
  // Polls outside a wait (a turn's) are taken one by one.
  EXPECT_EQ(h.console.pollKey(), "");
  EXPECT_EQ(h.console.pollKey(), "");
  EXPECT_EQ(h.console.pollKey(), "y");
  EXPECT_TRUE(player.atEnd());
}

TEST(ReplayedWait, EndsWhereSteppingPollByPollWouldEnd) {
  const struct {
    const char* name;
    std::string body;
    std::string ending;  // "key K", the mismatch's message, or "ended"
  } cases[] = {
      {"a key after the run", "idle 5\nidle 3\nkey \"k\"\n", "key k"},
      {"a timer after the run", "idle 5\ntimer 1.00\n",
       "line 4 holds timer 1.00, but the program asked for a key poll"},
      {"a queue count after the run", "idle 1\n# note\n\nidle 4\nqueue 2\n",
       "line 7 holds queue 2, but the program asked for a key poll"},
      {"the end after the run", "idle 7\n", "ended"},
  };
  for (const auto& c : cases) {
    auto play = [&](bool skipping) {
      ReplayPlayer player = ReplayPlayer::fromText(Header + c.body);
      PollByPoll stepping(player);
      testing::HeadlessConsole h;
      h.console.setInputSource(skipping ? static_cast<console::InputSource*>(&player) : &stepping);
      try {
        return "key " + h.console.waitForKey();
      } catch (const console::ReplayMismatch& mismatch) {
        return std::string(mismatch.what());
      } catch (const console::ReplayEnded&) {
        return std::string("ended");
      }
    };
    EXPECT_EQ(play(false), c.ending) << c.name;
    EXPECT_EQ(play(true), c.ending) << c.name;
  }
}

// A replay recorded again keeps every empty poll a wait skipped, in lines an idle count fits.
TEST(ReplayedWait, ARecorderIsToldOfEverySkippedPoll) {
  testing::TempDir folder;
  ReplayPlayer player =
      ReplayPlayer::fromText(std::string(Header) + LongestIdle + "idle 5\nkey \"x\"\n");
  {
    ReplayRecorder recorder(folder / "again.replay", std::nullopt);
    testing::HeadlessConsole h;
    h.console.setInputSource(&player);
    h.console.setRecorder(&recorder);
    EXPECT_EQ(h.console.waitForKey(), "x");
  }
  EXPECT_EQ(testing::readBytes(folder / "again.replay"),
            std::string(Header) + LongestIdle + "idle 5\nkey \"x\"\n");
}

// Keys typed at a replay are not the run's: they are read and dropped.
TEST(ReplayedWait, KeysTypedAtAReplayAreDropped) {
  ReplayPlayer player = ReplayPlayer::fromText(std::string(Header) + "idle 1\nkey \"r\"\n");
  testing::HeadlessConsole h;
  h.backend.pushKeys({"a", "b"});
  h.console.setInputSource(&player);
  EXPECT_EQ(h.console.waitForKey(), "r");
  EXPECT_EQ(h.backend.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tarnwick::replay
