// The title menu and the speed setting screen.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tarnwick::screens {

// Sets speedDelay to 100, shows the menu and returns when the player starts the game;
// the speed, rules and About screens are opened from it. "q" ends the program.
void showTitleMenu(std::int16_t& speedDelay, std::int16_t& speedStep, console::Console& console);

// Sets speedDelay and speedStep from the digit typed; Escape ends the program.
void chooseSpeed(std::int16_t& speedDelay, std::int16_t& speedStep, console::Console& console);

}  // namespace tarnwick::screens
