// The seam for recorded runs: every value the console takes from outside passes here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/keys.h"

namespace tarnwick::console {

// Told each outside value as the console hands it to the game, in order.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void recordKey(const Key& key) = 0;              // a key poll's result, "" included
  virtual void recordEmptyPolls(std::uint64_t count) = 0;  // that many polls that gave ""
  virtual void recordTimer(double seconds) = 0;            // a timerSeconds result
  virtual void recordQueueCount(int count) = 0;            // a queuedNotes result
};

// Gives back recorded values in place of the outside ones. Asked for a kind of value other
// than the one it holds next, it throws ReplayMismatch; at its end, ReplayEnded.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual Key nextKey() = 0;
  virtual double nextTimer() = 0;
  virtual int nextQueueCount() = 0;
  // For a wait for a key: drops empty polls that come next in a row (some or all of them)
  // and says how many; 0 when the next input is not an empty poll. The recorded empty polls
  // of a wait stood only for the time the player took, so a replay need not poll them one
  // by one.
  virtual std::uint64_t skipEmptyPolls() { return 0; }
};

// The program asked for another input than the recording holds next.
class ReplayMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The recording has no more inputs: the recorded run ended (or was stopped) here.
class ReplayEnded : public std::runtime_error {
 public:
  ReplayEnded() : std::runtime_error("the recording ends here") {}
};

}  // namespace tarnwick::console
