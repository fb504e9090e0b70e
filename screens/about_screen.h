// The About page: 25 lines of prose about the game.
#pragma once

#include <array>
#include <string_view>

#include "console/console.h"

namespace tarnwick::screens {

// The page's 25 lines, each exactly 76 characters.
const std::array<std::string_view, 25>& aboutPageLines();

// Clears the screen, prints the page on rows 1..25 without scrolling and waits for any key.
// Leaves the screen as is.
void showAbout(console::Console& console);

}  // namespace tarnwick::screens
