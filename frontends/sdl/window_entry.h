// The window's entry in the table of front ends.
#pragma once

#include "console/front_end.h"

namespace tarnwick::sdl {

// "window": shown where there is a display to open it on (or SDL_VIDEODRIVER names a
// driver); opens with runInWindow, throwing console::FrontEndUnavailable when it cannot.
extern const console::FrontEndEntry WindowEntry;

}  // namespace tarnwick::sdl
