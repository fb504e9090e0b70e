// What a screen reader is given of the game's screen: the text screens (the title menu and
// its screens, the screens between pits, the hall of fame and its questions) line by line,
// and nothing of a pit in play, which changes every turn and reads as noise.
#pragma once

#include <string>

#include "console/screen.h"

namespace tarnwick::web {

// Whether `screen` is a pit in play: the status line stands on row 25 ("level", "SCORE" and
// "strength" where every turn draws them). Every other screen clears row 25 first.
bool showsPit(const console::Screen& screen);

// The 25 rows of `screen` as a screen reader should read them, in UTF-8, a "\n" between
// rows: each without its outer spaces and with every run of spaces inside as one (the
// screens align their texts with spaces); an empty text for a pit in play.
std::string spokenText(const console::Screen& screen);

}  // namespace tarnwick::web
