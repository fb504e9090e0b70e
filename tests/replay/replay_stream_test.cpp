// Replays from a pipe: read as the run asks, never held whole, however long or endless.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "replay/replay_file.h"
#include "support/fifo_writer.h"
#include "support/temp_dir.h"

namespace tarnwick::replay {
namespace {

using testing::FifoWriter;
using testing::TempDir;

TEST(ReplayPlayerPipe, IsReadAsTheRunAsksAndRefusesADamagedLineWhereItStands) {
  TempDir folder;
  const std::filesystem::path fifo = folder / "run.replay";
  std::atomic<bool> released = false;
  FifoWriter writer(fifo, [&](const FifoWriter::Send& send) {
    send("tarnwick-replay 2\nscores none\nkey \"a\"\n");
    // The rest comes only once the reader has the first key (or after a while, so that a
    // reader that waits for the end still gets there and fails below).
    for (int i = 0; i < 1000 && !released; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    send("idle 2\nmouse\n");
  });
  ReplayPlayer player(fifo);
  EXPECT_EQ(player.nextKey(), "a");
  EXPECT_FALSE(released) << "the player waited for the end of the pipe";
  released = true;
  EXPECT_EQ(player.nextKey(), "");
  EXPECT_EQ(player.nextKey(), "");
  try {
    player.nextKey();
    ADD_FAILURE() << "a damaged line was played";
  } catch (const ReplayFormatError& error) {
    EXPECT_EQ(std::string(error.what()),
              console::quoteName(fifo) + " line 5: unknown item \"mouse\"");
  }
}

// A pipe that never ends, of empty polls at a wait: skipped a stretch at a time, so that the
// caller gets its turn (a signal) and memory stays what one stretch needs.
TEST(ReplayPlayerPipe, AnEndlessRunOfEmptyPollsIsSkippedAStretchAtATime) {
  TempDir folder;
  const std::filesystem::path fifo = folder / "endless.replay";
  FifoWriter writer(fifo, [](const FifoWriter::Send& send) {
    if (!send("tarnwick-replay 2\nscores none\n")) return;
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "idle 1\n";
    while (send(lines)) {
    }
  });
  {
    ReplayPlayer player(fifo);
    EXPECT_EQ(player.nextKey(), "");
    constexpr int Stretches = 500;  // two million lines: far more than any one read holds
    for (int i = 0; i < Stretches; ++i) {
      ASSERT_EQ(player.skipEmptyPolls(), static_cast<std::uint64_t>(ReplayPlayer::SkipStretchLines))
          << "stretch " << i;
    }
  }  // the reader goes away: the writer stops
}

// Line numbers count in 64 bits: a file past 2^31 lines still names the right one.
TEST(ReplayPlayerPipe, LineNumbersCountPastTwoToTheThirtyOne) {
  TempDir folder;
  const std::filesystem::path fifo = folder / "long.replay";
  constexpr std::uint64_t EmptyLines = (std::uint64_t{1} << 31) + 5;
  FifoWriter writer(fifo, [](const FifoWriter::Send& send) {
    if (!send("tarnwick-replay 2\nscores none\n")) return;
    const std::string block(1 << 20, '\n');
    std::uint64_t left = EmptyLines;
    while (left > 0) {
      const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      if (!send(std::string_view(block).substr(0, now))) return;
      left -= now;
    }
    send("mouse\n");
  });
  ReplayPlayer player(fifo);
  try {
    player.nextKey();
    ADD_FAILURE() << "a damaged line was played";
  } catch (const ReplayFormatError& error) {
    EXPECT_EQ(std::string(error.what()), console::quoteName(fifo) + " line " +
                                             std::to_string(2 + EmptyLines + 1) +
                                             ": unknown item \"mouse\"");
  }
}

}  // namespace
}  // namespace tarnwick::replay
