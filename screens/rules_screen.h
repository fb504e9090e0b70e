// The rule book: controls, the legend of the glyphs, the bonuses.
#pragma once

#include "console/console.h"

namespace tarnwick::screens {

// Clears the screen, prints the rule book and waits for a key. Leaves the screen as is.
void showRules(console::Console& console);

}  // namespace tarnwick::screens
