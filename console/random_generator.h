// The game's random generator: a 24-bit linear congruential generator and its reseed.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace tarnwick::console {

class RandomGenerator {
 public:
  static constexpr std::uint32_t StartState = 327680;

  // The next value in [0, 1): x := (x * 214013 + 2531011) mod 2^24, value x / 2^24.
  float uniform();

  // Puts the XOR of the two high 16-bit words of t (as an IEEE 754 double) into bits
  // 8..23 of the state; bits 0..7 stay.
  void reseed(double t);

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

  // A test's scripted draws: uniform() returns these first, in order, and leaves the
  // state alone meanwhile; then the generator resumes.
  void scriptValues(const std::vector<float>& values) {
    scripted_.assign(values.begin(), values.end());
  }
  std::size_t scriptedLeft() const { return scripted_.size(); }

 private:
  std::uint32_t state_ = StartState;
  std::deque<float> scripted_;
};

}  // namespace tarnwick::console
