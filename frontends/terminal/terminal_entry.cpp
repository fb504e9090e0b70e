// The terminal's entry in the table of front ends.
#include "frontends/terminal/terminal_entry.h"

#include <unistd.h>

#include "frontends/terminal/terminal_run.h"

namespace tarnwick::terminal {

namespace {

// Writes whyNot only on refusal; on success the caller's string stays as it was.
bool canShowTerminal(std::string& whyNot) {
  // One redirected stream is enough to refuse: the terminal's settings are saved from standard
  // input, but the leave sequence goes to standard output.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
  whyNot =
      "it needs a terminal: standard input and standard output must both be connected to "
      "one (run it in a terminal window, not through a pipe or a file)";
  return false;
}

// Returns play's own status, or console::ExitUsage when constructing the backend throws
// TerminalUnavailable.
int openTerminal(console::FrontEndRun& run) { return runOnTerminal(run.play, run.beforeSignalEnd); }

}  // namespace

const console::FrontEndEntry TerminalEntry{"terminal", &canShowTerminal, &openTerminal};

}  // namespace tarnwick::terminal
