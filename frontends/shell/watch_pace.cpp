// The watched replay's pace: the game clock as a piecewise-linear function of the real one.
#include "frontends/shell/watch_pace.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace tarnwick::shell {

namespace {
constexpr int Steps = static_cast<int>(std::size(WatchPace::Speeds));  // the last is flat out
}

double WatchPace::rate() const {
  if (paused_) return 0;
  // Flat out, the clock goes at x1 between the jumps its waits make.
  return step_ == Steps ? 1.0 : static_cast<double>(Speeds[step_]);
}

double WatchPace::gameTime(double real) const {
  const std::lock_guard lock(mutex_);
  // A reading from before the last change (another thread's) is the change's own time.
  return anchorGame_ + std::max(real - anchorReal_, 0.0) * rate();
}

double WatchPace::realSecondsUntil(double deadline, double real) const {
  const std::lock_guard lock(mutex_);
  const double game = anchorGame_ + std::max(real - anchorReal_, 0.0) * rate();
  if (game >= deadline || step_ == Steps) return 0;
  if (paused_) return std::numeric_limits<double>::infinity();
  return (deadline - game) / rate();
}

void WatchPace::reach(double deadline, double real) {
  const std::lock_guard lock(mutex_);
  anchor(real);
  anchorGame_ = std::max(anchorGame_, deadline);
}

void WatchPace::anchor(double real) {
  anchorGame_ += std::max(real - anchorReal_, 0.0) * rate();
  anchorReal_ = std::max(real, anchorReal_);
}

void WatchPace::faster(double real) {
  const std::lock_guard lock(mutex_);
  anchor(real);
  step_ = std::min(step_ + 1, Steps);
}

void WatchPace::slower(double real) {
  const std::lock_guard lock(mutex_);
  anchor(real);
  step_ = std::max(step_ - 1, 0);
}

void WatchPace::togglePause(double real) {
  const std::lock_guard lock(mutex_);
  anchor(real);
  paused_ = !paused_;
}

void WatchPace::reset(double real) {
  const std::lock_guard lock(mutex_);
  anchor(real);
  step_ = 0;
  paused_ = false;
}

int WatchPace::speed() const {
  const std::lock_guard lock(mutex_);
  return step_ == Steps ? FlatOut : Speeds[step_];
}

bool WatchPace::paused() const {
  const std::lock_guard lock(mutex_);
  return paused_;
}

std::string WatchPace::text() const {
  const int shown = speed();
  std::string text = shown == FlatOut ? "replay max" : "replay x" + std::to_string(shown);
  if (paused()) text += ", paused";
  return text;
}

}  // namespace tarnwick::shell
