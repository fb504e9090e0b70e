// The terminal's lifecycle around a run: signals first, the terminal taken and always
// given back, the last screen left readable, and the end by a terminating signal.
#pragma once

#include <functional>

#include "console/backend.h"

namespace tarnwick::terminal {

// Installs the signal handlers, takes the terminal and calls `play` with it; returns
// play's exit status once the terminal is given back and the last frame printed. Without
// a terminal to take it says why on stderr and returns console::ExitUsage. After a
// terminating signal it gives the terminal back (printing the last frame unless the
// terminal hung up), calls `beforeSignalEnd` to put files in order, and ends the process
// by the same signal.
int runOnTerminal(const std::function<int(console::Backend&)>& play,
                  const std::function<void()>& beforeSignalEnd);

}  // namespace tarnwick::terminal
