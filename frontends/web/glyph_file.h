// The font as the browser page loads it: the 256 code page 437 glyphs of an 8-pixel-wide
// font, made from the PSF font at build time, so the page needs neither zlib nor the
// font's Unicode table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frontends/textmode/cp437_glyphs.h"

namespace tarnwick::web {

// The form: glyph after glyph in code order, one byte a pixel row from the top, the
// leftmost pixel in the top bit (as in a PSF file): 256 x height bytes and nothing else.
inline constexpr int GlyphFileWidth = 8;
inline constexpr int GlyphFileMostRows = 64;

// The file of `glyphs`, which must be GlyphFileWidth wide and at most GlyphFileMostRows
// high; empty otherwise.
std::vector<std::uint8_t> glyphFileOf(const textmode::Cp437Glyphs& glyphs);

// The glyphs of a file in that form; nothing when its size is not 256 glyphs of 1 to
// GlyphFileMostRows rows.
std::optional<textmode::Cp437Glyphs> glyphsOfFile(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::web
