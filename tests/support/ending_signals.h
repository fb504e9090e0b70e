// What the tests of the end by a signal share: the signals, sent from outside, whose
// default action ends the process; replays that a pipe feeds for ever or stops feeding; the
// replay's private folders; and what a whole recording is.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/fifo_writer.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

struct EndingSignalCase {
  const char* name;
  int signal;
};

// Each must end the game as a Ctrl-C does: what the game took given back, files in order,
// status 128 + the signal.
inline std::vector<EndingSignalCase> endingSignalCases() {
  return {{"SIGHUP", SIGHUP},     {"SIGINT", SIGINT},    {"SIGQUIT", SIGQUIT},
          {"SIGTERM", SIGTERM},   {"SIGPIPE", SIGPIPE},  {"SIGALRM", SIGALRM},
          {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},  {"SIGVTALRM", SIGVTALRM},
          {"SIGPROF", SIGPROF},   {"SIGXCPU", SIGXCPU},  {"SIGXFSZ", SIGXFSZ},
          {"SIGPOLL", SIGPOLL},   {"SIGPWR", SIGPWR},    {"SIGSTKFLT", SIGSTKFLT},
          {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX}};
}

// A replay's start with a score table, so that its private folder holds a file.
constexpr const char* SnapshotHeader =
    "tarnwick-replay 2\nscores \"\\x22ANN\\x22,5200\\x0d\\x0a\"\ntimer 36000.00\n";

// Endless empty polls at the title menu, after the header.
inline void writeEndlessIdle(const FifoWriter::Send& send) {
  if (!send(SnapshotHeader)) return;
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "idle 1\n";
  while (send(lines)) {
  }
}

// A pipe that sends the header and a first poll and then nothing, until the test is done.
class StalledReplay {
 public:
  explicit StalledReplay(const std::filesystem::path& fifo)
      : writer_(fifo, [this](const FifoWriter::Send& send) {
          send(std::string(SnapshotHeader) + "idle 1\n");
          while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }) {}
  ~StalledReplay() { done_ = true; }

 private:
  std::atomic<bool> done_ = false;
  FifoWriter writer_;
};

inline std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.push_back(item.path().filename().string());
  return names;
}

// A test that runs the binary with its temporary files (a replay's private folder) in a
// folder of the test's own.
class PrivateFolderTest : public ::testing::Test {
 protected:
  std::vector<std::string> environment(std::vector<std::string> more = {}) const {
    more.push_back("TMPDIR=" + temp_.path().string());
    return more;
  }
  bool folderMade() const { return !std::filesystem::is_empty(temp_.path()); }
  // The exit status, or -1 when the run did not end within 10 s.
  static int endedWithin(RunningTarnwick& run) {
    const std::optional<BinaryResult> ended = run.waitFor(10.0);
    return ended ? ended->status : -1;
  }

  TempDir temp_, cwd_;
};

// A recording is whole when its last line is ended and the real binary plays it through.
inline ::testing::AssertionResult recordingIsWhole(const std::filesystem::path& recording) {
  const std::string text = readBytes(recording);
  if (text.empty() || text.back() != '\n')
    return ::testing::AssertionFailure() << "the recording ends mid-line: " << text;
  TempDir cwd;
  const BinaryResult played =
      runTarnwick({"--replay", recording.string(), "--headless"}, cwd.path());
  if (played.status != 0)
    return ::testing::AssertionFailure() << "the recording does not play: " << played.err;
  return ::testing::AssertionSuccess();
}

}  // namespace tarnwick::testing
