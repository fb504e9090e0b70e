// Replays as someone else may have made them, played by the real binary: messages quote the
// file's bytes, an endless idle run and an endless pipe cost nothing at a wait, a damaged
// line from a pipe stops the run, the private score folder goes on every way out (signals
// included, on the terminal too), and a recording never overwrites the hall of fame.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/ending_signals.h"
#include "support/fifo_writer.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

const std::filesystem::path Hostile =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replay" / "hostile";

bool printableLines(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7e); });
}

// The program in the pane: the child of the wrapper shell. A Ctrl-C typed in tmux would end
// that shell too, so the test sends the program the SIGINT a Ctrl-C sends it.
pid_t programIn(TmuxSession& tmux) {
  const std::string shell = tmux.paneFormat("#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = -1;
  children >> pid;
  return pid;
}

TEST(HostileReplay, TerminalControlsInARefusedLineComeOutQuoted) {
  TempDir folder;
  std::filesystem::copy_file(Hostile / "terminal_escapes.replay", folder / "e.replay");
  const BinaryResult result = runTarnwick({"--replay", "e.replay", "--headless"}, folder.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "tarnwick: \"e.replay\" line 5: cannot read the key "
            "\"\\x1b]0;PWNED\\x07\\x1b]52;c;SGVsbG8=\\x07\"\n");
  EXPECT_TRUE(printableLines(result.err)) << result.err;
}

// idle 9223372036854775807 at the title menu, then Q: the wait is skipped in one step.
TEST(HostileReplay, AnEndlessIdleRunAtAWaitEndsAtOnce) {
  TempDir folder;
  const BinaryResult result = runTarnwick(
      {"--replay", (Hostile / "endless_idle.replay").string(), "--headless"}, folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Goodbye!"), std::string::npos) << result.out;
}

TEST(HostileReplay, ADamagedLineFromAPipeStopsTheRunWithStatusOne) {
  TempDir folder;
  FifoWriter writer(folder / "run.replay", [](const FifoWriter::Send& send) {
    send("tarnwick-replay 2\nscores none\ntimer 36000.00\nidle 1\nkey \"s\"\n\x1b[2Jmouse\n");
  });
  const BinaryResult result = runTarnwick({"--replay", "run.replay", "--headless"}, folder.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tarnwick: \"run.replay\" line 6: unknown item \"\\x1b[2Jmouse\"\n");
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 25) << result.out;
}

// The replay's private score folder, in a temporary folder of the test's own.
class ReplayScoresFolder : public ::testing::Test {
 protected:
  std::vector<std::string> environment() const { return {"TMPDIR=" + temp_.path().string()}; }
  bool folderMade() const { return !std::filesystem::is_empty(temp_.path()); }

  TempDir temp_;
  TempDir cwd_;
};

TEST_F(ReplayScoresFolder, IsGoneAfterAnEndAnOutOfStepAndADamagedLine) {
  const struct {
    const char* name;
    std::string text;
    int status;
  } cases[] = {
      {"the end", std::string(SnapshotHeader) + "idle 1\nkey \"q\"\n", 0},
      {"out of step", std::string(SnapshotHeader) + "timer 5.00\n", 1},
      {"the recording ends", std::string(SnapshotHeader) + "idle 1\n", 0},
  };
  for (const auto& c : cases) {
    writeBytes(cwd_ / "run.replay", c.text);
    RunningTarnwick run({"--replay", "run.replay", "--headless"}, cwd_.path(), environment());
    const BinaryResult result = run.wait();
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{}) << c.name;
  }
  FifoWriter writer(cwd_ / "pipe.replay", [](const FifoWriter::Send& send) {
    send(std::string(SnapshotHeader) + "idle 1\nmouse\n");
  });
  RunningTarnwick run({"--replay", "pipe.replay", "--headless"}, cwd_.path(), environment());
  EXPECT_EQ(run.wait().status, 1);
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{}) << "a damaged line";
}

TEST_F(ReplayScoresFolder, IsGoneWhenASignalEndsAHeadlessReplay) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::filesystem::path fifo = cwd_ / ("endless-" + std::to_string(sig) + ".replay");
    FifoWriter writer(fifo, writeEndlessIdle);
    RunningTarnwick run({"--replay", fifo.string(), "--headless"}, cwd_.path(), environment());
    ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
    run.signal(sig);
    EXPECT_EQ(run.wait().status, 128 + sig);
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

// A signal after the game saved a score in the private folder: the file and its lock go too.
TEST_F(ReplayScoresFolder, IsGoneWhenASignalEndsAReplayThatSavedAScore) {
  const std::string recording = readBytes(std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" /
                                          "replays" / "hall_of_fame.replay");
  std::atomic<bool> done = false;
  FifoWriter writer(cwd_ / "saved.replay", [&](const FifoWriter::Send& send) {
    send(recording.substr(0, recording.rfind("key \"n\"")));  // up to the play-again answer
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // then stalls
  });
  RunningTarnwick run({"--replay", "saved.replay", "--headless"}, cwd_.path(), environment());
  const bool saved = pollUntil(
      [&] {
        for (const auto& folder : std::filesystem::directory_iterator(temp_.path())) {
          if (std::filesystem::exists(folder.path() / "tarnwick.sco.lock")) return true;
        }
        return false;
      },
      20.0);
  run.signal(SIGTERM);
  const int status = run.wait().status;
  done = true;
  ASSERT_TRUE(saved) << "the replay saved no score";
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
}

// A second signal close behind the first (timeout(1) sends one to the program and one to its
// group) waits for the cleanup.
TEST_F(ReplayScoresFolder, IsGoneWhenTwoSignalsComeAtOnce) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::filesystem::path fifo = cwd_ / ("twice-" + std::to_string(round) + ".replay");
    FifoWriter writer(fifo, writeEndlessIdle);
    RunningTarnwick run({"--replay", fifo.string(), "--headless"}, cwd_.path(), environment());
    ASSERT_TRUE(pollUntil([&] { return folderMade(); }, 20.0)) << "the replay did not start";
    run.signal(SIGINT);
    run.signal(round % 2 == 0 ? SIGINT : SIGTERM);
    const int status = run.wait().status;
    EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << status;
    ASSERT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

// The final screen written to a reader that went away: SIGPIPE ends the run. (A screen of
// pit walls is more than the output's buffer, so it is written while the run is alive.)
TEST_F(ReplayScoresFolder, IsGoneWhenTheOutputsReaderWentAway) {
  writeBytes(cwd_ / "run.replay", std::string(SnapshotHeader) + "idle 1\nkey \"s\"\nidle 60\n");
  RunningTarnwick run({"--replay", "run.replay", "--headless"}, cwd_.path(), environment(), true);
  EXPECT_EQ(run.wait().status, 128 + SIGPIPE);
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
}

// Endless keys the title menu ignores: polls and no wait.
void writeEndlessKeys(const FifoWriter::Send& send) {
  if (!send(SnapshotHeader)) return;
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "key \"x\"\n";
  while (send(lines)) {
  }
}

// On the terminal the replayed polls still reach the signal check: the first Ctrl-C ends a
// replay that reads an endless pipe at a wait, with the terminal given back.
TEST_F(ReplayScoresFolder, OneCtrlCEndsATerminalReplayOfAnEndlessPipe) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* file;
    void (*write)(const FifoWriter::Send&);
  } cases[] = {{"empty-polls.replay", writeEndlessIdle}, {"ignored-keys.replay", writeEndlessKeys}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path fifo = cwd_ / c.file;
    FifoWriter writer(fifo, c.write);
    TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--replay", fifo.string()}, environment());
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForText("Choose one:", 20.0));
    ASSERT_TRUE(folderMade());
    const pid_t program = programIn(tmux);
    ASSERT_GT(program, 0);
    ::kill(program, SIGINT);
    ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); }, 10.0))
        << "one Ctrl-C did not end it";
    EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "130");
    EXPECT_EQ(tmux.readFile(TmuxSession::AfterFile), tmux.readFile(TmuxSession::BeforeFile));
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
  }
}

// A pipe that stalls holds the replay in a read where no wait sees a signal; a Ctrl-C ends
// the process from there at once (a second close behind it too), and the folder goes with it.
TEST_F(ReplayScoresFolder, IsGoneWhenASecondCtrlCEndsAStalledTerminalReplay) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  std::atomic<bool> done = false;
  FifoWriter writer(cwd_ / "stalled.replay", [&](const FifoWriter::Send& send) {
    send(std::string(SnapshotHeader) + "idle 1\n");
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--replay", (cwd_ / "stalled.replay").string()},
                   environment());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("Choose one:", 20.0));
  ASSERT_TRUE(folderMade());
  const pid_t program = programIn(tmux);
  ASSERT_GT(program, 0);
  ::kill(program, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(program, SIGINT);
  const bool ended = pollUntil([&] { return tmux.programEnded(); }, 10.0);
  done = true;
  ASSERT_TRUE(ended);
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "130");
  EXPECT_EQ(tmux.readFile(TmuxSession::AfterFile), tmux.readFile(TmuxSession::BeforeFile));
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
}

TEST(RecordRefused, TheScoreFileIsNeverRecordedOver) {
  TempDir folder;
  const std::string table = "\"ANN\",5200\r\n\"BOB\",700\r\n";
  writeBytes(folder / "tarnwick.sco", table);
  for (const char* option : {"--record", "--record="}) {
    const std::string name = "tarnwick.sco";
    const std::vector<std::string> args = std::string(option) == "--record"
                                              ? std::vector<std::string>{option, name}
                                              : std::vector<std::string>{option + name};
    const BinaryResult result = runTarnwick(args, folder.path());
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_EQ(result.err, "tarnwick: will not record over \"tarnwick.sco\": it is not a replay\n");
    EXPECT_EQ(readBytes(folder / "tarnwick.sco"), table);
  }
}

}  // namespace
}  // namespace tarnwick::testing
