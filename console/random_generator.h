// The game's random generator: a 24-bit linear congruential generator and its reseed.
#pragma once

#include <cstdint>

namespace tarnwick::console {

// Where the console's random numbers come from: the generator itself, or a test's scripted
// draws standing in for it.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // The next value in [0, 1).
  virtual float uniform() = 0;
  // A new seed from the timer value t.
  virtual void reseed(double t) = 0;
};

class RandomGenerator : public RandomSource {
 public:
  static constexpr std::uint32_t StartState = 327680;

  // x := (x * 214013 + 2531011) mod 2^24, value x / 2^24.
  float uniform() override;

  // Puts the XOR of the two high 16-bit words of t (as an IEEE 754 double) into bits
  // 8..23 of the state; bits 0..7 stay.
  void reseed(double t) override;

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

 private:
  std::uint32_t state_ = StartState;
};

}  // namespace tarnwick::console
