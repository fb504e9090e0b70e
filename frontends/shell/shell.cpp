// The shell's wait loop, key queue, frames and clock.
#include "frontends/shell/shell.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/blink.h"
#include "console/time_of_day.h"

namespace tarnwick::shell {

double Shell::now() { return pace_.gameTime(realNow()); }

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
  blinkOn_ = console::blinkShows(realNanos());
  return blinkOn_;
}

bool Shell::setHidden(bool hidden) {
  if (hidden == hidden_) return false;
  hidden_ = hidden;
  if (hidden) {
    clock_.freeze(realNanos());
  } else {
    clock_.thaw(realNanos());
  }
  return true;
}

void Shell::enterPhase(console::RunPhase phase) {
  const bool wasWatching = watching();
  phase_ = phase;
  if (!wasWatching && !watching()) return;
  // Each replay starts at x1, and what comes after it at x1 from where its clock stood.
  pace_.reset(realNow());
  stopAsked_ = false;
  watchChanged();
}

std::optional<Shell::WatchControl> Shell::controlOfKey(const console::Key& key) {
  if (key == " ") return WatchControl::Pause;
  if (key == "+") return WatchControl::Faster;
  if (key == "-") return WatchControl::Slower;
  if (key == std::string(1, console::EscapeChar) || key == "q" || key == "Q")
    return WatchControl::Stop;
  return std::nullopt;
}

void Shell::control(WatchControl what) {
  if (!watching()) return;
  switch (what) {
    case WatchControl::Slower: pace_.slower(realNow()); break;
    case WatchControl::Faster: pace_.faster(realNow()); break;
    case WatchControl::Pause: pace_.togglePause(realNow()); break;
    case WatchControl::Stop: stopAsked_ = true; return;
  }
  watchChanged();
}

void Shell::stopIfAsked() {
  if (!stopAsked_) return;
  stopAsked_ = false;
  throw console::WatchStopped{};
}

void Shell::queueKey(console::Key key) {
  if (hidden_) return;
  if (watching()) {
    // A key typed at a replay is not the run's: only the watcher's controls mean anything.
    if (const std::optional<WatchControl> what = controlOfKey(key)) control(*what);
    return;
  }
  keys_.push_back(std::move(key));
}

std::optional<console::Key> Shell::readKey() {
  pumpEvents(keys_.empty());
  stopIfAsked();
  if (keys_.empty()) return std::nullopt;
  console::Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool Shell::waitLoop(double deadline, bool untilKey) {
  bool mayHaveInput = true;  // whatever came before the wait
  for (;;) {
    pumpEvents(mayHaveInput);
    stopIfAsked();
    if (untilKey && !keys_.empty()) return true;
    if (hidden_) {
      // The clock stands still: nothing to wait for but what shows the game again.
      mayHaveInput = blockFor(console::Forever, false);
      continue;
    }
    if (deadline - now() <= 0) return !keys_.empty();
    if (watching() && pace_.flatOut() && !pace_.paused()) {
      // As fast as it goes: the clock is at the deadline at once; only a glance at the
      // input, for the watcher's controls.
      pace_.reach(deadline, realNow());
      mayHaveInput = blockFor(0, true);
      continue;
    }
    const bool blinking = haveFrame_ && blinkingCells() > 0;
    double timeout = pace_.realSecondsUntil(deadline, realNow());  // unbounded while paused
    if (blinking) timeout = std::min(timeout, console::secondsToNextBlinkFlip(realNanos()));
    // A watcher's key wakes every wait: the pace it sets counts from then.
    mayHaveInput = blockFor(timeout, untilKey || watching());
    if (blinking && console::blinkShows(realNanos()) != blinkOn_) drawFrame();
  }
}

void Shell::sleepUntil(double deadline) { waitLoop(deadline, false); }

bool Shell::waitForKey(double deadline) { return waitLoop(deadline, true); }

}  // namespace tarnwick::shell
