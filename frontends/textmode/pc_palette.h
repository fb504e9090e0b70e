// The sixteen colours of the PC's text screen as the window and the page show them (ARGB8888).
#pragma once

#include <array>
#include <cstdint>

namespace tarnwick::textmode {

// Colour 0..15 of a cell, opaque, as 0xAARRGGBB: the CGA/VGA values, where the dark
// colours use 0xAA, the bright ones add 0x55, and brown (6) has its green halved.
inline constexpr std::array<std::uint32_t, 16> PcPalette = {
    0xFF000000,  // 0 black
    0xFF0000AA,  // 1 blue
    0xFF00AA00,  // 2 green
    0xFF00AAAA,  // 3 cyan
    0xFFAA0000,  // 4 red
    0xFFAA00AA,  // 5 magenta
    0xFFAA5500,  // 6 brown
    0xFFAAAAAA,  // 7 light grey
    0xFF555555,  // 8 dark grey
    0xFF5555FF,  // 9 light blue
    0xFF55FF55,  // 10 light green
    0xFF55FFFF,  // 11 light cyan
    0xFFFF5555,  // 12 light red
    0xFFFF55FF,  // 13 light magenta
    0xFFFFFF55,  // 14 yellow
    0xFFFFFFFF,  // 15 white
};

// The colour of `index`, taken modulo 16.
constexpr std::uint32_t pcColour(int index) {
  return PcPalette[static_cast<std::size_t>(index & 15)];
}

}  // namespace tarnwick::textmode
