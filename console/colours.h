// The PC's sixteen text colours by name, and the blink bit: the numbers setColor takes.
#pragma once

#include <cstdint>

namespace tarnwick::console::colour {

// Foregrounds 0..15; backgrounds are 0..7. 7 is the screen's ordinary white (a light
// grey), 15 its bright white.
inline constexpr std::uint8_t Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5,
                              Brown = 6, White = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10,
                              LightCyan = 11, LightRed = 12, LightMagenta = 13, Yellow = 14,
                              BrightWhite = 15;
// Added to a foreground, the cell blinks (23 is blinking white).
inline constexpr std::uint8_t Blink = 16;
// Foregrounds of 8 and up are the bright half of the palette.
inline constexpr std::uint8_t Bright = 8;

}  // namespace tarnwick::console::colour
