// The ending signals' handlers, the wake pipe, the emergency cleanups and the crash
// handlers. What runs in a handler uses async-signal-safe calls and lock-free atomics only.
#include "frontends/signals/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <iterator>
#include <vector>

#include "console/error_stop.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define TARNWICK_SANITIZER_DEATH_CALLBACK 1
#endif

namespace tarnwick::signals {

namespace {

std::atomic<int> pending{0};
std::atomic<int> atOnce{0};            // EndAtOnce held (a count: they nest)
volatile std::sig_atomic_t woken = 0;  // a byte may be in the pipe
int wakePipe[2] = {-1, -1};

constexpr std::size_t MaxCleanups = 4;
std::array<std::atomic<void (*)()>, MaxCleanups> cleanups{};
static_assert(std::atomic<void (*)()>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS};
struct sigaction previousCrash[std::size(CrashSignals)];
std::vector<char> altStack;

struct EndingSignals {
  std::array<int, 64> list{};
  std::size_t count = 0;
  EndingSignals() {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
      list[count++] = signal;
#ifdef SIGPOLL
    list[count++] = SIGPOLL;
#endif
#ifdef SIGPWR
    list[count++] = SIGPWR;
#endif
#ifdef SIGSTKFLT
    list[count++] = SIGSTKFLT;
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && count < list.size(); ++signal)
      list[count++] = signal;
  }
};
const EndingSignals& ending() {
  static const EndingSignals signals;
  return signals;
}

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : endingSignals()) sigaddset(&set, signal);
  return set;
}

}  // namespace

void wakeUp() {
  woken = 1;
  if (wakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  }
}

namespace {

extern "C" void runEmergencyCleanups() {
  for (auto& slot : cleanups) {
    if (void (*cleanup)() = slot.load()) cleanup();
  }
}

[[noreturn]] void endFromHandler(int signal) {
  runEmergencyCleanups();
  endBySignal(signal);
}

extern "C" void onEndingSignal(int signal) {
  int none = 0;
  // The first one still on its way, or the thread where no wait will see it: end now.
  if (!pending.compare_exchange_strong(none, signal)) endFromHandler(signal);
  wakeUp();
  if (atOnce.load() > 0) endFromHandler(signal);
}

extern "C" void onCrash(int signal) {
  runEmergencyCleanups();
  // SA_RESETHAND made the action the default again: the signal, once this handler
  // returns (or at once when raised), ends the process as it would have.
  std::raise(signal);
}

}  // namespace

std::span<const int> endingSignals() {
  const EndingSignals& signals = ending();
  return {signals.list.data(), signals.count};
}

void installEndingSignals() {
  if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  // The others wait while a handler runs: an end from it is not cut short by the next one.
  action.sa_mask = endingSet();
  action.sa_flags = SA_RESTART;
  for (const int signal : endingSignals()) sigaction(signal, &action, nullptr);
}

const std::atomic<int>& pendingSignal() { return pending; }

void raiseEndingSignal(int signal) {
  int none = 0;
  pending.compare_exchange_strong(none, signal);
}

int wakeDescriptor() { return wakePipe[0]; }

void drainWakeups() {
  if (woken == 0) return;  // no handler ran: nothing to read
  woken = 0;
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void addEmergencyCleanup(void (*cleanup)()) {
  for (auto& slot : cleanups) {
    if (slot.load() == cleanup) return;
  }
  for (auto& slot : cleanups) {
    void (*empty)() = nullptr;
    if (slot.compare_exchange_strong(empty, cleanup)) return;
  }
}

void removeEmergencyCleanup(void (*cleanup)()) {
  for (auto& slot : cleanups) {
    void (*expected)() = cleanup;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void endAtOnce(bool on) {
  if (!on) {
    atOnce.fetch_sub(1);
    return;
  }
  atOnce.fetch_add(1);
  if (const int signal = pending.load()) {
    atOnce.fetch_sub(1);
    throw console::SignalStop{signal};
  }
}

EndAtOnce::EndAtOnce() { endAtOnce(true); }
EndAtOnce::~EndAtOnce() { endAtOnce(false); }

void endBySignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Raised at this thread, it ends the process as soon as it is unblocked here.
  pthread_kill(pthread_self(), signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);
}

void installCrashHandlers() {
  if (altStack.empty()) {
    // A stack overflow must still reach the crash handler.
    altStack.resize(std::max<std::size_t>(SIGSTKSZ, 65536));
    stack_t stack{};
    stack.ss_sp = altStack.data();
    stack.ss_size = altStack.size();
    sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = onCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
    sigaction(CrashSignals[i], &action, &previousCrash[i]);
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  // A sanitizer keeps the crash signals for its own report and then exits: clean up first.
  __sanitizer_set_death_callback(runEmergencyCleanups);
#endif
}

void removeCrashHandlers() {
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
    sigaction(CrashSignals[i], &previousCrash[i], nullptr);
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  __sanitizer_set_death_callback(nullptr);
#endif
}

void blockEndingSignals(bool block) {
  const sigset_t set = endingSet();
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace tarnwick::signals
