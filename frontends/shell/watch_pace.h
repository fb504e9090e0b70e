// The pace of a watched replay: how fast the game clock runs against the front end's own
// clock (x1, x2, x4, x8, or as fast as the program goes) and whether it stands still. The
// replay's recorded inputs still drive the game: the pace changes only when its waits end,
// never what it shows or where it ends.
#pragma once

#include <mutex>
#include <string>

namespace tarnwick::shell {

class WatchPace {
 public:
  // The speeds + and - step through, then as fast as it goes.
  static constexpr int Speeds[] = {1, 2, 4, 8};
  static constexpr int FlatOut = 0;  // speed() as fast as it goes

  // The game clock at `real` seconds on the front end's clock. Never less than a value
  // returned before for an earlier `real`. Thread-safe (the audio thread reads it).
  double gameTime(double real) const;
  // The real seconds from `real` until the game clock reaches `deadline`: 0 when it is
  // there or the pace is flat out, infinite while paused.
  double realSecondsUntil(double deadline, double real) const;
  // Flat out: the game clock is at `deadline` from `real` on, if it was behind.
  void reach(double deadline, double real);

  // The watcher's controls, at `real`. Each keeps the game clock where it is.
  void faster(double real);
  void slower(double real);
  void togglePause(double real);
  // x1 and running again, from `real` on (a new replay starts so).
  void reset(double real);

  int speed() const;  // one of Speeds, or FlatOut
  bool paused() const;
  bool flatOut() const { return speed() == FlatOut; }
  // What a title or a hint line shows: "replay x4", "replay max", "replay x2, paused".
  std::string text() const;

 private:
  // From `real` on the clock runs at the pace set after this.
  void anchor(double real);
  double rate() const;

  mutable std::mutex mutex_;
  double anchorReal_ = 0;  // the real time and the game time of the last change
  double anchorGame_ = 0;
  int step_ = 0;  // into Speeds; std::size(Speeds) is flat out
  bool paused_ = false;
};

}  // namespace tarnwick::shell
