// What the ship meets: the effects of the code read back under it.
#pragma once

#include <cstdint>

#include "common/game_types.h"
#include "console/console.h"

namespace tarnwick::pit {

// Strength - 1, a 60 Hz tone of 3 ticks, and the wall cell at the ship's place blanked.
void hitWall(std::int16_t& strength, const std::int16_t& shipRow, const std::int16_t& shipCol,
             console::Console& console);
// Strength - 10 and "MBT120GFE".
void hitScout(std::int16_t& strength, console::Console& console);
// endReason = CruiserCollision.
void hitCruiser(EndReason& endReason);
// Reseeds from the timer, score + 200, and "MBT120L32N55N57N55".
void collectGeod(float& score, console::Console& console);
// Reseeds from the timer, plays the black hole's tune and puts the ship on a row from 2
// to 22, in the channel the row scan finds (five cells past the last wall-to-open change
// at least), then plays the closing string. Prints nothing. A scan that would put the
// ship past column 80 (a cut through the right wall from column 76 on) keeps it in
// column 80.
void enterBlackHole(std::int16_t& shipRow, std::int16_t& shipCol, console::Console& console);

}  // namespace tarnwick::pit
