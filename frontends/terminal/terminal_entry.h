// The terminal's entry in the table of front ends.
#pragma once

#include "console/front_end.h"

namespace tarnwick::terminal {

// "terminal": shown where standard input and output are both a terminal; opens with
// runOnTerminal.
extern const console::FrontEndEntry TerminalEntry;

}  // namespace tarnwick::terminal
