// A headless replay ended by each signal whose default action ends the process: status
// 128 + n and its private folder gone, also when its pipe stopped sending.
#include "support/ending_signals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

using HeadlessEndingSignals = PrivateFolderTest;

TEST_F(HeadlessEndingSignals, EachEndsTheReplayWithItsStatusAndRemovesTheFolder) {
  for (const EndingSignalCase& c : endingSignalCases()) {
    SCOPED_TRACE(c.name);
    // The pipe has its signal's name, so no two cases share one, and it lies in cwd_, outside the
    // temp_ listing checked at the end of the round.
    const std::filesystem::path fifo = cwd_ / (std::string(c.name) + ".replay");
    FifoWriter writer(fifo, writeEndlessIdle);
    RunningTarnwick run({"--replay", fifo.string(), "--headless"}, cwd_.path(), environment());
    // The signal waits for the folder: sent earlier, it could end the run before there was
    // anything to remove, and the empty listing below would prove nothing.
    ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
    run.signal(c.signal);
    // SIGTERM is 15, so its case expects 143.
    EXPECT_EQ(endedWithin(run), 128 + c.signal);
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

TEST_F(HeadlessEndingSignals, OneEndsAReplayWhosePipeStoppedSending) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    StalledReplay stalled(cwd_ / "stalled.replay");
    RunningTarnwick run({"--replay", (cwd_ / "stalled.replay").string(), "--headless"}, cwd_.path(),
                        environment());
    ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
    // Sent once only, so the status below has to come from this signal without a second one behind
    // it.
    run.signal(signal);
    EXPECT_EQ(endedWithin(run), 128 + signal) << "one signal did not end it";
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
    // Both rounds use this one path, so the name is freed before the next StalledReplay is built
    // on it.
    std::filesystem::remove(cwd_ / "stalled.replay");
  }
}

}  // namespace
}  // namespace tarnwick::testing
