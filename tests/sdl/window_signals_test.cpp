// The real binary in a window (SDL's dummy video driver) ended by each signal whose default
// action ends the process: status 128 + n, a replay's private folder gone, a recording
// whole; and one SIGTERM ends a replay whose pipe stopped sending.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/ending_signals.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

class WindowEndingSignals : public PrivateFolderTest {
 protected:
  void SetUp() override {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
  }
  std::vector<std::string> windowEnvironment() const {
    return environment({"SDL_VIDEODRIVER=dummy"});
  }
};

TEST_F(WindowEndingSignals, EachEndsTheRunWithItsStatusRemovesTheFolderAndKeepsTheRecording) {
  for (const EndingSignalCase& c : endingSignalCases()) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path fifo = cwd_ / (std::string(c.name) + ".replay");
    FifoWriter writer(fifo, writeEndlessIdle);
    RunningTarnwick replay({"--window", "--mute", "--replay", fifo.string()}, cwd_.path(),
                           windowEnvironment());
    ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
    replay.signal(c.signal);
    EXPECT_EQ(endedWithin(replay), 128 + c.signal);
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});

    // The recording has its header once the run is under way.
    const std::filesystem::path recording = cwd_ / (std::string(c.name) + ".recording");
    RunningTarnwick recorded({"--window", "--mute", "--record", recording.string()}, cwd_.path(),
                             windowEnvironment());
    ASSERT_TRUE(
        pollUntil([&] { return readBytes(recording).find("\ntimer ") != std::string::npos; }, 20.0))
        << "the game did not start";
    recorded.signal(c.signal);
    EXPECT_EQ(endedWithin(recorded), 128 + c.signal);
    EXPECT_TRUE(recordingIsWhole(recording));
  }
}

TEST_F(WindowEndingSignals, OneSigtermEndsAReplayWhosePipeStoppedSending) {
  StalledReplay stalled(cwd_ / "stalled.replay");
  RunningTarnwick run({"--window", "--mute", "--replay", (cwd_ / "stalled.replay").string()},
                      cwd_.path(), windowEnvironment());
  ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
  run.signal(SIGTERM);
  EXPECT_EQ(endedWithin(run), 128 + SIGTERM) << "one SIGTERM did not end it";
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarnwick::testing
