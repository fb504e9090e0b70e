// The terminal's signal handlers: they only set flags and wake the wait through a pipe;
// the loop acts. The restore paths use async-signal-safe calls only.
#include "frontends/terminal/terminal_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define TARNWICK_SANITIZER_DEATH_CALLBACK 1
#endif

namespace tarnwick::terminal {

namespace {

volatile std::sig_atomic_t terminatingSignal = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t woken = 0;  // a byte may be in the pipe
int wakePipe[2] = {-1, -1};

// What the crash path and a second terminating signal need, prepared ahead because a
// handler may only use async-signal-safe calls.
struct termios savedTermios;
volatile std::sig_atomic_t termiosSaved = 0;
char leaveSequence[256];
std::size_t leaveLength = 0;
void (*volatile emergencyCleanup)() = nullptr;

constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void wake() {
  woken = 1;
  if (wakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  }
}

// Puts the terminal back the way it was found, from inside a signal handler.
void emergencyRestore() {
  if (termiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  if (leaveLength > 0) {
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, leaveSequence, leaveLength);
  }
  if (void (*cleanup)() = emergencyCleanup) cleanup();
}

void onTerminatingSignal(int sig) {
  if (terminatingSignal != 0) {
    // The first one was not acted on: restore what can be restored and die by it.
    emergencyRestore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  terminatingSignal = sig;
  wake();
}

void onSuspend(int) {
  suspendRequested = 1;
  wake();
}
void onResize(int) {
  resized = 1;
  wake();
}
void onContinue(int) {
  continued = 1;
  wake();
}

void onCrash(int sig) {
  emergencyRestore();
  // SA_RESETHAND made the action the default again: the signal, once this handler
  // returns (or at once when raised), ends the process as it would have.
  std::raise(sig);
}

void setHandler(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, previous);
}

struct PreviousHandlers {
  struct sigaction suspend, resize, resume;
  struct sigaction crash[std::size(CrashSignals)];
};
PreviousHandlers previousHandlers;

std::vector<char> altStack;

bool takeFlag(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void installTerminalSignalHandlers() {
  if (wakePipe[0] < 0) {
    if (pipe(wakePipe) == 0) {
      for (int fd : wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
  }
  for (int sig : TerminatingSignals) setHandler(sig, onTerminatingSignal, SA_RESTART, nullptr);
}

void installSessionHandlers() {
  if (altStack.empty()) {
    // A stack overflow must still reach the crash handler.
    altStack.resize(std::max<std::size_t>(SIGSTKSZ, 65536));
    stack_t stack{};
    stack.ss_sp = altStack.data();
    stack.ss_size = altStack.size();
    sigaltstack(&stack, nullptr);
  }
  setHandler(SIGTSTP, onSuspend, SA_RESTART, &previousHandlers.suspend);
  setHandler(SIGWINCH, onResize, SA_RESTART, &previousHandlers.resize);
  setHandler(SIGCONT, onContinue, SA_RESTART, &previousHandlers.resume);
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
    setHandler(CrashSignals[i], onCrash, SA_RESETHAND | SA_ONSTACK, &previousHandlers.crash[i]);
  }
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  // A sanitizer keeps the crash signals for its own report and then exits: restore first.
  __sanitizer_set_death_callback(emergencyRestore);
#endif
}

void removeSessionHandlers() {
  sigaction(SIGTSTP, &previousHandlers.suspend, nullptr);
  sigaction(SIGWINCH, &previousHandlers.resize, nullptr);
  sigaction(SIGCONT, &previousHandlers.resume, nullptr);
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
    sigaction(CrashSignals[i], &previousHandlers.crash[i], nullptr);
  }
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  __sanitizer_set_death_callback(nullptr);
#endif
}

void stopLikeCtrlZ() {
  struct sigaction ours {};
  setHandler(SIGTSTP, SIG_DFL, 0, &ours);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

void setEmergencyCleanup(void (*cleanup)()) { emergencyCleanup = cleanup; }

void saveTerminalSettings() {
  if (tcgetattr(STDIN_FILENO, &savedTermios) == 0) termiosSaved = 1;
}

bool restoreTerminalSettings() {
  if (!termiosSaved) return false;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
  return true;
}

void setLeaveSequence(std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), sizeof leaveSequence);
  leaveLength = 0;  // never half-written while a handler could read it
  std::memcpy(leaveSequence, bytes.data(), length);
  leaveLength = length;
}

int wakeDescriptor() { return wakePipe[0]; }

void drainWakeups() {
  if (!takeFlag(woken)) return;  // no handler ran: nothing to read
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

int pendingTerminatingSignal() { return terminatingSignal; }

void raiseTerminatingSignal(int signal) { terminatingSignal = signal; }

bool takeSuspendRequest() { return takeFlag(suspendRequested); }
bool takeResize() { return takeFlag(resized); }
bool takeContinue() { return takeFlag(continued); }
bool resizePending() { return resized != 0; }

}  // namespace tarnwick::terminal
