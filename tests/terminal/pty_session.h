// A program run on a pseudo-terminal that the test owns: what it writes is collected,
// keys are typed into it, its settings and its end are observed.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing {

class PtySession {
 public:
  // Starts `argv` on a new pty of `rows` x `columns` with TERM=`term` and a UTF-8 locale
  // (unless `locale` says otherwise). As a job (`asJob`), the program runs in its own
  // process group in the foreground under a small parent that only waits, as under a
  // shell with job control (a session leader's own group is orphaned, and Ctrl-Z would
  // not stop it); the parent repairs nothing and ends as the program did.
  PtySession(std::vector<std::string> argv, std::string term, int rows = 25, int columns = 80,
             std::string locale = "C.UTF-8", bool asJob = false) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The settings before the program starts are read before it exists, so a program that
    // starts quickly cannot change them first.
    int slave = -1;
    openpty(&master_, &slave, nullptr, nullptr, &size);
    tcgetattr(slave, &initial_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(126);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", locale.c_str(), 1);
      unsetenv("ESCDELAY");
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      if (asJob) runAsJob(args);
      execv(args[0], args.data());
      _exit(127);
    }
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads what the program wrote, for up to `seconds`.
  void pump(double seconds = 0.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      pollfd fd{master_, POLLIN, 0};
      poll(&fd, 1, 10);
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    } while (std::chrono::steady_clock::now() < until);
  }

  // Pumps until `done` holds or `seconds` pass; returns whether it held.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      pump(0.01);
    }
    return true;
  }

  void type(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
  }

  // Waits for the program to end (pumping its output); the wait status, or -1.
  int waitForEnd(double seconds = 10.0) {
    int status = -1;
    const bool ended = pumpUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    ended_ = true;
    pump(0.05);
    return status;
  }

  // Waits until the program has stopped (job control); true if it did.
  bool waitForStop(double seconds = 10.0) {
    int status = 0;
    return pumpUntil(
        [&] { return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status); },
        seconds);
  }

  // The program's own process: the job under the waiting parent, or the child itself.
  pid_t programPid() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child = 0;
    if (children >> child) return child;
    return pid_;
  }

  // Waits until the program's process is stopped (state T); true if it did.
  bool waitForJobStop(double seconds = 10.0) {
    return pumpUntil(
        [&] {
          std::ifstream stat("/proc/" + std::to_string(programPid()) + "/stat");
          std::string pid, name, state;
          stat >> pid >> name >> state;
          return state == "T";
        },
        seconds);
  }

  termios settings() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }
  const termios& initialSettings() const { return initial_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  [[noreturn]] static void runAsJob(std::vector<char*>& args) {
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execv(args[0], args.data());
      _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    int status = 0;
    while (waitpid(job, &status, 0) != job) {
    }
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  termios initial_{};
  std::string output_;
};

// Whether two terminal settings are the same in every field a program may change.
inline bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Whether, after the last time the output entered the alternate screen or hid the
// cursor, it left the one and showed the other again.
inline void expectRestoredOutput(const std::string& output, const std::string& name) {
  const auto lastEnter = output.rfind("\033[?1049h");
  const auto lastLeave = output.rfind("\033[?1049l");
  ASSERT_NE(lastEnter, std::string::npos) << name;
  EXPECT_TRUE(lastLeave != std::string::npos && lastLeave > lastEnter)
      << name << ": the alternate screen is not left";
  const auto lastHide = output.rfind("\033[?25l");
  const auto lastShow = output.rfind("\033[?25h");
  ASSERT_NE(lastHide, std::string::npos) << name;
  EXPECT_TRUE(lastShow != std::string::npos && lastShow > lastHide)
      << name << ": the cursor is not shown";
}

inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string tempPath(const std::string& name) {
  return (std::string(::testing::TempDir()) + "tarnwick_" + name + "_" + std::to_string(getpid()));
}

}  // namespace tarnwick::testing
