// The per-pit parameters.
#include "game/pit_parameters.h"

#include <algorithm>
#include <limits>

namespace tarnwick::game {

namespace {
// Turns a pit number and the speed settings into three pit values, saturating each to 16 bits; two
// of them then get a floor.
constexpr std::int32_t Int16Max = std::numeric_limits<std::int16_t>::max();

std::int16_t clampToInt16(std::int32_t value) {
  return static_cast<std::int16_t>(
      std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(), Int16Max));
}
}  // namespace

void setPitParameters(const std::int16_t& pitNumber, std::int16_t& gapBase, std::int16_t& turnDelay,
                      std::int16_t& spawnBias, const std::int16_t& speedDelay,
                      const std::int16_t& speedStep) {
  const std::int32_t pit = pitNumber;
  // Pit 1 gives 12 and pit 5 gives 0; from pit 6 on the value is negative until the floor below
  // lifts it.
  gapBase = clampToInt16(15 - 3 * pit);
  spawnBias = clampToInt16(17 * pit - 17);
  turnDelay = clampToInt16(std::int32_t{speedDelay} - pit * speedStep);
  if (turnDelay <= 0) turnDelay = 1;
  if (gapBase < 0) gapBase = 0;
}

}  // namespace tarnwick::game
