// What every visible front end does the same way above its platform: the one wait loop
// (the deadline on the game clock, the blink's flips, standing still while the game cannot
// be seen, waking on input), the key queue, the frame drawn at present and at a flip, and
// the game clock that stops while the game is hidden. A front end derives from it and
// supplies the hooks: pump its events, block until a time or input, draw what changed, say
// how many cells blink. While a replay is watched, the shell takes the watcher's controls
// from the keys (Space pauses, + and - step the speed, Escape or Q stops) and paces the
// game clock by them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/backend.h"
#include "console/freezable_clock.h"
#include "console/keys.h"
#include "console/screen.h"
#include "frontends/shell/watch_pace.h"

namespace tarnwick::shell {

class Shell : public console::Backend {
 public:
  // Backend. now() may be called from any thread (the audio thread reads it).
  void present(const console::Screen& screen) final;
  std::optional<console::Key> readKey() final;
  double now() final;
  // The local time of day (the game's seed); a front end with its own clock of the day
  // says it otherwise.
  std::int32_t hundredthsSinceMidnight() override;
  void sleepUntil(double deadline) final;
  bool waitForKey(double deadline) final;

  // Where the run is; from RunPhase::Replay until the next phase the replay is watched:
  // the keys are the watcher's controls, the pace theirs.
  void enterPhase(console::RunPhase phase) override;

  bool hidden() const { return hidden_; }
  bool blinkOn() const { return blinkOn_; }
  // Safe on any thread (a test reads the window's title from its own).
  console::RunPhase phase() const { return phase_.load(); }
  bool watching() const { return phase() == console::RunPhase::Replay; }
  const WatchPace& pace() const { return pace_; }

  // A watcher's control, as its key gives it (a front end's buttons too); nothing unless a
  // replay is watched. Stop ends the replay at the next wait or key read (WatchStopped).
  enum class WatchControl { Slower, Faster, Pause, Stop };
  void control(WatchControl what);
  // The control `key` stands for while watching, if any.
  static std::optional<WatchControl> controlOfKey(const console::Key& key);

 protected:
  Shell() = default;

  // Handles what has come without waiting (the front end's events, its signals); reads
  // the input too when `readInput`. Keys go to queueKey. May throw to end the run.
  virtual void pumpEvents(bool readInput) = 0;
  // Blocks for at most `seconds` (console::Forever: no limit) or until something comes;
  // `wakeOnKey` when a key should end the block. Returns false when the time ran out with
  // nothing come (then the next pump need not read the input).
  virtual bool blockFor(double seconds, bool wakeOnKey) = 0;
  // Draws the cells of `frame` that changed, in blink phase `blinkOn`.
  virtual void drawChanged(const console::Screen& frame, bool blinkOn) = 0;
  // Blinking cells among what was drawn last: only while there are some does the blink
  // redraw.
  virtual int blinkingCells() const = 0;
  // Called by present with each screen, before it is taken as the frame.
  virtual void presenting(const console::Screen&) {}
  // Watching began or ended, or its pace changed: for a front end that shows it.
  virtual void watchChanged() {}
  // The real clock under the game clock and the blink, in nanoseconds (steadyNanos; a
  // test's own clock otherwise).
  virtual std::int64_t realNanos() const { return console::steadyNanos(); }

  // A key for readKey; dropped while the game is hidden (keys typed at a game that cannot
  // be seen are not the player's moves).
  void queueKey(console::Key key);
  bool haveKey() const { return !keys_.empty(); }
  // The game cannot be seen (or can again): the clock stops (or goes on), frames wait.
  // Returns whether that changed anything.
  bool setHidden(bool hidden);
  // Draws the frame as it is now, unless there is none or the game is hidden.
  void drawFrame();
  // The blink's phase now, kept as the phase drawn.
  bool takeBlinkPhase();
  // The phase the blinking cells were drawn in otherwise (a screenshot's).
  void drewBlinkPhase(bool on) { blinkOn_ = on; }

  const console::Screen& frame() const { return frame_; }
  bool haveFrame() const { return haveFrame_; }
  // For a front end's own stops (Ctrl-Z) on top of hiding.
  console::FreezableClock& clock() { return clock_; }

 private:
  bool waitLoop(double deadline, bool untilKey);
  double realNow() { return clock_.now(realNanos()); }
  // Ends the watched replay if the watcher asked to.
  void stopIfAsked();

  std::deque<console::Key> keys_;
  console::Screen frame_;
  bool haveFrame_ = false;
  bool blinkOn_ = true;
  bool hidden_ = false;
  console::FreezableClock clock_;
  std::atomic<console::RunPhase> phase_{console::RunPhase::Title};
  WatchPace pace_;
  bool stopAsked_ = false;
};

}  // namespace tarnwick::shell
