// The 24-bit generator and its reseed from the timer.
#include "console/random_generator.h"

#include <cstring>

namespace tarnwick::console {

namespace {
constexpr std::uint32_t Multiplier = 214013;
constexpr std::uint32_t Increment = 2531011;
constexpr std::uint32_t StateMask = 0xFFFFFF;
constexpr float StateRange = 16777216.0f;  // 2^24
}  // namespace

float RandomGenerator::uniform() {
  state_ = (state_ * Multiplier + Increment) & StateMask;
  return static_cast<float>(state_) / StateRange;  // exact: both fit in 24 bits
}

void RandomGenerator::reseed(double t) {
  // The bits of t as an 8-byte real (memcpy: what std::bit_cast does, on every library).
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof t);
  std::memcpy(&bits, &t, sizeof bits);
  const auto high = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto next = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  state_ = ((high ^ next) << 8) | (state_ & 0xFF);
}

}  // namespace tarnwick::console
