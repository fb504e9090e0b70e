// The headless backend: scripted keys on a virtual clock.
#include "console/headless_backend.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::console {

namespace {
constexpr double SecondsPerDay = 86400.0;
}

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

double HeadlessBackend::secondsSinceMidnight() {
  return std::fmod(startTimeOfDay_ + now_, SecondsPerDay);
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
