// The terminal's lifecycle around a run.
#include "frontends/terminal/terminal_run.h"

#include <csignal>
#include <iostream>
#include <memory>

#include "console/error_stop.h"
#include "frontends/signals/ending_signals.h"
#include "frontends/terminal/terminal_backend.h"

namespace tarnwick::terminal {

int runOnTerminal(const std::function<int(console::Backend&)>& play,
                  const std::function<void()>& beforeSignalEnd) {
  signals::installEndingSignals();
  std::unique_ptr<TerminalBackend> terminal;
  try {
    terminal = std::make_unique<TerminalBackend>();
  } catch (const TerminalUnavailable& unavailable) {
    std::cerr << unavailable.what() << "\n";
    return console::ExitUsage;
  }
  try {
    const int status = play(*terminal);
    terminal.reset();  // restores the terminal and leaves the last screen readable
    return status;
  } catch (const console::SignalStop& stop) {
    // Give the terminal back, then end by the same signal, as the player asked.
    terminal->setPrintLastFrame(stop.signal != SIGHUP);
    terminal.reset();
    if (beforeSignalEnd) beforeSignalEnd();
    signals::endBySignal(stop.signal);
  }
}

}  // namespace tarnwick::terminal
