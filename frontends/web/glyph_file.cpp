// The page's font form, written and read.
#include "frontends/web/glyph_file.h"

namespace tarnwick::web {

namespace {
constexpr std::size_t Glyphs = 256;
constexpr int TopBit = GlyphFileWidth - 1;
}  // namespace

std::vector<std::uint8_t> glyphFileOf(const textmode::Cp437Glyphs& glyphs) {
  // A font that passes gives at least 256 bytes, so an empty result can only mean refusal, which
  // is how the font tool tells.
  if (glyphs.width() != GlyphFileWidth || glyphs.height() < 1 ||
      glyphs.height() > GlyphFileMostRows)
    return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(Glyphs * static_cast<std::size_t>(glyphs.height()));
  for (std::size_t code = 0; code < Glyphs; ++code) {
    for (int y = 0; y < glyphs.height(); ++y) {
      std::uint8_t row = 0;
      for (int x = 0; x < GlyphFileWidth; ++x) {
        // Column 0 goes to bit 7 and column 7 to bit 0: a row with only its two leftmost pixels
        // lit becomes 0xC0.
        if (glyphs.lit(static_cast<std::uint8_t>(code), x, y)) row |= 1u << (TopBit - x);
      }
      bytes.push_back(row);
    }
  }
  return bytes;
}

std::optional<textmode::Cp437Glyphs> glyphsOfFile(std::span<const std::uint8_t> bytes) {
  // Zero is a multiple of 256 too, so empty input needs its own test; 4096 bytes give 16 rows.
  if (bytes.empty() || bytes.size() % Glyphs != 0) return std::nullopt;
  const std::size_t height = bytes.size() / Glyphs;
  if (height > static_cast<std::size_t>(GlyphFileMostRows)) return std::nullopt;
  std::vector<std::uint64_t> rows;
  rows.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    std::uint64_t row = 0;
    for (int x = 0; x < GlyphFileWidth; ++x) {
      // Mirrors the byte, since glyph rows in memory keep the leftmost pixel in bit 0: 0xC0
      // becomes 3.
      if ((byte >> (TopBit - x)) & 1) row |= std::uint64_t{1} << x;
    }
    rows.push_back(row);
  }
  return textmode::Cp437Glyphs(GlyphFileWidth, static_cast<int>(height), std::move(rows));
}

}  // namespace tarnwick::web
