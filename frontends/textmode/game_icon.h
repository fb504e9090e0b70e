// The game's icon, drawn from its own glyphs: the ship (code 157) in light blue in a channel
// between magenta pit walls (code 177), on black. The installed icons and the window's are
// the same picture.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontends/textmode/cp437_glyphs.h"

namespace tarnwick::textmode {

// The icon at `size` x `size` pixels, 0xAARRGGBB row after row, from an 8 x 16 font:
// multiples of 48 are the three-row pit (48 is its glyphs at their own size), other
// multiples of 32 the two-row one, each of their pixels a sharp block. Nothing for another
// size or a font of another cell size (the layout is made for 8 x 16).
std::optional<std::vector<std::uint32_t>> drawGameIcon(const Cp437Glyphs& glyphs, int size);

}  // namespace tarnwick::textmode
