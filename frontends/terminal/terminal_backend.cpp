// The terminal backend: the virtual screen, keys, clock and waits on ncursesw.
#include "frontends/terminal/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "console/blink.h"
#include "console/colours.h"
#include "console/cp437.h"
#include "console/error_stop.h"
#include "console/time_of_day.h"
#include "frontends/terminal/stand_ins.h"
#include "frontends/terminal/terminal_signals.h"

#if defined(__SANITIZE_ADDRESS__)
// ncurses keeps the screen it began to set up for a terminal type it then cannot find, and
// the program ends soon after saying so: not a leak worth a failed run under the sanitizer.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }
#endif

namespace tarnwick::terminal {

namespace {

// ---------------------------------------------------------------------------------------
// Glyphs and colours.

using console::ScreenColumns;
using console::ScreenRows;

// ncurses colour numbers of the PC's colours 0..7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int BrightOffset = console::colour::Bright;

// The terminfo string capability `name`, or "" when the terminal has none.
std::string capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// What the terminal named by TERM lacks of what the drawing needs, in words ("" when it
// has it all): cursor addressing, clearing, and a way to scroll the pit while row 25 stays
// (a scroll region, or inserting and deleting lines). Nothing when TERM names no known
// terminal. Reads the terminal's description only; writes nothing to it.
std::optional<std::string> drawingShortfall() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return std::nullopt;
  auto has = [](const char* name) { return !capability(name).empty(); };
  std::vector<std::string> missing;
  if (!has("cup")) missing.emplace_back("move the cursor");
  if (!has("clear")) missing.emplace_back("clear the screen");
  if (!has("csr") && !((has("il1") || has("il")) && (has("dl1") || has("dl"))))
    missing.emplace_back("scroll part of the screen");
  del_curterm(cur_term);
  std::string words;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) words += i + 1 == missing.size() ? " or " : ", ";
    words += missing[i];
  }
  return words;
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
  installTerminalSignalHandlers();

  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  saveTerminalSettings();
  // Our handlers go in before ncurses starts, so it keeps them instead of its own.
  installSessionHandlers();

  // A terminal that is unknown, or cannot draw the screen, is refused before anything is
  // sent to it.
  auto refuse = [](const std::string& why) {
    removeSessionHandlers();
    const char* term = std::getenv("TERM");
    return TerminalUnavailable(std::string("tarnwick cannot drive this terminal (TERM=") +
                               (term ? term : "unset") + why +
                               "): set TERM to the type of your terminal, such as xterm-256color.");
  };
  const std::optional<std::string> shortfall = drawingShortfall();
  if (shortfall && !shortfall->empty()) throw refuse(", which cannot " + *shortfall);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(EscapeDelayMs);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw refuse("");
  screenHandle_ = screen;
  set_term(screen);

  const std::string leave =
      capability("sgr0") + capability("rmkx") + capability("cnorm") + capability("rmcup");
  setLeaveSequence(leave.empty() ? std::string_view("\033[0m\033[?25h\033[?1049l") : leave);

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  idlok(stdscr, TRUE);  // lets ncurses scroll the pit instead of repainting it
  scrollok(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  typeahead(-1);  // never cut a frame short because a key is waiting
  curs_set(0);

  if (has_colors()) {
    start_color();
    colors_ = COLORS;
    pairLimit_ = COLOR_PAIRS;
  }
  wbkgdset(stdscr, static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(colorPair(7, 0))));

  // The keypad in application mode types digits. The function keys and the modified keys,
  // many known to ncurses only by their terminfo names, give what their sequences decode to.
  for (const auto& [sequence, code] : keypadBindings()) {
    define_key(sequence.c_str(), 0);
    define_key(sequence.c_str(), code);
  }
  NamedKeyCodes named;
  for (const std::string& name : namedKeys()) {
    const std::string value = capability(name.c_str());
    if (value.empty()) continue;
    const int code = key_defined(value.c_str());
    if (code <= 0) continue;
    if (std::optional<console::Key> key = keyForSequence(value))
      named.codes.emplace_back(code, *key);
  }
  decoder_ = KeyDecoder(std::move(named));

  handleResize();
}

TerminalBackend::~TerminalBackend() {
  endwin();
  if (screenHandle_ != nullptr) delscreen(static_cast<SCREEN*>(screenHandle_));
  removeSessionHandlers();
  restoreTerminalSettings();
  if (printLastFrame_ && haveFrame_) {
    const std::string text = lastFrameText();
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
}

std::string TerminalBackend::lastFrameText() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenRows; ++row) {
    std::string line;
    std::size_t kept = 0;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const std::uint8_t code = frame_.cell(row, column).code;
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
// Clocks.

double TerminalBackend::now() { return clock_.now(); }

std::int32_t TerminalBackend::hundredthsSinceMidnight() {
  return console::localHundredthsSinceMidnight();
}

// ---------------------------------------------------------------------------------------
// Output.

int TerminalBackend::colorPair(int foreground, int background) {
  if (colors_ < 8) return 0;
  // Fixed pair numbers: the pairs of background 0 come first, so a terminal with few
  // pairs (64 with 8 colours, where pair 0 is the terminal's own) loses only the last
  // combination, light grey on light grey, which is then shown on black.
  const int foregrounds = colors_ >= 16 ? 16 : 8;
  const int fg = colors_ >= 16 ? foreground : (foreground & 7);
  const int pair = 1 + fg + foregrounds * background;
  if (pair >= pairLimit_ || pair > SHRT_MAX) return background == 0 ? 0 : colorPair(foreground, 0);
  const std::size_t slot = static_cast<std::size_t>(pair);
  if (!pairReady_[slot]) {
    short cursesFg = PcToCurses[fg & 7];
    if (fg >= BrightOffset) cursesFg = static_cast<short>(cursesFg + BrightOffset);
    init_pair(static_cast<short>(pair), cursesFg, PcToCurses[background & 7]);
    pairReady_[slot] = true;
  }
  return pair;
}

void TerminalBackend::drawCell(std::size_t index, const console::ShownCell& cell) {
  const int pair = colorPair(cell.foreground, cell.background);
  attr_t attributes = A_NORMAL;
  if (cell.foreground >= BrightOffset && colors_ < 16) attributes |= A_BOLD;
  const char32_t glyph = console::cp437ToUnicode(cell.code);
  const int y = static_cast<int>(index) / ScreenColumns,
            x = static_cast<int>(index) % ScreenColumns;
  if (utf8_ || localeCanWrite(glyph)) {
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t out;
    setcchar(&out, text, attributes, static_cast<short>(pair), nullptr);
    mvwadd_wch(stdscr, y, x, &out);
    return;
  }
  const StandIn standIn = standInFor(cell.code);
  chtype ch = static_cast<unsigned char>(standIn.ascii);
  if (standIn.acs != 0) ch = NCURSES_ACS(standIn.acs);
  mvwaddch(stdscr, y, x, ch | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
}

void TerminalBackend::drawFrame() {
  if (!haveFrame_ || tooSmall_) return;
  blinkOn_ = console::blinkShows(console::steadyNanos());
  for (const std::uint16_t index : diff_.update(frame_, blinkOn_))
    drawCell(index, diff_.drawn(index));
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::present(const console::Screen& screen) {
  if (resizePending()) handleResize();
  frame_ = screen;
  haveFrame_ = true;
  drawFrame();
}

void TerminalBackend::redrawAll() {
  werase(stdscr);
  clearok(curscr, TRUE);
  diff_.invalidate();
  if (tooSmall_) {
    drawTooSmallMessage();
  } else if (haveFrame_) {
    drawFrame();
    return;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

std::vector<std::string> tooSmallMessage(int width, int height, bool insideTmux) {
  auto count = [](int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  // (term.h takes the names `columns` and `lines` for its own.)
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
  const std::vector<std::string> message = tooSmallMessage(COLS, LINES, std::getenv("TMUX"));
  // Each line word-wrapped to the width there is.
  const std::size_t width = static_cast<std::size_t>(std::max(COLS, 1));
  int row = 0;
  for (const std::string& text : message) {
    std::size_t start = 0;
    while (start < text.size() && row < LINES) {
      std::size_t end = std::min(text.size(), start + width);
      if (end < text.size()) {
        const std::size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > start) end = space;
      }
      mvwaddnstr(stdscr, row++, 0, text.c_str() + start, static_cast<int>(end - start));
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
    }
  }
}

void TerminalBackend::handleResize() {
  takeResize();
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  const bool small = LINES < MinimumRows || COLS < MinimumColumns;
  if (small && !tooSmall_) clock_.freeze();
  if (!small && tooSmall_) clock_.thaw();
  tooSmall_ = small;
  redrawAll();
}

void TerminalBackend::suspend() {
  clock_.freeze();
  endwin();
  stopLikeCtrlZ();  // with the terminal as the shell expects it
  // Back after fg: the terminal may have changed size meanwhile.
  takeContinue();
  handleResize();
  clock_.thaw();
}

// ---------------------------------------------------------------------------------------
// Input and waits.

void TerminalBackend::serviceEvents() {
  drainWakeups();
  if (const int signal = pendingTerminatingSignal()) throw console::SignalStop{signal};
  if (takeSuspendRequest()) suspend();
  if (takeResize()) handleResize();
  if (takeContinue()) {
    // Stopped and continued from outside (kill -STOP / -CONT): redraw what may be lost.
    reset_prog_mode();
    redrawAll();
  }
}

void TerminalBackend::drainInput() {
  for (;;) {
    wint_t c = 0;
    const int result = wget_wch(stdscr, &c);
    if (result == ERR) break;
    if (result == KEY_CODE_YES) {
      if (static_cast<int>(c) == KEY_RESIZE) {
        handleResize();
        continue;
      }
      decoder_.feedKeyCode(static_cast<int>(c));
    } else {
      decoder_.feedCharacter(static_cast<char32_t>(c));
    }
  }
  decoder_.endOfInput();
  if (tooSmall_) {
    // Keys typed at a paused game that cannot be seen are not the player's moves.
    while (decoder_.takeKey()) {
    }
  }
}

void TerminalBackend::blockForEvents(double seconds) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeDescriptor(), POLLIN, 0}};
  timespec timeout{};
  timespec* limit = nullptr;
  if (std::isfinite(seconds)) {
    seconds = std::max(seconds, 0.0);
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_nsec = static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9);
    limit = &timeout;
  }
  const int ready = ppoll(fds, wakeDescriptor() >= 0 ? 2 : 1, limit, nullptr);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal is gone: end as the hangup would.
    raiseTerminatingSignal(SIGHUP);
  }
}

bool TerminalBackend::waitLoop(double deadline, bool untilKey) {
  for (;;) {
    serviceEvents();
    drainInput();
    if (untilKey && decoder_.hasKey()) return true;
    if (tooSmall_) {
      blockForEvents(console::Forever);
      continue;
    }
    const double remaining = deadline - now();
    if (remaining <= 0) return decoder_.hasKey();
    const bool blinking = diff_.blinkingCells() > 0;
    double timeout = remaining;
    if (blinking)
      timeout = std::min(timeout, console::secondsToNextBlinkFlip(console::steadyNanos()));
    blockForEvents(timeout);
    if (blinking && console::blinkShows(console::steadyNanos()) != blinkOn_) drawFrame();
  }
}

std::optional<console::Key> TerminalBackend::readKey() {
  serviceEvents();
  if (!decoder_.hasKey()) drainInput();
  return decoder_.takeKey();
}

void TerminalBackend::sleepUntil(double deadline) { waitLoop(deadline, false); }

bool TerminalBackend::waitForKey(double deadline) { return waitLoop(deadline, true); }

}  // namespace tarnwick::terminal
