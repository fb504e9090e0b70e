// The terminal's signals: flag-only handlers that wake the game's wait, and the
// emergency restore of the terminal from a crash or a second Ctrl-C.
#pragma once

#include <string_view>

namespace tarnwick::terminal {

// Installs the flag-only handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT. main calls it
// first, before ncurses and SDL look at the signals (they keep handlers that are already
// set). A terminating signal then makes the terminal backend's next wait or key read
// throw SignalStop; a second one while the first is not yet handled restores the
// terminal settings and ends the process by the signal at once. Safe to call again.
void installTerminalSignalHandlers();

// While the terminal is taken: Ctrl-Z, a resize and SIGCONT set flags, and a crash
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, or a sanitizer's report) restores the
// terminal before the process dies. Remove puts back the handlers found.
void installSessionHandlers();
void removeSessionHandlers();

// Stops the process as Ctrl-Z's default action would; returns once it is continued (fg),
// with the session's own handler back in place.
void stopLikeCtrlZ();

// A cleanup the emergency paths (a second terminating signal, a crash) call after the
// terminal is restored and before the process dies; it must be async-signal-safe. nullptr:
// none.
void setEmergencyCleanup(void (*cleanup)());

// Saves the settings of the terminal on standard input, for the restores.
void saveTerminalSettings();
// Puts the saved settings back (after output drains); false when none were saved.
bool restoreTerminalSettings();
// The bytes the emergency restore writes to standard output after the settings (leave
// the alternate screen, show the cursor); cut to what fits the handler's buffer.
void setLeaveSequence(std::string_view bytes);

// The read end of the pipe that every handler writes a byte to, for the wait's poll;
// -1 before installTerminalSignalHandlers.
int wakeDescriptor();
// Empties that pipe.
void drainWakeups();

// The terminating signal received and not yet acted on, or 0.
int pendingTerminatingSignal();
// Acts as if `signal` had arrived (the terminal went away: SIGHUP).
void raiseTerminatingSignal(int signal);

// Each flag is cleared as it is read.
bool takeSuspendRequest();
bool takeResize();
bool takeContinue();
// Whether a resize is waiting, without clearing it.
bool resizePending();

}  // namespace tarnwick::terminal
