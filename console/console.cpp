// The Console: checks the callers' positions and colours, keeps the virtual screen, and
// turns every wait into a blocking wait on the backend after showing the screen.
#include "console/console.h"

#include <cmath>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/number_format.h"

namespace tarnwick::console {

namespace {
constexpr int MaxForeground = 31;
constexpr int MaxBackground = 7;
}  // namespace

Console::Console(Backend& backend, AudioOut& audio) : backend_(backend), sound_(*this, audio) {}

void Console::illegalCall(const std::string& place) const {
  throw ErrorStop("Illegal function call", place);
}

void Console::clearScreen() { screen_.clear(); }

void Console::setColor(int foreground, int background) {
  if (foreground < 0 || foreground > MaxForeground || background < 0 ||
      background > MaxBackground) {
    illegalCall("setColor(" + std::to_string(foreground) + ", " + std::to_string(background) + ")");
  }
  screen_.setColor(foreground, background);
}

void Console::moveCursor(int row, int column) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) {
    illegalCall("moveCursor(" + std::to_string(row) + ", " + std::to_string(column) + ")");
  }
  screen_.moveCursor(row, column);
}

void Console::printText(std::string_view text, bool lineEnd) {
  screen_.printItem(text);
  if (lineEnd) screen_.lineEnd();
}

void Console::printNumber(float value, bool lineEnd) {
  printText(formatPlainNumber(value), lineEnd);
}

void Console::printFormatted(std::string_view format, float value) {
  screen_.printRaw(formatUsing(format, value));
}

void Console::printGlyphs(std::string_view text) {
  const auto columnsLeft = static_cast<std::size_t>(ScreenColumns + 1 - screen_.cursorColumn());
  if (text.size() > columnsLeft && screen_.cursorColumn() != 1) screen_.lineEnd();
  for (char c : text) screen_.putGlyph(static_cast<std::uint8_t>(c));
}

std::int16_t Console::readCell(int row, int column) const {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) {
    illegalCall("readCell(" + std::to_string(row) + ", " + std::to_string(column) + ")");
  }
  return screen_.cell(row, column).code;
}

void Console::present() {
  if (screen_.generation() == presentedGeneration_) return;
  backend_.present(screen_);
  presentedGeneration_ = screen_.generation();
}

Key Console::pollKey() {
  present();  // the player sees the state the game polls on
  Key key;
  if (source_) {
    // A key typed at a replay is not the run's; reading it lets the front end act on a
    // signal, Ctrl-Z or a resize as it does while a game is played.
    backend_.readKey();
    key = source_->nextKey();
  } else if (std::optional<Key> typed = backend_.readKey()) {
    key = *typed;
  }
  if (recorder_) recorder_->recordKey(key);
  return key;
}

void Console::discardKeys() {
  while (!pollKey().empty()) {
  }
}

void Console::waitForInput() {
  present();
  if (source_) {
    // The recording says what the next poll gives: the empty polls before it stood for the
    // time the player took and go in one step, however many they are. The front end gets a
    // turn between the stretches the source reads.
    while (const std::uint64_t skipped = source_->skipEmptyPolls()) {
      if (recorder_) recorder_->recordEmptyPolls(skipped);
      backend_.readKey();
    }
    return;
  }
  while (!backend_.waitForKey(Forever)) {
  }
}

Key Console::waitForKey() {
  for (;;) {
    Key key = pollKey();
    if (!key.empty()) return key;
    waitForInput();
  }
}

std::string Console::inputLine(std::string_view prompt) {
  printText(std::string(prompt) + "? ");
  std::string line;
  std::vector<std::pair<int, int>> echoedAt;  // where each typed character stands
  for (;;) {
    const Key key = waitForKey();
    if (key.size() != 1) continue;  // extended keys do not edit the line
    const char c = key[0];
    if (c == EnterChar) return line;
    if (c == BackspaceChar) {
      if (line.empty()) continue;
      line.pop_back();
      const auto [row, column] = echoedAt.back();
      echoedAt.pop_back();
      if (row < 1) continue;  // scrolled off the top: nothing left to erase
      screen_.moveCursor(row, column);
      screen_.putGlyph(' ');
      screen_.moveCursor(row, column);
      continue;
    }
    if (c == EscapeChar || isLineEnd(c) || line.size() >= InputLineLimit) continue;
    if (screen_.cursorColumn() > ScreenColumns) {
      // Wrapping on the last rows scrolls: what was echoed moves up a row with it.
      const bool scrolls = screen_.cursorRow() >= ScrollRows;
      screen_.lineEnd();
      if (scrolls) {
        for (auto& position : echoedAt) --position.first;
      }
    }
    echoedAt.emplace_back(screen_.cursorRow(), screen_.cursorColumn());
    line += c;
    screen_.putGlyph(static_cast<std::uint8_t>(c));
  }
}

double Console::timerSeconds() {
  // One division of a whole count: the reading is the double nearest to its hundredths.
  const double seconds =
      source_ ? source_->nextTimer() : backend_.hundredthsSinceMidnight() / HundredthsPerSecond;
  if (recorder_) recorder_->recordTimer(seconds);
  return seconds;
}

float Console::randomUniform() { return randomSource_->uniform(); }

void Console::reseedRandom(double t) { randomSource_->reseed(t); }

void Console::playMusic(std::string_view music) { sound_.playMusic(music); }

int Console::queuedNotes() {
  const int count = source_ ? source_->nextQueueCount() : sound_.queuedNotes();
  if (recorder_) recorder_->recordQueueCount(count);
  return count;
}

void Console::playTone(int frequency, double ticks) { sound_.playTone(frequency, ticks); }

void Console::waitForNextNote() {
  if (const std::optional<double> start = sound_.nextStart()) sleepUntil(*start);
}

void Console::delayTurn(int passes) {
  const double delay = TurnBaseSeconds + passes * PassSeconds;
  const double now = backend_.now();
  double deadline = turnDeadline_ + delay;
  // Deadlines follow one another so turns do not drift; after a long stop (a screen, a
  // foreground tune) the pace starts again from now.
  if (deadline < now - delay) deadline = now + delay;
  turnDeadline_ = deadline;
  sleepUntil(deadline);
}

void Console::endProgram() {
  present();
  throw ProgramEnd{};
}

void Console::showErrorStop(const ErrorStop& stop) {
  if (screen_.cursorColumn() != 1) screen_.lineEnd();
  printText(stop.message() + " in " + stop.place(), true);
  screen_.lineEnd();
  printText("Hit any key to return to system");
  waitForKey();
}

double Console::now() { return backend_.now(); }

void Console::sleepUntil(double deadline) {
  present();
  backend_.sleepUntil(deadline);
}

}  // namespace tarnwick::console
