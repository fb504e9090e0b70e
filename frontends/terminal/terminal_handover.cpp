// The terminal's settings and leave sequence, kept for the restores, and the job-control
// handlers: they only set flags and wake the wait; the loop acts. The emergency restore uses
// async-signal-safe calls only.
#include "frontends/terminal/terminal_handover.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "frontends/signals/ending_signals.h"

namespace tarnwick::terminal {

namespace {

volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

// What the emergency restore needs, prepared ahead because a handler may only use
// async-signal-safe calls.
struct termios savedTermios;
volatile std::sig_atomic_t termiosSaved = 0;
char leaveSequence[256];
volatile std::sig_atomic_t leaveLength = 0;

// Puts the terminal back the way it was found, from inside a signal handler.
void emergencyRestore() {
  if (termiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  if (const std::size_t length = static_cast<std::size_t>(leaveLength); length > 0) {
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, leaveSequence, length);
  }
}

// The wait sees the flag through the wake pipe of the ending signals.
void wakeWith(volatile std::sig_atomic_t& flag) {
  flag = 1;
  signals::wakeUp();
}

void onSuspend(int) { wakeWith(suspendRequested); }
void onResize(int) { wakeWith(resized); }
void onContinue(int) { wakeWith(continued); }

void setHandler(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, previous);
}

struct PreviousHandlers {
  struct sigaction suspend, resize, resume;
};
PreviousHandlers previousHandlers;

bool takeFlag(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void installSessionHandlers() {
  setHandler(SIGTSTP, onSuspend, SA_RESTART, &previousHandlers.suspend);
  setHandler(SIGWINCH, onResize, SA_RESTART, &previousHandlers.resize);
  setHandler(SIGCONT, onContinue, SA_RESTART, &previousHandlers.resume);
  signals::addEmergencyCleanup(emergencyRestore);
  signals::installCrashHandlers();
}

void removeSessionHandlers() {
  sigaction(SIGTSTP, &previousHandlers.suspend, nullptr);
  sigaction(SIGWINCH, &previousHandlers.resize, nullptr);
  sigaction(SIGCONT, &previousHandlers.resume, nullptr);
  signals::removeCrashHandlers();
  signals::removeEmergencyCleanup(emergencyRestore);
}

void stopLikeCtrlZ() {
  struct sigaction ours {};
  setHandler(SIGTSTP, SIG_DFL, 0, &ours);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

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
  leaveLength = static_cast<std::sig_atomic_t>(length);
}

bool takeSuspendRequest() { return takeFlag(suspendRequested); }
bool takeResize() { return takeFlag(resized); }
bool takeContinue() { return takeFlag(continued); }
bool resizePending() { return resized != 0; }

}  // namespace tarnwick::terminal
