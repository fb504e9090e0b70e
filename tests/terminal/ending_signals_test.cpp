// The real binary on a pty, ended by each signal whose default action ends the process: the
// terminal's settings, the alternate screen and the cursor given back, status 128 + n, a
// replay's private folder gone, a recording whole; and one Ctrl-C ends a replay whose pipe
// stopped sending.
#include "support/ending_signals.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "terminal/pty_session.h"

namespace tarnwick::testing {
namespace {

// The binary on a pty of its own, with its temporary files (a replay's private folder) in a
// folder of the test's.
class EndingSignalsOnATerminal : public PrivateFolderTest {
 protected:
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), {TARNWICK_BINARY, "--mute"});
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> before =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TMPDIR", temp_.path().c_str(), 1);  // the child takes it at the fork
    session_.emplace(args, "xterm-256color");
    if (before) {
      setenv("TMPDIR", before->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // The game has taken the terminal (and, for a replay, made its folder).
  bool tookTerminal(bool replay) {
    return session_->pumpUntil([&] {
      return session_->output().find("\033[?1049h") != std::string::npos &&
             (!replay || folderMade());
    });
  }
  void expectGivenBack(int status, int signal, const std::string& name) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << " " << status;
    EXPECT_TRUE(sameSettings(session_->settings(), session_->initialSettings())) << name;
    expectRestoredOutput(session_->output(), name);
  }

  std::optional<PtySession> session_;
};

TEST_F(EndingSignalsOnATerminal, EachGivesTheTerminalBackRemovesTheFolderAndKeepsTheRecording) {
  for (const EndingSignalCase& c : endingSignalCases()) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path fifo = cwd_ / (std::string(c.name) + ".replay");
    FifoWriter writer(fifo, writeEndlessIdle);
    start({"--replay", fifo.string()});
    ASSERT_TRUE(tookTerminal(true)) << "the replay did not start";
    kill(session_->pid(), c.signal);
    expectGivenBack(session_->waitForEnd(), c.signal, c.name);
    EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});

    const std::filesystem::path recording = cwd_ / (std::string(c.name) + ".recording");
    start({"--record", recording.string()});
    ASSERT_TRUE(tookTerminal(false)) << "the game did not start";
    kill(session_->pid(), c.signal);
    expectGivenBack(session_->waitForEnd(), c.signal, c.name);
    EXPECT_TRUE(recordingIsWhole(recording));
  }
}

TEST_F(EndingSignalsOnATerminal, OneCtrlCEndsAReplayWhosePipeStoppedSending) {
  StalledReplay stalled(cwd_ / "stalled.replay");
  start({"--replay", (cwd_ / "stalled.replay").string()});
  ASSERT_TRUE(tookTerminal(true));
  session_->type("\x03");
  const int status = session_->waitForEnd();
  ASSERT_NE(status, -1) << "one Ctrl-C did not end it";
  expectGivenBack(status, SIGINT, "Ctrl-C");
  EXPECT_EQ(folderEntries(temp_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarnwick::testing
