// The 256 glyph bitmaps of code page 437 that the text screen is drawn with, one per code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::textmode {

class Cp437Glyphs {
 public:
  // Glyphs of `width` x `height` pixels (width 1..64): `rows` holds 256 * height rows, code
  // after code, pixel x of a row in bit x (1 << x). `missing` lists the codes the font had
  // no glyph of its own for, in order.
  Cp437Glyphs(int width, int height, std::vector<std::uint64_t> rows,
              std::vector<std::uint8_t> missing = {})
      : width_(width), height_(height), rows_(std::move(rows)), missing_(std::move(missing)) {
    rows_.resize(256 * static_cast<std::size_t>(height_));
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // Row `y` (0..height()-1) of code `code`'s glyph: bit x is lit for pixel x from the left.
  std::uint64_t row(std::uint8_t code, int y) const {
    return rows_[static_cast<std::size_t>(code) * static_cast<std::size_t>(height_) +
                 static_cast<std::size_t>(y)];
  }
  bool lit(std::uint8_t code, int x, int y) const { return ((row(code, y) >> x) & 1) != 0; }

  // The codes the font has no glyph for, in order; empty for a font that covers them all.
  const std::vector<std::uint8_t>& missingCodes() const { return missing_; }
  // missingCodes() for a person: "codes 1, 2, 176-178", or "" when none is missing.
  std::string describeMissing() const;

 private:
  int width_;
  int height_;
  std::vector<std::uint64_t> rows_;
  std::vector<std::uint8_t> missing_;
};

}  // namespace tarnwick::textmode
