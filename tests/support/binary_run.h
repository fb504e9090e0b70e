// Running the real tarnwick binary from a test: its exit status, stdout and stderr, and
// temporary folders to run it in; or started, to be stopped from outside.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

struct BinaryResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the tarnwick binary with `args` in folder `cwd`, without a terminal (stdin from
// /dev/null), and waits for it.
inline BinaryResult runTarnwick(const std::vector<std::string>& args,
                                const std::filesystem::path& cwd) {
  TempDir outputs;
  const std::string outPath = (outputs / "stdout").string(),
                    errPath = (outputs / "stderr").string();
  // Everything the child needs is made before the fork: it only opens files and execs.
  std::string binary = TARNWICK_BINARY;
  std::vector<std::string> copies(args);
  std::vector<char*> argv{binary.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(outPath.c_str(), "w", stdout) ||
        !std::freopen(errPath.c_str(), "w", stderr)) {
      ::_exit(126);
    }
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  while (::waitpid(child, &wstatus, 0) < 0) {
  }
  BinaryResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = readBytes(outPath);
  result.err = readBytes(errPath);
  return result;
}

// The tarnwick binary started in folder `cwd` with `args` and the NAME=value settings of
// `environment` added, without a terminal (stdin from /dev/null), not waited for. With
// `readerGone`, its standard output is a pipe nobody reads any more.
class RunningTarnwick {
 public:
  RunningTarnwick(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const std::vector<std::string>& environment = {}, bool readerGone = false) {
    outPath_ = (outputs_ / "stdout").string();
    errPath_ = (outputs_ / "stderr").string();
    std::string binary = TARNWICK_BINARY;
    std::vector<std::string> copies(args);
    std::vector<char*> argv{binary.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings(environment);
    int deadPipe[2] = {-1, -1};
    if (readerGone && ::pipe(deadPipe) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      for (std::string& setting : settings) ::putenv(setting.data());
      // A test may have ignored SIGPIPE; the program starts with the defaults.
      ::signal(SIGPIPE, SIG_DFL);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(errPath_.c_str(), "w", stderr))
        ::_exit(126);
      if (readerGone) {
        ::close(deadPipe[0]);
        ::dup2(deadPipe[1], STDOUT_FILENO);
        ::close(deadPipe[1]);
      } else if (!std::freopen(outPath_.c_str(), "w", stdout)) {
        ::_exit(126);
      }
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    if (readerGone) {
      ::close(deadPipe[0]);
      ::close(deadPipe[1]);
    }
  }
  RunningTarnwick(const RunningTarnwick&) = delete;
  RunningTarnwick& operator=(const RunningTarnwick&) = delete;
  ~RunningTarnwick() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

  void signal(int sig) { ::kill(pid_, sig); }

  // Waits for the end. `status`: the exit status, or 128 + the signal that ended it.
  BinaryResult wait() {
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return ended(wstatus);
  }
  // The same within `seconds`; nothing while the program still runs then.
  std::optional<BinaryResult> waitFor(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int wstatus = 0;
      if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) return ended(wstatus);
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  BinaryResult ended(int wstatus) {
    pid_ = -1;
    BinaryResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readBytes(outPath_);
    result.err = readBytes(errPath_);
    return result;
  }

  TempDir outputs_;
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
};

}  // namespace tarnwick::testing
