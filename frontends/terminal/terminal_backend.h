// The console on a real terminal: the virtual screen drawn with code page 437 glyphs and
// PC colours by the frame writer (one write a frame, terminfo's sequences), keys decoded
// from the bytes read, a game clock that stops while the game cannot be seen, waits that
// sleep in poll, and the terminal always restored.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/frame_diff.h"
#include "frontends/shell/shell.h"
#include "frontends/terminal/frame_writer.h"
#include "frontends/terminal/terminal_caps.h"
#include "frontends/terminal/terminal_keys.h"

namespace tarnwick::terminal {

// The terminal cannot host the game: standard input or output is not a terminal, or the
// terminal type is unknown or cannot draw the screen. The message says so and what to do;
// main prints it and exits with status 2.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the screen says while the terminal (`width` columns by `height` rows) is smaller than
// the game: the size needed, what is short, what to do (with tmux's status bar named when
// `insideTmux` and rows are short), that the game waits, and how to leave. One string a line.
std::vector<std::string> tooSmallMessage(int width, int height, bool insideTmux);

class TerminalBackend : public shell::Shell {
 public:
  // The smallest terminal the game fits in.
  static constexpr int MinimumRows = 25;
  static constexpr int MinimumColumns = 80;
  // The wait for the rest of an escape sequence, in milliseconds, unless ESCDELAY says
  // otherwise.
  static constexpr int EscapeDelayMs = 25;
  // How long a wait that saw no input vouches for it: reads within this time of it are
  // left out (a key that comes meanwhile wakes the next wait at once). Beyond it, a loop
  // that never waits reads again.
  static constexpr std::int64_t QuietInputNanos = 10'000'000;

  // Takes over the terminal on standard input and output (alternate screen, no echo,
  // keys one at a time, hidden cursor). Throws TerminalUnavailable when it cannot: then
  // nothing has been sent to the terminal.
  TerminalBackend();
  // Gives the terminal back as it was (the leave sequence, the saved settings), then
  // prints the last frame as plain text unless told not to, so the last screen stays
  // readable.
  ~TerminalBackend() override;

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Whether the destructor prints the last frame (default: yes). main turns it off when
  // the terminal is gone (SIGHUP) or the screen would only repeat noise.
  void setPrintLastFrame(bool print) { printLastFrame_ = print; }

  // The last frame as the destructor prints it: the rows up to the last one with text,
  // trailing blanks dropped, each followed by "\n"; glyphs in the locale's encoding (UTF-8,
  // or stand-ins in other locales).
  std::string lastFrameText() const;

  // The shell's readKey, sleepUntil and waitForKey throw SignalStop after a signal that
  // ends the game; they also act on Ctrl-Z (the terminal is restored while stopped,
  // redrawn after) and on a resize. While the terminal is too small the game is hidden.

 private:
  // The shell's hooks.
  void pumpEvents(bool readInput) override;
  bool blockFor(double seconds, bool wakeOnKey) override;
  void drawChanged(const console::Screen& frame, bool blinkOn) override;
  int blinkingCells() const override { return diff_.blinkingCells(); }
  void presenting(const console::Screen&) override;

  void serviceEvents();
  void drainInput();
  // Reads what the terminal has sent so far into the decoder; whether anything came.
  bool readAvailable();
  // Blocks in ppoll on the terminal and the signal pipe for at most `seconds` (infinite:
  // no limit); false when the time ran out with nothing come. Notes whether the terminal
  // had input.
  bool blockForEvents(double seconds);
  // Whether the last wait saw no input on the terminal, and was recent enough to stand for
  // it (QuietInputNanos).
  bool inputQuiet() const;
  // Raw mode and the enter sequence; and back to the settings found and the leave sequence.
  void takeTerminal();
  void giveTerminalBack();
  void suspend();
  // Reads the terminal's size: the leave sequence for it, whether the game fits.
  void measure();
  void handleResize();
  void redrawAll();
  void drawTooSmallMessage();
  // Writes all of `bytes` to the terminal, one write while it takes them.
  void send(std::string_view bytes);

  bool utf8_ = true;
  bool printLastFrame_ = true;
  int rows_ = MinimumRows, columns_ = MinimumColumns;
  int escapeDelayMs_ = EscapeDelayMs;
  // The steady time of the last wait that found no input on the terminal; 0: none since
  // input came.
  std::int64_t quietSince_ = 0;

  TerminfoEntry entry_;
  std::string enter_, leave_;
  termios raw_{};
  std::optional<FrameWriter> writer_;

  console::FrameDiff diff_;
  InputText text_{true};
  KeyDecoder decoder_;
};

}  // namespace tarnwick::terminal
