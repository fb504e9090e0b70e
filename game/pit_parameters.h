// The per-pit parameters: channel width term, spawn bias and the turn's delay.
#pragma once

#include <cstdint>

namespace tarnwick::game {

// gapBase = 15 - 3 x pitNumber (at least 0), spawnBias = 17 x pitNumber - 17, turnDelay =
// speedDelay - pitNumber x speedStep (at least 1). The products are formed wide, so that
// pit numbers in the hundreds do not wrap.
void setPitParameters(const std::int16_t& pitNumber, std::int16_t& gapBase, std::int16_t& turnDelay,
                      std::int16_t& spawnBias, const std::int16_t& speedDelay,
                      const std::int16_t& speedStep);

}  // namespace tarnwick::game
