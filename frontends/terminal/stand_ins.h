// Stand-ins for the code page 437 glyphs that a terminal's locale cannot write.
#pragma once

#include <cstdint>

namespace tarnwick::terminal {

// A terminal's alternate character (the letter of its acsc entry) where one fits, else an
// ASCII look-alike. The game's own glyphs stay apart: wall (177) a checker board, ship
// (157) 'Y', scout (1) 'o', cruiser (2) '@', geod (15) '*', black hole (248) a degree
// sign, trail (249) '.', wreck (254) a block.
struct StandIn {
  char acs;    // 0: none
  char ascii;  // always set; also what the last frame prints
};

StandIn standInFor(std::uint8_t code);

// Whether the current locale can write the character.
bool localeCanWrite(char32_t c);

}  // namespace tarnwick::terminal
