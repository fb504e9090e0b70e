// The rule book: controls, the legend of the glyphs, the bonuses.
#pragma once

#include "console/console.h"

namespace tarnwick::screens {

// Clears the screen, prints the rule book (nothing scrolls) and waits for any key, a key
// already waiting included. Leaves the screen as is.
void showRules(console::Console& console);

}  // namespace tarnwick::screens
