// The terminal backend: the virtual screen, keys, clock and waits on a terminal driven by
// terminfo's sequences.
#include "frontends/terminal/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "console/blink.h"
#include "console/cp437.h"
#include "console/error_stop.h"
#include "console/freezable_clock.h"
#include "console/quoted_text.h"
#include "console/time_of_day.h"
#include "frontends/signals/ending_signals.h"
#include "frontends/terminal/stand_ins.h"
#include "frontends/terminal/terminal_handover.h"

namespace tarnwick::terminal {

namespace {

using console::ScreenColumns;
using console::ScreenRows;

// The terminal's settings for the game: keys one at a time and unechoed, bytes as they are
// typed (no CR to LF, eight bits), and no output processing, since the frame writer counts
// on a line feed only moving down. Ctrl-C, Ctrl-Z and Ctrl-\ still signal, and Ctrl-S and
// Ctrl-Q still stop and start the output, as before.
termios rawSettings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  settings.c_cc[VMIN] = 0;  // reads never block: the waits poll
  settings.c_cc[VTIME] = 0;
  return settings;
}

// ESCDELAY, as ncurses reads it, in milliseconds; the default when unset or not a number.
int escapeDelayFromEnvironment(int fallback) {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return fallback;
  return static_cast<int>(ms);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Session.

TerminalBackend::TerminalBackend() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable(
        "tarnwick needs a terminal: standard input and standard output must both be "
        "connected to one (run it directly in a terminal window, not through a pipe or "
        "a file).");
  }
  signals::installEndingSignals();

  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  // A terminal that is unknown, or cannot draw the screen, is refused before anything is
  // sent to it.
  const char* term = std::getenv("TERM");
  auto refuse = [term](const std::string& why) {
    return TerminalUnavailable(std::string("tarnwick cannot drive this terminal (TERM=") +
                               (term ? console::quoteName(std::string_view(term)) : "unset") + why +
                               "): set TERM to the type of your terminal, such as xterm-256color.");
  };
  std::string whyNot;
  std::optional<TerminfoEntry> entry;
  if (term != nullptr && *term != '\0') entry = readTerminfo(term, whyNot);
  if (!entry) throw refuse("");
  const std::string shortfall = drawingShortfall(*entry);
  if (!shortfall.empty()) throw refuse(", which cannot " + shortfall);
  entry_ = std::move(*entry);
  writer_.emplace(expandCapabilities(entry_, utf8_ ? utf8Glyphs() : localeGlyphs(entry_)));
  enter_ = enterSequence(entry_);
  escapeDelayMs_ = escapeDelayFromEnvironment(EscapeDelayMs);
  text_ = InputText(utf8_);

  saveTerminalSettings();
  termios found{};
  tcgetattr(STDIN_FILENO, &found);
  raw_ = rawSettings(found);
  installSessionHandlers();
  measure();  // the size, and the leave sequence for it, before the terminal is taken
  takeTerminal();
  if (hidden()) drawTooSmallMessage();
}

TerminalBackend::~TerminalBackend() {
  giveTerminalBack();
  removeSessionHandlers();
  if (printLastFrame_ && haveFrame()) {
    const std::string text = lastFrameText();
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
}

void TerminalBackend::takeTerminal() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_);
  send(enter_);
}

void TerminalBackend::giveTerminalBack() {
  send(leave_);
  restoreTerminalSettings();  // once the output has drained
}

std::string TerminalBackend::lastFrameText() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenRows; ++row) {
    std::string line;
    std::size_t kept = 0;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const std::uint8_t code = frame().cell(row, column).code;
      const char32_t glyph = console::cp437ToUnicode(code);
      if (utf8_) {
        line += console::cp437ToUtf8(code);
      } else if (localeCanWrite(glyph)) {
        char buffer[MB_LEN_MAX];
        std::mbstate_t state{};
        line.append(buffer, std::wcrtomb(buffer, static_cast<wchar_t>(glyph), &state));
      } else {
        line += standInFor(code).ascii;
      }
      if (glyph != U' ' && glyph != U'\u00A0') kept = line.size();
    }
    line.resize(kept);
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  return text;
}

// ---------------------------------------------------------------------------------------
// Output.

void TerminalBackend::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else {
      // The terminal is gone: end as the hangup would.
      signals::raiseEndingSignal(SIGHUP);
      return;
    }
  }
}

void TerminalBackend::drawChanged(const console::Screen& frame, bool blinkOn) {
  send(writer_->frame(diff_, diff_.update(frame, blinkOn)));
}

void TerminalBackend::presenting(const console::Screen&) {
  if (resizePending()) handleResize();
}

void TerminalBackend::redrawAll() {
  writer_->invalidate();
  diff_.invalidate();
  if (hidden()) {
    drawTooSmallMessage();
  } else {
    drawFrame();
  }
}

std::vector<std::string> tooSmallMessage(int width, int height, bool insideTmux) {
  auto count = [](int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  const int columnsShort = std::max(TerminalBackend::MinimumColumns - width, 0);
  const int rowsShort = std::max(TerminalBackend::MinimumRows - height, 0);
  std::string shortBy;
  std::string make;
  if (columnsShort > 0 && rowsShort > 0) {
    shortBy = count(columnsShort, "column") + " and " + count(rowsShort, "row");
    make = "wider and taller";
  } else if (columnsShort > 0) {
    shortBy = count(columnsShort, "column");
    make = "wider";
  } else {
    shortBy = count(rowsShort, "row");
    make = "taller";
  }
  std::vector<std::string> message = {
      "Tarnwick needs a terminal of at least 80 columns by 25 rows.",
      "This one has " + count(width, "column") + " by " + count(height, "row") + ": " + shortBy +
          " short.",
      "Make the window " + make + ", or the font smaller.",
  };
  if (insideTmux && rowsShort > 0)
    message.emplace_back("Inside tmux the status bar takes a row: 'tmux set status off' frees it.");
  message.emplace_back("The game is paused and goes on by itself as soon as it fits.");
  message.emplace_back("Ctrl-C leaves the game.");
  return message;
}

void TerminalBackend::drawTooSmallMessage() {
  const std::vector<std::string> message =
      tooSmallMessage(columns_, rows_, std::getenv("TMUX") != nullptr);
  const TerminalCaps& caps = writer_->caps();
  // The whole screen again, light grey on black where the terminal has colours.
  std::string out = caps.reset + expandString(entry_.string("csr"), 0, rows_ - 1);
  if (caps.colours > 0) out += caps.foreground[7] + caps.background[0];
  out += caps.clear;
  // Each line word-wrapped to the width there is.
  const std::size_t width = static_cast<std::size_t>(std::max(columns_, 1));
  int row = 0;
  for (const std::string& text : message) {
    std::size_t start = 0;
    while (start < text.size() && row < rows_) {
      std::size_t end = std::min(text.size(), start + width);
      if (end < text.size()) {
        const std::size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > start) end = space;
      }
      out += expandString(entry_.string("cup"), row++, 0);
      out.append(text, start, end - start);
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
    }
  }
  send(out);
}

void TerminalBackend::measure() {
  takeResize();
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  // The region is reset for the rows there are now.
  leave_ = leaveSequence(entry_, rows_);
  setLeaveSequence(leave_);
  // Too small, the game is hidden: its clock stands still and its frames wait.
  setHidden(rows_ < MinimumRows || columns_ < MinimumColumns);
}

void TerminalBackend::handleResize() {
  measure();
  redrawAll();
}

void TerminalBackend::suspend() {
  clock().freeze();
  giveTerminalBack();
  stopLikeCtrlZ();  // with the terminal as the shell expects it
  // Back after fg: the terminal may have changed size meanwhile.
  takeContinue();
  takeTerminal();
  handleResize();
  clock().thaw();
}

// ---------------------------------------------------------------------------------------
// Input and waits.

void TerminalBackend::serviceEvents() {
  signals::drainWakeups();
  if (const int signal = signals::pendingSignal().load()) throw console::SignalStop{signal};
  if (takeSuspendRequest()) suspend();
  if (takeResize()) handleResize();
  if (takeContinue()) {
    // Stopped and continued from outside (kill -STOP / -CONT): the shell may have set the
    // terminal its own way meanwhile, and what was drawn may be lost.
    takeTerminal();
    redrawAll();
  }
}

bool TerminalBackend::readAvailable() {
  // Raw mode reads with VMIN 0: a read returns at once, with 0 bytes when none are waiting
  // (a hangup shows in the wait's poll instead).
  bool got = false;
  for (;;) {
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      text_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoder_);
      got = true;
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno == EIO) signals::raiseEndingSignal(SIGHUP);  // the terminal is gone
      break;
    }
  }
  return got;
}

void TerminalBackend::drainInput() {
  // What came may end in the middle of an escape sequence or a character (or be a lone
  // Escape, or a Meta byte): the rest gets the escape delay to arrive.
  bool got = readAvailable();
  while (got && (decoder_.midSequence() || text_.midCharacter())) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, escapeDelayMs_) <= 0) break;
    got = readAvailable();
  }
  text_.endOfInput(decoder_);
  decoder_.endOfInput();
  // To the shell's queue, which drops them while the terminal is too small.
  while (std::optional<console::Key> key = decoder_.takeKey()) queueKey(std::move(*key));
}

bool TerminalBackend::blockForEvents(double seconds) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wakeDescriptor(), POLLIN, 0}};
  timespec timeout{};
  timespec* limit = nullptr;
  if (std::isfinite(seconds)) {
    seconds = std::max(seconds, 0.0);
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_nsec = static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9);
    limit = &timeout;
  }
  const int ready = ppoll(fds, signals::wakeDescriptor() >= 0 ? 2 : 1, limit, nullptr);
  // Only a wait that returned normally says anything about the input.
  quietSince_ = ready >= 0 && (fds[0].revents & POLLIN) == 0 ? console::steadyNanos() : 0;
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal is gone: end as the hangup would.
    signals::raiseEndingSignal(SIGHUP);
  }
  return ready != 0;  // a timeout: nothing came (an error: look anyway)
}

bool TerminalBackend::inputQuiet() const {
  return quietSince_ != 0 && console::steadyNanos() - quietSince_ < QuietInputNanos;
}

void TerminalBackend::pumpEvents(bool readInput) {
  serviceEvents();
  // A turn's polls after a wait that timed out would only read nothing.
  if (readInput && !inputQuiet()) drainInput();
}

bool TerminalBackend::blockFor(double seconds, bool) { return blockForEvents(seconds); }

}  // namespace tarnwick::terminal
