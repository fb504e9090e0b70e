// How the game ends on a signal, for every front end and for headless replays: the one
// mechanism.
//
// Every catchable signal whose default action ends the process (endingSignals) gets a
// handler that only records it and writes a byte to a pipe. The front end's wait watches
// that pipe and ends the run from there by throwing console::SignalStop: the front end gives
// back what it took (the terminal's settings, the alternate screen, the cursor; the window),
// the run puts its files in order (a recording written whole, a replay's private folder
// removed), and endBySignal ends the process by the same signal (status 128 + n).
//
// Where the game cannot reach its wait (a replay read from a pipe that stopped sending, or a
// headless replay, which never waits), an EndAtOnce is held: a signal then ends the process
// from the handler. So does a second signal while the first is still on its way, and a crash
// (crash handlers, while a front end has them installed). Those ends first run the emergency
// cleanups, async-signal-safe functions the front ends and the run register (the terminal's
// settings and leave sequence, the replay's folder).
#pragma once

#include <atomic>
#include <span>

namespace tarnwick::signals {

// The signals that end the game this way: HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2,
// VTALRM, PROF, XCPU, XFSZ, POLL, PWR, STKFLT where there is one, and the real-time
// signals.
std::span<const int> endingSignals();

// Installs the handlers of the ending signals and opens the wake pipe. Safe to call again.
void installEndingSignals();

// The ending signal received and not yet acted on, or 0; readable from any thread.
const std::atomic<int>& pendingSignal();
// Acts as if `signal` had arrived (the terminal went away: SIGHUP).
void raiseEndingSignal(int signal);

// The read end of the pipe every handler writes a byte to, for a wait's poll; -1 before
// installEndingSignals.
int wakeDescriptor();
// Empties that pipe.
void drainWakeups();
// Writes a byte to it, from another handler too (a front end's own flags: Ctrl-Z, a resize).
void wakeUp();

// Registers an async-signal-safe function that the ends from a handler (a second signal,
// a signal under EndAtOnce, a crash) call, in the order registered, before the process
// dies; registering one again does nothing. Remove takes it out.
void addEmergencyCleanup(void (*cleanup)());
void removeEmergencyCleanup(void (*cleanup)());

// While one is held, an ending signal ends the process from its handler after the emergency
// cleanups: the thread is somewhere no wait sees the signal. Taking one when a signal is
// already waiting throws console::SignalStop instead, so the run ends the ordinary way.
class EndAtOnce {
 public:
  EndAtOnce();
  ~EndAtOnce();
  EndAtOnce(const EndAtOnce&) = delete;
  EndAtOnce& operator=(const EndAtOnce&) = delete;
};
// The same for a blocking read that a caller brackets itself: true before, false after.
void endAtOnce(bool on);

// Ends the process by `signal` as its default action would, from any thread, with the
// signal unblocked; exits with status 128 + signal if that returns.
[[noreturn]] void endBySignal(int signal);

// Blocks (or unblocks) the ending signals in the calling thread; threads it makes later
// inherit its mask. A front end whose threads must not be cut short keeps them to one.
void blockEndingSignals(bool block);

// A crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, or a sanitizer's report) runs
// the emergency cleanups before the process dies as it would have. Remove puts back the
// handlers found.
void installCrashHandlers();
void removeCrashHandlers();

}  // namespace tarnwick::signals
