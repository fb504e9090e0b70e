// The shell's wait loop, key queue, frames and clock.
#include "frontends/shell/shell.h"

#include <algorithm>
#include <utility>

#include "console/blink.h"
#include "console/time_of_day.h"

namespace tarnwick::shell {

double Shell::now() { return clock_.now(); }

std::int32_t Shell::hundredthsSinceMidnight() { return console::localHundredthsSinceMidnight(); }

void Shell::present(const console::Screen& screen) {
  presenting(screen);
  frame_ = screen;
  haveFrame_ = true;
  drawFrame();
}

void Shell::drawFrame() {
  if (!haveFrame_ || hidden_) return;
  drawChanged(frame_, takeBlinkPhase());
}

bool Shell::takeBlinkPhase() {
  blinkOn_ = console::blinkShows(console::steadyNanos());
  return blinkOn_;
}

bool Shell::setHidden(bool hidden) {
  if (hidden == hidden_) return false;
  hidden_ = hidden;
  if (hidden) {
    clock_.freeze();
  } else {
    clock_.thaw();
  }
  return true;
}

void Shell::queueKey(console::Key key) {
  if (!hidden_) keys_.push_back(std::move(key));
}

std::optional<console::Key> Shell::readKey() {
  pumpEvents(keys_.empty());
  if (keys_.empty()) return std::nullopt;
  console::Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool Shell::waitLoop(double deadline, bool untilKey) {
  bool mayHaveInput = true;  // whatever came before the wait
  for (;;) {
    pumpEvents(mayHaveInput);
    if (untilKey && !keys_.empty()) return true;
    if (hidden_) {
      // The clock stands still: nothing to wait for but what shows the game again.
      mayHaveInput = blockFor(console::Forever, false);
      continue;
    }
    const double remaining = deadline - now();
    if (remaining <= 0) return !keys_.empty();
    const bool blinking = haveFrame_ && blinkingCells() > 0;
    double timeout = remaining;
    if (blinking)
      timeout = std::min(timeout, console::secondsToNextBlinkFlip(console::steadyNanos()));
    mayHaveInput = blockFor(timeout, untilKey);
    if (blinking && console::blinkShows(console::steadyNanos()) != blinkOn_) drawFrame();
  }
}

void Shell::sleepUntil(double deadline) { waitLoop(deadline, false); }

bool Shell::waitForKey(double deadline) { return waitLoop(deadline, true); }

}  // namespace tarnwick::shell
