// The console on a real terminal through ncursesw: the virtual screen drawn with code
// page 437 glyphs and PC colours, keys decoded, a game clock that stops while the game
// cannot be seen, waits that sleep in poll, and the terminal always restored.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/backend.h"
#include "console/terminal_keys.h"

namespace tarnwick::console {

// Installs the flag-only handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT. main calls it
// first, before ncurses and SDL look at the signals (they keep handlers that are already
// set). A terminating signal then makes the terminal backend's next wait or key read
// throw SignalStop; a second one while the first is not yet handled restores the
// terminal settings and ends the process by the signal at once. Safe to call again.
void installTerminalSignalHandlers();

// The terminal cannot host the game: standard input or output is not a terminal, or the
// terminal type is unknown. The message says so and what to do; main prints it and exits
// with status 2.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalBackend : public Backend {
 public:
  // The smallest terminal the game fits in.
  static constexpr int MinimumRows = 25;
  static constexpr int MinimumColumns = 80;
  // Half the period of the blink of cells with foreground 16 and up, in seconds.
  static constexpr double BlinkHalfPeriod = 0.25;
  // ncurses' wait for the rest of an escape sequence, unless ESCDELAY says otherwise.
  static constexpr int EscapeDelayMs = 25;

  // Takes over the terminal on standard input and output (alternate screen, no echo,
  // keys one at a time, hidden cursor). Throws TerminalUnavailable when it cannot.
  TerminalBackend();
  // Gives the terminal back as it was (endwin, the saved settings), then prints the last
  // frame as plain text unless told not to, so the last screen stays readable.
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

  // Backend. readKey, sleepUntil and waitForKey throw SignalStop after SIGINT, SIGTERM,
  // SIGHUP or SIGQUIT; they also act on Ctrl-Z (the terminal is restored while stopped,
  // redrawn after) and on a resize. now() may be called from any thread.
  void present(const Screen& screen) override;
  std::optional<Key> readKey() override;
  double now() override;
  double secondsSinceMidnight() override;
  void sleepUntil(double deadline) override;
  bool waitForKey(double deadline) override;

 private:
  struct DrawnCell {
    std::uint8_t code = 0;
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    bool operator==(const DrawnCell&) const = default;
  };

  bool waitLoop(double deadline, bool untilKey);
  void serviceEvents();
  void drainInput();
  // Blocks in ppoll on the terminal and the signal pipe for at most `seconds` (infinite:
  // no limit).
  void blockForEvents(double seconds);
  void suspend();
  void handleResize();
  void redrawAll();
  void drawFrame();
  void drawCell(int row, int column, const DrawnCell& cell);
  void drawTooSmallMessage();
  int colorPair(int foreground, int background);
  bool blinkPhaseOn() const;
  double nextBlinkToggle() const;

  void freezeClock();
  void thawClock();
  static std::int64_t monotonicNanos();

  void* screenHandle_ = nullptr;  // the ncurses SCREEN
  bool utf8_ = true;
  int colors_ = 0;
  int pairLimit_ = 0;
  bool printLastFrame_ = true;
  bool tooSmall_ = false;
  bool blinkOn_ = true;
  int blinkingCells_ = 0;
  bool shadowValid_ = false;
  int freezeDepth_ = 0;

  Screen frame_;
  bool haveFrame_ = false;
  std::array<DrawnCell, ScreenRows * ScreenColumns> shadow_{};
  std::array<bool, 1 + 16 * 8> pairReady_{};
  KeyDecoder decoder_;

  // The game clock: game time = monotonic time - offset; while frozen, the time it
  // stopped at (or -1 when running). Atomic, for the audio thread.
  std::atomic<std::int64_t> clockOffset_{0};
  std::atomic<std::int64_t> frozenAt_{-1};
  std::atomic<std::int64_t> lastReported_{0};
};

}  // namespace tarnwick::console
