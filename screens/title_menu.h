// The title menu and the speed setting screen.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tarnwick::screens {

// Sets speedDelay to 100, shows the menu and returns when the player starts the game ("s" or
// "S"); "p", "g" and "a" open the speed, rules and About screens, after which the menu is drawn
// anew; other keys are ignored without a redraw. "q" says goodbye and ends the program
// (throws console::ProgramEnd). Blocks on the keyboard between keys; never spins.
void showTitleMenu(std::int16_t& speedDelay, std::int16_t& speedStep, console::Console& console);

// Clears the screen, shows the speed text and waits for a digit: sets speedDelay and speedStep
// from its row of the speed table and echoes it behind the prompt. Other keys are ignored;
// Escape shows the farewell on row 1 and ends the program (throws console::ProgramEnd).
void chooseSpeed(std::int16_t& speedDelay, std::int16_t& speedStep, console::Console& console);

}  // namespace tarnwick::screens
