// The screens between pits and games.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace tarnwick::screens {

// The pit-completed screen: starts its tune, discards earlier keys, shows the prompt once at
// most one note is left queued, then returns after a key, the screen cleared.
void showPitCompleted(const std::int16_t& pitNumber, console::Console& console);
// The ship-lost screen: keys typed before its first line are discarded; returns after a key,
// the screen cleared.
void showShipLost(console::Console& console);
// The summary after Escape, keys typed before it discarded; playAgain = 0 for Escape, 1 for any
// other key. The summary stays on the screen.
void showEscapeSummary(const std::int16_t& pitNumber, const float& score,
                       const std::int16_t& strength, std::int16_t& playAgain,
                       console::Console& console);
// The play-again question over the hall of fame: waits for y or n in either case, ignoring
// every other key; againAnswer = "Y" or "N", echoed behind the question.
void askPlayAgain(std::string& againAnswer, console::Console& console);

}  // namespace tarnwick::screens
