// The pit wall generator: the shape of each new row, and its drawing on row 24.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tarnwick::pit {

// Works out the newest row from depth (1..) and gapBase (0..12): sets leftWall and
// gapWidth. Draws exactly one random number.
void generatePitRow(const std::int16_t& depth, const std::int16_t& gapBase, std::int16_t& leftWall,
                    std::int16_t& gapWidth, console::Console& console);

// Prints the row on row 24 in colour 5 with a line end, so rows 1..24 scroll up by one
// and the row comes to rest on row 23. Leaves colour 7.
void drawPitRow(const std::int16_t& leftWall, const std::int16_t& gapWidth,
                console::Console& console);

}  // namespace tarnwick::pit
