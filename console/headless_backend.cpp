// The headless backend: scripted keys on a virtual clock.
#include "console/headless_backend.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::console {

namespace {
constexpr double MicrosecondsPerSecond = 1e6;
constexpr std::int64_t MicrosecondsPerHundredth = 10'000;
}  // namespace

HeadlessBackend::HeadlessBackend(double startTimeOfDay) : startTimeOfDay_(startTimeOfDay) {}

void HeadlessBackend::pushKey(const Key& key) { pushKeyAt(now_, key); }

void HeadlessBackend::pushKeys(std::initializer_list<Key> keys) {
  for (const Key& key : keys) pushKey(key);
}

void HeadlessBackend::pushKeyAt(double at, const Key& key) {
  // After every key due at the same time or earlier, so keys keep the order they were given.
  auto place =
      std::upper_bound(script_.begin(), script_.end(), at,
                       [](double t, const ScriptedKey& scripted) { return t < scripted.at; });
  script_.insert(place, ScriptedKey{at, key});
}

void HeadlessBackend::present(const Screen& screen) {
  lastFrame_ = screen;
  ++presentCount_;
}

std::optional<Key> HeadlessBackend::readKey() {
  if (script_.empty() || script_.front().at > now_) return std::nullopt;
  Key key = script_.front().key;
  script_.pop_front();
  return key;
}

std::int32_t HeadlessBackend::hundredthsSinceMidnight() {
  // The virtual time is read to the microsecond first, so that a time of day given in
  // hundredths (43200.29) counts as that many, whatever its binary form.
  const std::int64_t micros = std::llround((startTimeOfDay_ + now_) * MicrosecondsPerSecond);
  std::int64_t hundredths = micros / MicrosecondsPerHundredth;
  if (micros < 0 && micros % MicrosecondsPerHundredth != 0) --hundredths;
  hundredths %= HundredthsPerDay;
  if (hundredths < 0) hundredths += HundredthsPerDay;
  return static_cast<std::int32_t>(hundredths);
}

void HeadlessBackend::sleepUntil(double deadline) {
  ++sleepCount_;
  if (onWait) onWait(*this, deadline);
  now_ = std::max(now_, deadline);
}

bool HeadlessBackend::waitForKey(double deadline) {
  if (onWait) onWait(*this, deadline);
  if (script_.empty()) {
    if (deadline == Forever) throw ScriptExhausted();
    now_ = std::max(now_, deadline);
    return false;
  }
  const double due = script_.front().at;
  if (due <= deadline) {
    now_ = std::max(now_, due);
    return true;
  }
  now_ = std::max(now_, deadline);
  return false;
}

}  // namespace tarnwick::console
