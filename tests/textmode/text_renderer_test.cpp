// The text renderer: glyph pixels in the PC's colours, blink, and drawing only what changed.
#include "frontends/textmode/text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/colours.h"
#include "console/cp437.h"
#include "frontends/textmode/pc_palette.h"
#include "frontends/textmode/psf_font.h"
#include "textmode/psf_builder.h"

namespace tarnwick::textmode {
namespace {

using console::Screen;
namespace colour = console::colour;

constexpr std::uint8_t WallGlyph = 177, ShipGlyph = 157;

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
  Cp437Load glyphs = cp437GlyphsOf(*font.font);
  return std::move(*glyphs.glyphs);
}

Cp437Glyphs debianGlyphs() {
  Cp437Load load = loadCp437Glyphs(DefaultFontPath);
  if (!load.glyphs) throw std::runtime_error(load.error + " (install console-data)");
  return std::move(*load.glyphs);
}

// A screen of one cell `code` in `foreground` on `background` at (row, column), the rest blank.
Screen oneCell(int row, int column, std::uint8_t code, int foreground, int background) {
  Screen screen;
  screen.moveCursor(row, column);
  screen.setColor(foreground, background);
  screen.putGlyph(code);
  return screen;
}

// Whether the cell at (row, column) shows `code`'s glyph in `ink` on `paper`, pixel by pixel.
::testing::AssertionResult shows(const TextRenderer& renderer, int row, int column,
                                 std::uint8_t code, std::uint32_t ink, std::uint32_t paper) {
  const Cp437Glyphs& glyphs = renderer.glyphs();
  const int left = (column - 1) * glyphs.width(), top = (row - 1) * glyphs.height();
  for (int y = 0; y < glyphs.height(); ++y) {
    for (int x = 0; x < glyphs.width(); ++x) {
      const std::uint32_t wanted = glyphs.lit(code, x, y) ? ink : paper;
      const std::uint32_t got =
          renderer.pixels()[static_cast<std::size_t>((top + y) * renderer.width() + left + x)];
      if (got != wanted) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") of cell " << row << "," << column << " is "
               << std::hex << got << ", not " << wanted;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TextRenderer, ThePictureIs640By400AndStartsBlack) {
  const TextRenderer renderer(patternGlyphs());
  EXPECT_EQ(renderer.width(), 640);
  EXPECT_EQ(renderer.height(), 400);
  ASSERT_EQ(renderer.pixels().size(), 640u * 400u);
  EXPECT_TRUE(
      std::ranges::all_of(renderer.pixels(), [](std::uint32_t p) { return p == 0xFF000000u; }));
  // Another font size gives another picture: a glyph to a cell, nothing between them.
  const TextRenderer small(patternGlyphs(6, 10));
  EXPECT_EQ(small.width(), 480);
  EXPECT_EQ(small.height(), 250);
}

// The cells the game's screens are made of, in Debian's console font.
TEST(TextRenderer, CellsOfTheGameInTheConsoleFont) {
  struct Case {
    const char* name;
    std::uint8_t code;
    int foreground, background;
    std::uint32_t ink, paper;
  };
  const Case cases[] = {
      {"a letter in white on black", 'A', colour::White, colour::Black, 0xFFAAAAAA, 0xFF000000},
      {"the wall, brown on black", WallGlyph, colour::Brown, colour::Black, 0xFFAA5500, 0xFF000000},
      {"the ship, bright white", ShipGlyph, colour::BrightWhite, colour::Black, 0xFFFFFFFF,
       0xFF000000},
      {"a bright colour on black", 'G', colour::Yellow, colour::Black, 0xFFFFFF55, 0xFF000000},
      {"light cyan on blue", '#', colour::LightCyan, colour::Blue, 0xFF55FFFF, 0xFF0000AA},
  };
  TextRenderer renderer(debianGlyphs());
  for (const Case& c : cases) {
    renderer.update(oneCell(12, 40, c.code, c.foreground, c.background), true);
    EXPECT_TRUE(shows(renderer, 12, 40, c.code, c.ink, c.paper)) << c.name;
    EXPECT_TRUE(shows(renderer, 12, 41, ' ', 0xFFAAAAAA, 0xFF000000)) << c.name;
  }
  // The glyphs are the font's own: the wall is the checkerboard of medium shade.
  EXPECT_EQ(renderer.glyphs().row(WallGlyph, 0), 0xAAu);  // 0x55, leftmost pixel first
  EXPECT_EQ(renderer.glyphs().row(WallGlyph, 1), 0x55u);
}

TEST(TextRenderer, ABlinkingCellShowsInOnePhaseAndIsBlankInTheOther) {
  TextRenderer renderer(debianGlyphs());
  // The alien cruiser: blinking white, 23.
  const Screen screen = oneCell(5, 7, 2, colour::White + colour::Blink, colour::Black);
  renderer.update(screen, true);
  EXPECT_TRUE(shows(renderer, 5, 7, 2, 0xFFAAAAAA, 0xFF000000));
  EXPECT_EQ(renderer.blinkingCells(), 1);
  const std::span<const PixelRect> off = renderer.update(screen, false);
  ASSERT_EQ(off.size(), 1u);  // only the blinking cell is drawn again
  EXPECT_EQ(off[0], (PixelRect{48, 64, 8, 16}));
  EXPECT_TRUE(shows(renderer, 5, 7, ' ', 0xFFAAAAAA, 0xFF000000));
  EXPECT_EQ(renderer.update(screen, false).size(), 0u);
  renderer.update(screen, true);
  EXPECT_TRUE(shows(renderer, 5, 7, 2, 0xFFAAAAAA, 0xFF000000));
}

TEST(TextRenderer, EachColourIsThePcs) {
  const std::uint32_t expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                      0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  Screen screen;
  for (int colour = 0; colour < 16; ++colour) {
    screen.moveCursor(1, colour + 1);
    screen.setColor(colour, 1);
    screen.putGlyph('A');
    if (colour < 8) {
      screen.moveCursor(2, colour + 1);
      screen.setColor(15, colour);
      screen.putGlyph('A');
    }
  }
  TextRenderer renderer(patternGlyphs());
  renderer.update(screen, true);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(pcColour(colour), expected[colour]);
    EXPECT_TRUE(shows(renderer, 1, colour + 1, 'A', expected[colour], expected[1]))
        << "foreground " << colour;
    if (colour < 8) {
      EXPECT_TRUE(shows(renderer, 2, colour + 1, 'A', 0xFFFFFFFF, expected[colour]))
          << "background " << colour;
    }
  }
}

TEST(TextRenderer, DrawsOnlyWhatChangedAndSaysWhere) {
  TextRenderer renderer(patternGlyphs());
  Screen screen;
  const std::span<const PixelRect> first = renderer.update(screen, true);
  ASSERT_EQ(first.size(), 25u);  // every row, whole
  EXPECT_EQ(first[24], (PixelRect{0, 384, 640, 16}));
  EXPECT_TRUE(renderer.update(screen, true).empty());

  // Cells a gap of two apart share a rectangle; three apart they do not.
  screen.moveCursor(3, 5);
  screen.printRaw("a");
  screen.moveCursor(3, 8);
  screen.printRaw("b");
  screen.moveCursor(3, 12);
  screen.printRaw("c");
  screen.moveCursor(25, 80);
  screen.putGlyph('d');
  const std::span<const PixelRect> changed = renderer.update(screen, true);
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0], (PixelRect{32, 32, 32, 16}));  // columns 5..8
  EXPECT_EQ(changed[1], (PixelRect{88, 32, 8, 16}));   // column 12
  EXPECT_EQ(changed[2], (PixelRect{632, 384, 8, 16}));
  EXPECT_TRUE(shows(renderer, 3, 8, 'b', 0xFFAAAAAA, 0xFF000000));

  renderer.invalidate();
  EXPECT_EQ(renderer.update(screen, true).size(), 25u);
}

TEST(TextRenderer, DrawingTheChangesGivesTheWholePicture) {
  // A scrolling screen drawn by changes only, blinking cells and all, must match one
  // drawn whole each time.
  const Cp437Glyphs glyphs = patternGlyphs();
  TextRenderer byChanges(glyphs);
  Screen screen;
  for (int frame = 0; frame < 40; ++frame) {
    screen.moveCursor(24, 1);
    for (int column = 1; column <= 80; ++column) {
      const int n = frame * 7 + column;
      screen.setColor((n % 11 == 0 ? colour::Blink : 0) + n % 16, n % 8);
      screen.putGlyph(static_cast<std::uint8_t>(n % 5 == 0 ? WallGlyph : 32 + n % 90));
    }
    screen.lineEnd();  // rows 1..24 move up
    screen.moveCursor(25, 1 + frame % 80);
    screen.setColor(15, 1);
    screen.putGlyph(static_cast<std::uint8_t>('0' + frame % 10));
    const bool blinkOn = (frame / 3) % 2 == 0;
    byChanges.update(screen, blinkOn);

    TextRenderer whole(glyphs);
    whole.update(screen, blinkOn);
    ASSERT_TRUE(std::ranges::equal(byChanges.pixels(), whole.pixels())) << "frame " << frame;
  }
}

}  // namespace
}  // namespace tarnwick::textmode
