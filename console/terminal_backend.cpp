// The terminal backend: the virtual screen, keys, clock and waits on ncursesw.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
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

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "console/cp437.h"
#include "console/error_stop.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define TARNWICK_SANITIZER_DEATH_CALLBACK 1
#endif

namespace tarnwick::console {

// ---------------------------------------------------------------------------------------
// Signals. Handlers only set flags and wake the wait through a pipe; the loop acts.

namespace {

volatile std::sig_atomic_t terminatingSignal = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
int wakePipe[2] = {-1, -1};

// What the crash path and a second terminating signal need, prepared ahead because a
// handler may only use async-signal-safe calls.
struct termios savedTermios;
volatile std::sig_atomic_t termiosSaved = 0;
char leaveSequence[256];
std::size_t leaveLength = 0;

constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void wake() {
  if (wakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  }
}

// Puts the terminal back the way it was found, from inside a signal handler.
void emergencyRestore() {
  if (termiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  if (leaveLength > 0) {
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, leaveSequence, leaveLength);
  }
}

void onTerminatingSignal(int sig) {
  if (terminatingSignal != 0) {
    // The first one was not acted on: restore what can be restored and die by it.
    emergencyRestore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  terminatingSignal = sig;
  wake();
}

void onSuspend(int) {
  suspendRequested = 1;
  wake();
}
void onResize(int) {
  resized = 1;
  wake();
}
void onContinue(int) {
  continued = 1;
  wake();
}

void onCrash(int sig) {
  emergencyRestore();
  // SA_RESETHAND made the action the default again: the signal, once this handler
  // returns (or at once when raised), ends the process as it would have.
  std::raise(sig);
}

void setHandler(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, previous);
}

struct PreviousHandlers {
  struct sigaction suspend, resize, resume;
  struct sigaction crash[std::size(CrashSignals)];
};
PreviousHandlers previousHandlers;

std::vector<char> altStack;

void installSessionHandlers() {
  if (altStack.empty()) {
    // A stack overflow must still reach the crash handler.
    altStack.resize(std::max<std::size_t>(SIGSTKSZ, 65536));
    stack_t stack{};
    stack.ss_sp = altStack.data();
    stack.ss_size = altStack.size();
    sigaltstack(&stack, nullptr);
  }
  setHandler(SIGTSTP, onSuspend, SA_RESTART, &previousHandlers.suspend);
  setHandler(SIGWINCH, onResize, SA_RESTART, &previousHandlers.resize);
  setHandler(SIGCONT, onContinue, SA_RESTART, &previousHandlers.resume);
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
    setHandler(CrashSignals[i], onCrash, SA_RESETHAND | SA_ONSTACK, &previousHandlers.crash[i]);
  }
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  // A sanitizer keeps the crash signals for its own report and then exits: restore first.
  __sanitizer_set_death_callback(emergencyRestore);
#endif
}

void removeSessionHandlers() {
  sigaction(SIGTSTP, &previousHandlers.suspend, nullptr);
  sigaction(SIGWINCH, &previousHandlers.resize, nullptr);
  sigaction(SIGCONT, &previousHandlers.resume, nullptr);
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
    sigaction(CrashSignals[i], &previousHandlers.crash[i], nullptr);
  }
#ifdef TARNWICK_SANITIZER_DEATH_CALLBACK
  __sanitizer_set_death_callback(nullptr);
#endif
}

void drainWakePipe() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void appendCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  if (leaveLength + length > sizeof leaveSequence) return;
  std::memcpy(leaveSequence + leaveLength, value, length);
  leaveLength += length;
}

// ---------------------------------------------------------------------------------------
// Glyphs and colours.

// ncurses colour numbers of the PC's colours 0..7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int BrightOffset = 8;

// Stand-ins for a locale that cannot encode a glyph: an ncurses alternate character
// (the letter of its acsc entry) where one fits, else an ASCII look-alike. The game's
// own glyphs stay apart: wall (177) a checker board, ship (157) 'Y', scout (1) 'o',
// cruiser (2) '@', geod (15) '*', black hole (248) a degree sign, trail (249) '.',
// wreck (254) a block.
struct StandIn {
  char acs;    // 0: none
  char ascii;  // always set; also what the last frame prints
};

StandIn standInFor(std::uint8_t code) {
  static const char LowAscii[] = " o@v+&^.#o#>+dd*><|!PS_|^v><L-^v";
  static const char LatinAscii[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>";
  static const char GreekAscii[] = "aBGpSsutFOWd8fen=+><()/~";
  static_assert(sizeof LowAscii == 33 && sizeof LatinAscii == 49 && sizeof GreekAscii == 25);
  switch (code) {
    case 4: return {'`', '+'};
    case 16:
    case 26: return {'+', '>'};
    case 17:
    case 27: return {',', '<'};
    case 24:
    case 30: return {'-', '^'};
    case 25:
    case 31: return {'.', 'v'};
    case 156: return {'}', 'L'};
    case 176: return {'h', ':'};
    case 177:
    case 178: return {'a', '#'};
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254: return {'0', '#'};
    case 179:
    case 186: return {'x', '|'};
    case 196:
    case 205: return {'q', '-'};
    case 191:
    case 187:
    case 184:
    case 183: return {'k', '+'};
    case 192:
    case 200:
    case 212:
    case 211: return {'m', '+'};
    case 217:
    case 188:
    case 190:
    case 189: return {'j', '+'};
    case 218:
    case 201:
    case 213:
    case 214: return {'l', '+'};
    case 195:
    case 204:
    case 198:
    case 199: return {'t', '+'};
    case 180:
    case 185:
    case 181:
    case 182: return {'u', '+'};
    case 193:
    case 202:
    case 207:
    case 208: return {'v', '+'};
    case 194:
    case 203:
    case 209:
    case 210: return {'w', '+'};
    case 197:
    case 206:
    case 216:
    case 215: return {'n', '+'};
    case 227: return {'{', 'p'};
    case 241: return {'g', '+'};
    case 242: return {'z', '>'};
    case 243: return {'y', '<'};
    case 248: return {'f', 'o'};
    case 127: return {0, '^'};
    case 249:
    case 250: return {0, '.'};
    case 251: return {0, 'v'};
    case 252: return {0, 'n'};
    case 253: return {0, '2'};
    case 255: return {0, ' '};
    default: break;
  }
  if (code < 32) return {0, LowAscii[code]};
  if (code < 128) return {0, static_cast<char>(code)};
  if (code < 176) return {0, LatinAscii[code - 128]};
  if (code >= 224) return {0, GreekAscii[code - 224]};
  return {0, '#'};
}

// Whether the locale can write the character.
bool encodable(char32_t c) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, static_cast<wchar_t>(c), &state) != static_cast<std::size_t>(-1);
}

std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1));
}

constexpr std::int64_t NanosPerSecond = 1'000'000'000;

}  // namespace

void installTerminalSignalHandlers() {
  if (wakePipe[0] < 0) {
    if (pipe(wakePipe) == 0) {
      for (int fd : wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
  }
  for (int sig : TerminatingSignals) setHandler(sig, onTerminatingSignal, SA_RESTART, nullptr);
}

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

  if (tcgetattr(STDIN_FILENO, &savedTermios) == 0) termiosSaved = 1;
  // Our handlers go in before ncurses starts, so it keeps them instead of its own.
  installSessionHandlers();

  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(EscapeDelayMs);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    removeSessionHandlers();
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("tarnwick cannot drive this terminal (TERM=") +
                              (term ? term : "unset") +
                              "): set TERM to the type of your terminal, such as xterm-256color.");
  }
  screenHandle_ = screen;
  set_term(screen);

  leaveLength = 0;
  appendCapability("sgr0");
  appendCapability("rmkx");
  appendCapability("cnorm");
  appendCapability("rmcup");
  if (leaveLength == 0) {
    static const char fallback[] = "\033[0m\033[?25h\033[?1049l";
    std::memcpy(leaveSequence, fallback, sizeof fallback - 1);
    leaveLength = sizeof fallback - 1;
  }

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

  // The keypad in application mode types digits; Shift with the cursor keys, known to
  // ncurses only by name in xterm-like terminals, gives the shifted keypad's digits.
  for (const auto& [sequence, code] : keypadBindings()) {
    define_key(sequence.c_str(), 0);
    define_key(sequence.c_str(), code);
  }
  NamedKeyCodes named;
  for (const auto& [name, key] : namedKeys()) {
    char* value = tigetstr(const_cast<char*>(name.c_str()));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(value);
    if (code > 0) named.codes.emplace_back(code, key);
  }
  decoder_ = KeyDecoder(std::move(named));

  clockOffset_.store(monotonicNanos());
  handleResize();
}

TerminalBackend::~TerminalBackend() {
  endwin();
  if (screenHandle_ != nullptr) delscreen(static_cast<SCREEN*>(screenHandle_));
  removeSessionHandlers();
  if (termiosSaved) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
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
      const char32_t glyph = cp437ToUnicode(code);
      if (utf8_) {
        line += cp437ToUtf8(code);
      } else if (encodable(glyph)) {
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

std::int64_t TerminalBackend::monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * NanosPerSecond + ts.tv_nsec;
}

double TerminalBackend::now() {
  std::int64_t game = frozenAt_.load(std::memory_order_acquire);
  if (game < 0) game = monotonicNanos() - clockOffset_.load(std::memory_order_acquire);
  // Never step back, even across a freeze that races with this read.
  std::int64_t last = lastReported_.load(std::memory_order_relaxed);
  while (game > last && !lastReported_.compare_exchange_weak(last, game)) {
  }
  if (game < last) game = last;
  return static_cast<double>(game) / NanosPerSecond;
}

void TerminalBackend::freezeClock() {
  if (freezeDepth_++ > 0) return;
  frozenAt_.store(std::max<std::int64_t>(0, monotonicNanos() - clockOffset_.load()),
                  std::memory_order_release);
}

void TerminalBackend::thawClock() {
  if (freezeDepth_ == 0 || --freezeDepth_ > 0) return;
  const std::int64_t at = frozenAt_.load();
  clockOffset_.store(monotonicNanos() - at, std::memory_order_release);
  frozenAt_.store(-1, std::memory_order_release);
}

double TerminalBackend::secondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  const long hundredths = ts.tv_nsec / 10'000'000;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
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

bool TerminalBackend::blinkPhaseOn() const {
  const auto half = static_cast<std::int64_t>(BlinkHalfPeriod * NanosPerSecond);
  return (monotonicNanos() / half) % 2 == 0;
}

double TerminalBackend::nextBlinkToggle() const {
  const auto half = static_cast<std::int64_t>(BlinkHalfPeriod * NanosPerSecond);
  const std::int64_t t = monotonicNanos();
  return static_cast<double>((t / half + 1) * half - t) / NanosPerSecond;
}

void TerminalBackend::drawCell(int row, int column, const DrawnCell& cell) {
  const int pair = colorPair(cell.foreground, cell.background);
  attr_t attributes = A_NORMAL;
  if (cell.foreground >= BrightOffset && colors_ < 16) attributes |= A_BOLD;
  const char32_t glyph = cp437ToUnicode(cell.code);
  const int y = row - 1, x = column - 1;
  if (utf8_ || encodable(glyph)) {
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
  blinkOn_ = blinkPhaseOn();
  int blinking = 0;
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = frame_.cell(row, column);
      const bool blinks = cell.foreground >= 16;
      blinking += blinks ? 1 : 0;
      const DrawnCell wanted{static_cast<std::uint8_t>(blinks && !blinkOn_ ? 32 : cell.code),
                             static_cast<std::uint8_t>(cell.foreground & 15),
                             static_cast<std::uint8_t>(cell.background & 7)};
      DrawnCell& drawn = shadow_[cellIndex(row, column)];
      if (shadowValid_ && drawn == wanted) continue;
      drawCell(row, column, wanted);
      drawn = wanted;
    }
  }
  blinkingCells_ = blinking;
  shadowValid_ = true;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::present(const Screen& screen) {
  if (resized) handleResize();
  frame_ = screen;
  haveFrame_ = true;
  drawFrame();
}

void TerminalBackend::redrawAll() {
  werase(stdscr);
  clearok(curscr, TRUE);
  shadowValid_ = false;
  if (tooSmall_) {
    drawTooSmallMessage();
  } else if (haveFrame_) {
    drawFrame();
    return;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::drawTooSmallMessage() {
  char sizeLine[80];
  std::snprintf(sizeLine, sizeof sizeLine, "This one has %d columns by %d rows.", COLS, LINES);
  const std::string message[] = {
      "Tarnwick needs a terminal of at least 80 columns by 25 rows.",
      sizeLine,
      "Make the window larger (one more row is often enough) or the font smaller.",
      "The game is paused and goes on by itself as soon as it fits.",
  };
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
  resized = 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  const bool small = LINES < MinimumRows || COLS < MinimumColumns;
  if (small && !tooSmall_) freezeClock();
  if (!small && tooSmall_) thawClock();
  tooSmall_ = small;
  redrawAll();
}

void TerminalBackend::suspend() {
  suspendRequested = 0;
  freezeClock();
  endwin();
  // Stop as the default action would, with the terminal as the shell expects it.
  struct sigaction ours {};
  setHandler(SIGTSTP, SIG_DFL, 0, &ours);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // Back after fg: the terminal may have changed size meanwhile.
  continued = 0;
  handleResize();
  thawClock();
}

// ---------------------------------------------------------------------------------------
// Input and waits.

void TerminalBackend::serviceEvents() {
  drainWakePipe();
  if (terminatingSignal != 0) throw SignalStop{terminatingSignal};
  if (suspendRequested) suspend();
  if (resized) handleResize();
  if (continued) {
    // Stopped and continued from outside (kill -STOP / -CONT): redraw what may be lost.
    continued = 0;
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
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  timespec timeout{};
  timespec* limit = nullptr;
  if (std::isfinite(seconds)) {
    seconds = std::max(seconds, 0.0);
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_nsec = static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9);
    limit = &timeout;
  }
  const int ready = ppoll(fds, wakePipe[0] >= 0 ? 2 : 1, limit, nullptr);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal is gone: end as the hangup would.
    terminatingSignal = SIGHUP;
  }
}

bool TerminalBackend::waitLoop(double deadline, bool untilKey) {
  for (;;) {
    serviceEvents();
    drainInput();
    if (untilKey && decoder_.hasKey()) return true;
    if (tooSmall_) {
      blockForEvents(Forever);
      continue;
    }
    const double remaining = deadline - now();
    if (remaining <= 0) return decoder_.hasKey();
    double timeout = remaining;
    if (blinkingCells_ > 0) timeout = std::min(timeout, nextBlinkToggle());
    blockForEvents(timeout);
    if (blinkingCells_ > 0 && blinkPhaseOn() != blinkOn_) drawFrame();
  }
}

std::optional<Key> TerminalBackend::readKey() {
  serviceEvents();
  if (!decoder_.hasKey()) drainInput();
  return decoder_.takeKey();
}

void TerminalBackend::sleepUntil(double deadline) { waitLoop(deadline, false); }

bool TerminalBackend::waitForKey(double deadline) { return waitLoop(deadline, true); }

}  // namespace tarnwick::console
