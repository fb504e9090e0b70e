// The status line on row 25: spare ships, depth, score and strength.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tarnwick::game {

// Prints over row 25 in colour 15 without clearing it: a ship mark per spare ship from
// column 5, "level" and depth at 20, "SCORE" and score in seven columns at 40, "strength"
// and strength at 60. Leaves colour 7.
void showStatusLine(const std::int16_t& depth, const float& score, const std::int16_t& strength,
                    const std::int16_t& ships, console::Console& console);

}  // namespace tarnwick::game
