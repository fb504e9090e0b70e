// The text screen drawn into pixels: each cell's glyph in the PC's colours, only the cells
// that changed, into an ARGB8888 picture of 80 x 25 glyphs (640 x 400 with the 8 x 16 font).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/frame_diff.h"
#include "console/screen.h"
#include "frontends/textmode/cp437_glyphs.h"
#include "frontends/textmode/fetch_ahead.h"

namespace tarnwick::textmode {

// A rectangle of pixels; width or height 0 for none.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// Draws with one glyph width to a column, no ninth column: with the 8 x 16 font the
// shade walls (176..178) stay unbroken across cells. Foreground 0..15 and background 0..7
// from the PC palette; a blinking cell is blank, in its background, in the off phase.
class TextRenderer {
 public:
  explicit TextRenderer(Cp437Glyphs glyphs);

  int cellWidth() const { return glyphs_.width(); }
  int cellHeight() const { return glyphs_.height(); }
  int width() const { return console::ScreenColumns * cellWidth(); }
  int height() const { return console::ScreenRows * cellHeight(); }
  // width() x height() pixels, row after row, 0xAARRGGBB; black until drawn.
  std::span<const std::uint32_t> pixels() const { return pixels_; }
  const Cp437Glyphs& glyphs() const { return glyphs_; }

  // Draws the cells of `screen` that look different, in blink phase `blinkOn`, from what
  // was drawn last (every cell the first time and after invalidate). Returns the
  // rectangles of pixels drawn: one per run of changed cells in a row, runs a cell or two
  // apart joined; none when nothing changed.
  std::span<const PixelRect> update(const console::Screen& screen, bool blinkOn);
  // The next update draws every cell.
  void invalidate() { diff_.invalidate(); }
  // What the cell at `index` (console::cellIndex) shows since the last update.
  const console::ShownCell& drawn(std::size_t index) const { return diff_.drawn(index); }
  // Blinking cells on the last screen: only while there are some does the blink redraw.
  int blinkingCells() const { return diff_.blinkingCells(); }

 private:
  std::uint32_t* cellPixels(std::size_t index);  // the top left pixel of cell `index`
  void drawCell(std::size_t index, const console::ShownCell& cell);

  Cp437Glyphs glyphs_;
  std::vector<std::uint32_t> pixels_;
  console::FrameDiff diff_;
  std::vector<PixelRect> rects_;
  FetchAhead fetch_;
};

}  // namespace tarnwick::textmode
