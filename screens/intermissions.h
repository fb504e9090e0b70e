// The screens between pits and games.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace tarnwick::screens {

// The pit-completed screen with its tune; returns after a key, the screen cleared.
void showPitCompleted(const std::int16_t& pitNumber, console::Console& console);
// The ship-lost screen; returns after a key, the screen cleared.
void showShipLost(console::Console& console);
// The summary after Escape; playAgain = 0 for Escape, 1 for any other key.
void showEscapeSummary(const std::int16_t& pitNumber, const float& score, const std::int16_t& strength,
                       std::int16_t& playAgain, console::Console& console);
// The play-again question over the hall of fame; againAnswer = "Y" or "N".
void askPlayAgain(std::string& againAnswer, console::Console& console);

}  // namespace tarnwick::screens
