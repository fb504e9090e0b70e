// A backend without a terminal: scripted keys, a virtual clock that moves only when the
// program waits, no output but the last frame kept. Every test above the terminal runs
// on it, and so do headless replays.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "console/backend.h"

namespace tarnwick::console {

// Thrown when the program waits for a key with no scripted key left and no wait hook
// that adds one: the run ends instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("headless key script used up while waiting for a key") {}
};

class HeadlessBackend : public Backend {
 public:
  struct ScriptedKey {
    double at;  // virtual time from which the key is waiting
    Key key;
  };

  // Virtual time of day at clock 0, in seconds since midnight (timerSeconds adds the
  // virtual clock to it).
  explicit HeadlessBackend(double startTimeOfDay = 43200.0);

  // Keys waiting from now on, in order.
  void pushKey(const Key& key);
  void pushKeys(std::initializer_list<Key> keys);
  // A key that becomes available at virtual time `at` (keys stay in time order).
  void pushKeyAt(double at, const Key& key);
  std::size_t pendingKeys() const { return script_.size(); }

  // Called at the start of every sleepUntil and waitForKey, before the clock moves, with
  // the time the program waits for (Forever for a key wait). A test may push keys or
  // inspect the last frame there.
  std::function<void(HeadlessBackend&, double deadline)> onWait;

  const Screen& lastFrame() const { return lastFrame_; }
  int presentCount() const { return presentCount_; }
  int sleepCount() const { return sleepCount_; }

  void present(const Screen& screen) override;
  std::optional<Key> readKey() override;
  double now() override { return now_; }
  std::int32_t hundredthsSinceMidnight() override;
  void sleepUntil(double deadline) override;
  bool waitForKey(double deadline) override;

 private:
  std::deque<ScriptedKey> script_;
  double now_ = 0;
  double startTimeOfDay_;
  Screen lastFrame_;
  int presentCount_ = 0;
  int sleepCount_ = 0;
};

}  // namespace tarnwick::console
