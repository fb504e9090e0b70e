// The text renderer: glyph pixels in the PC's colours, blink, and drawing only what changed.
#include "frontends/sdl/text_renderer.h"

#include <gtest/gtest.h>

#include <array>

#include "console/cp437.h"
#include "psf_builder.h"

namespace tarnwick::sdl {
namespace {

using console::Cell;
using Cells = std::array<Cell, CellCount>;

// A font whose glyph for code c is glyph c of the pattern font, in W x H.
Cp437Glyphs patternGlyphs(int width = 8, int height = 16) {
  std::vector<testing::TableEntry> table(256);
  for (int g = 0; g < 256; ++g) {
    table[static_cast<std::size_t>(g)].singles =
        std::u32string(1, console::cp437ToUnicode(static_cast<std::uint8_t>(g)));
  }
  // Code 0 shows as a space too; glyph 0 gets a character of its own.
  table[0].singles = std::u32string(1, U'\u2603');
  const PsfLoad font = PsfFont::parse(testing::psf2(width, height, 256, table));
  Cp437Load glyphs = Cp437Glyphs::fromFont(*font.font);
  return std::move(*glyphs.glyphs);
}

int indexOf(int row, int column) { return (row - 1) * console::ScreenColumns + (column - 1); }

class TextRendererTest : public ::testing::Test {
 protected:
  TextRendererTest() : glyphs_(patternGlyphs()), renderer_(glyphs_) {}

  std::uint32_t pixel(int x, int y) const {
    return renderer_.pixels()[static_cast<std::size_t>(y * renderer_.width() + x)];
  }
  // Whether the cell at `index` shows `code` in `ink` on `paper`, pixel by pixel.
  ::testing::AssertionResult shows(int index, std::uint8_t code, std::uint32_t ink,
                                   std::uint32_t paper) const {
    const int left = (index % 80) * 8, top = (index / 80) * 16;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t wanted = glyphs_.lit(code, x, y) ? ink : paper;
        if (pixel(left + x, top + y) != wanted) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") of cell " << index << " is " << std::hex
                 << pixel(left + x, top + y) << ", not " << wanted;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  Cp437Glyphs glyphs_;
  TextRenderer renderer_;
  Cells cells_{};
};

TEST_F(TextRendererTest, TheScreenIs640By400AndStartsBlack) {
  EXPECT_EQ(renderer_.width(), 640);
  EXPECT_EQ(renderer_.height(), 400);
  EXPECT_EQ(renderer_.pitchBytes(), 2560);
  ASSERT_EQ(renderer_.pixels().size(), 640u * 400u);
  for (std::uint32_t p : renderer_.pixels()) ASSERT_EQ(p, 0xFF000000u);
  // Another font size gives another screen: a glyph to a cell, nothing between them.
  const TextRenderer small(patternGlyphs(6, 10));
  EXPECT_EQ(small.width(), 480);
  EXPECT_EQ(small.height(), 250);
}

TEST_F(TextRendererTest, EachColourIsThePcs) {
  // Foregrounds 0..15 on background 1, and each background under a full block.
  const std::uint32_t expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                      0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    cells_[static_cast<std::size_t>(colour)] = Cell{65, static_cast<std::uint8_t>(colour), 1};
    if (colour < 8)
      cells_[static_cast<std::size_t>(80 + colour)] =
          Cell{65, 15, static_cast<std::uint8_t>(colour)};
  }
  renderer_.drawAll(cells_, true);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_TRUE(shows(colour, 65, expected[colour], expected[1])) << "foreground " << colour;
    if (colour < 8) {
      EXPECT_TRUE(shows(80 + colour, 65, 0xFFFFFFFF, expected[colour])) << "background " << colour;
    }
  }
}

TEST_F(TextRendererTest, DrawsOnlyTheCellsItIsGiven) {
  for (Cell& cell : cells_) cell = Cell{177, 14, 4};
  const std::vector<int> changed = {indexOf(1, 1), indexOf(12, 40), indexOf(25, 80)};
  const PixelRect rect = renderer_.draw(cells_, changed, true);
  EXPECT_EQ(rect, (PixelRect{0, 0, 640, 400}));
  // Every pixel of a drawn cell is yellow ink or red paper; the rest stays black.
  int drawn = 0;
  for (std::uint32_t p : renderer_.pixels()) drawn += p != 0xFF000000u ? 1 : 0;
  EXPECT_EQ(drawn, 3 * 8 * 16);
  for (int index : changed) EXPECT_TRUE(shows(index, 177, 0xFFFFFF55, 0xFFAA0000));
  EXPECT_TRUE(shows(indexOf(12, 41), 65, 0xFF000000, 0xFF000000));  // untouched

  const std::vector<int> one = {indexOf(3, 5)};
  EXPECT_EQ(renderer_.draw(cells_, one, true), (PixelRect{32, 32, 8, 16}));
  const std::vector<int> none;
  EXPECT_TRUE(renderer_.draw(cells_, none, true).empty());
  const std::vector<int> outside = {-1, CellCount, 1 << 30};
  EXPECT_TRUE(renderer_.draw(cells_, outside, true).empty());
}

TEST_F(TextRendererTest, BlinkingCellsAreBlankInTheOffPhase) {
  cells_[0] = Cell{219, 16 + 12, 1};  // blinking light red on blue
  cells_[1] = Cell{219, 12, 1};       // the same, not blinking
  renderer_.drawAll(cells_, true);
  EXPECT_TRUE(shows(0, 219, 0xFFFF5555, 0xFF0000AA));
  renderer_.drawAll(cells_, false);
  EXPECT_TRUE(shows(0, 219, 0xFF0000AA, 0xFF0000AA));  // all background, whatever the font
  EXPECT_TRUE(shows(1, 219, 0xFFFF5555, 0xFF0000AA));
}

TEST_F(TextRendererTest, ColoursOutsideTheirRangeUseTheirLowBits) {
  // The screen keeps backgrounds 0..7; a stray high bit must not index past the palette.
  cells_[0] = Cell{65, 31, 15};
  renderer_.drawAll(cells_, true);
  EXPECT_TRUE(shows(0, 65, 0xFFFFFFFF, 0xFFAAAAAA));
}

TEST(ChangedCells, WhatLooksDifferent) {
  struct Case {
    const char* name;
    Cell before;
    bool beforeBlinkOn;
    Cell after;
    bool afterBlinkOn;
    bool changed;
  };
  const Case cases[] = {
      {"same", {65, 7, 0}, true, {65, 7, 0}, true, false},
      {"glyph", {65, 7, 0}, true, {66, 7, 0}, true, true},
      {"foreground", {65, 7, 0}, true, {65, 15, 0}, true, true},
      {"background", {65, 7, 0}, true, {65, 7, 1}, true, true},
      {"background of a space", {32, 7, 0}, true, {32, 7, 2}, true, true},
      {"blink phase of a steady cell", {65, 7, 0}, true, {65, 7, 0}, false, false},
      {"blink phase of a blinking cell", {65, 23, 0}, true, {65, 23, 0}, false, true},
      {"blinking cell in its off phase", {65, 23, 0}, false, {66, 23, 0}, false, false},
      {"hidden by blink, then a space", {65, 23, 0}, false, {32, 7, 0}, false, true},
      {"hidden by blink in another foreground", {65, 23, 0}, false, {65, 20, 0}, false, false},
      {"blink turned on in the on phase", {65, 7, 0}, true, {65, 23, 0}, true, false},
      {"blink turned on in the off phase", {65, 7, 0}, false, {65, 23, 0}, false, true},
  };
  for (const Case& c : cases) {
    Cells before{}, after{};
    before[1234] = c.before;
    after[1234] = c.after;
    const std::vector<int> changed = changedCells(before, c.beforeBlinkOn, after, c.afterBlinkOn);
    EXPECT_EQ(changed, c.changed ? std::vector<int>{1234} : std::vector<int>{}) << c.name;
  }
}

TEST(ChangedCells, DrawingTheChangesGivesTheFullPicture) {
  // A scrolling screen drawn by changes only, blinking cells and all, must match one
  // drawn whole each time.
  const Cp437Glyphs glyphs = patternGlyphs();
  TextRenderer byChanges(glyphs);
  Cells shown{};
  bool shownBlinkOn = true;
  byChanges.drawAll(shown, shownBlinkOn);
  Cells screen{};
  for (int frame = 0; frame < 40; ++frame) {
    // Rows move up one; a new bottom row of walls, some of it blinking.
    std::copy(screen.begin() + 80, screen.end() - 80, screen.begin());
    for (int column = 0; column < 80; ++column) {
      const int n = frame * 7 + column;
      screen[static_cast<std::size_t>(23 * 80 + column)] =
          Cell{static_cast<std::uint8_t>(n % 5 == 0 ? 177 : 32 + n % 90),
               static_cast<std::uint8_t>((n % 11 == 0 ? 16 : 0) + n % 16),
               static_cast<std::uint8_t>(n % 8)};
    }
    screen[24 * 80 + frame % 80] = Cell{static_cast<std::uint8_t>('0' + frame % 10), 15, 1};
    const bool blinkOn = (frame / 3) % 2 == 0;
    byChanges.draw(screen, changedCells(shown, shownBlinkOn, screen, blinkOn), blinkOn);
    shown = screen;
    shownBlinkOn = blinkOn;

    TextRenderer whole(glyphs);
    whole.drawAll(screen, blinkOn);
    ASSERT_TRUE(std::ranges::equal(byChanges.pixels(), whole.pixels())) << "frame " << frame;
  }
}

}  // namespace
}  // namespace tarnwick::sdl
