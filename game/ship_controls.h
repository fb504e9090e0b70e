// The ship's controls: the key of the turn, the eight one-step moves, the pause, Escape.
#pragma once

#include <cstdint>
#include <string>

#include "common/game_types.h"
#include "console/console.h"

namespace tarnwick::game {

// Acts on the turn's key: an extended key moves one step (the three downward ones add 1 to
// depth first); a one-character key costs 100 points, refunded for all but the six shifted
// double moves; "P"/"p" pauses until a new "P"/"p" is polled; Escape sets PlayerQuit.
void handleKey(const std::string& lastKey, std::int16_t& shipRow, std::int16_t& shipCol,
               std::int16_t& depth, float& score, EndReason& endReason, console::Console& console);

// One step each; a coordinate changes only while strictly inside its limit (rows 2..23,
// columns 1..80), the two axes independently.
void moveUp(std::int16_t& row, std::int16_t& column);
void moveDown(std::int16_t& row, std::int16_t& column);
void moveLeft(std::int16_t& row, std::int16_t& column);
void moveRight(std::int16_t& row, std::int16_t& column);
void moveUpLeft(std::int16_t& row, std::int16_t& column);
void moveUpRight(std::int16_t& row, std::int16_t& column);
void moveDownLeft(std::int16_t& row, std::int16_t& column);
void moveDownRight(std::int16_t& row, std::int16_t& column);

}  // namespace tarnwick::game
