// The terminal handed over and back: its settings saved and put back, also from a signal
// handler or a crash (the emergency restore), and the job-control signals (Ctrl-Z, a
// resize, SIGCONT) turned into flags that wake the wait. The signals that end the game are
// frontends/signals' own.
#pragma once

#include <string_view>

namespace tarnwick::terminal {

// While the terminal is taken: Ctrl-Z, a resize and SIGCONT set flags and wake the wait,
// and the emergency restore runs on an end from a signal handler or a crash. Remove puts
// back the handlers found.
void installSessionHandlers();
void removeSessionHandlers();

// Stops the process as Ctrl-Z's default action would; returns once it is continued (fg),
// with the session's own handler back in place.
void stopLikeCtrlZ();

// Saves the settings of the terminal on standard input, for the restores.
void saveTerminalSettings();
// Puts the saved settings back (after output drains); false when none were saved.
bool restoreTerminalSettings();
// The bytes the emergency restore writes to standard output after the settings (leave
// the alternate screen, show the cursor); cut to what fits the handler's buffer.
void setLeaveSequence(std::string_view bytes);

// Each flag is cleared as it is read.
bool takeSuspendRequest();
bool takeResize();
bool takeContinue();
// Whether a resize is waiting, without clearing it.
bool resizePending();

}  // namespace tarnwick::terminal
