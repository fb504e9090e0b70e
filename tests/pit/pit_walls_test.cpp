// Tests of the pit wall generator and the drawing of a row.
#include "pit/pit_walls.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "common/game_types.h"
#include "support/headless_console.h"

namespace tarnwick::pit {
namespace {

using testing::HeadlessConsole;

// Draws that give each jitter: floor(4 sin(6.28 u)).
constexpr float JitterMinus4 = 0.75f;  // sin near -1
constexpr float JitterZero = 0.0f;
constexpr float JitterPlus3 = 0.25f;  // sin near +1

struct RowCase {
  const char* name;
  std::int16_t depth;
  std::int16_t gapBase;
  float draw;
  std::int16_t gapWidth;
  std::int16_t leftWall;
};

// The worked rows: gapWidth = gapBase + 6 + J + 2 floor(T), leftWall = floor(M) - gapWidth/2
// with halves to even.
constexpr RowCase WorkedRows[] = {
    {"depth 1, J -4 (floor M 40, taper 24)", 1, 12, JitterMinus4, 38, 21},
    {"depth 1, J 0", 1, 12, JitterZero, 42, 19},
    {"depth 1, J 3: 45 wide gives 18, not 17", 1, 12, JitterPlus3, 45, 18},
    {"depth 1, gapBase 0", 1, 0, JitterZero, 30, 25},
    {"depth 1, 39 wide gives 20, not 21", 1, 6, JitterPlus3, 39, 20},
    {"depth 100, J -4 (floor M 44, taper 4)", 100, 12, JitterMinus4, 18, 35},
    {"depth 100, J 0", 100, 12, JitterZero, 22, 33},
    {"depth 100, 25 wide gives 32", 100, 12, JitterPlus3, 25, 32},
    {"depth 100, gapBase 0", 100, 0, JitterZero, 10, 39},
    {"depth 499, J -4 (floor M 34, taper 2)", 499, 12, JitterMinus4, 16, 26},
    {"depth 499, J 0", 499, 12, JitterZero, 20, 24},
    {"depth 499, J 3", 499, 12, JitterPlus3, 23, 22},
    {"depth 499, gapBase 0", 499, 0, JitterZero, 8, 30},
    {"depth 155: M 44.9994 floors to 44", 155, 12, JitterZero, 20, 34},
    {"depth 2: taper 14 (floor M 41)", 2, 12, JitterZero, 32, 25},
    {"depth 20: taper 6 (T 3.0032, floor M 36)", 20, 12, JitterZero, 24, 24},
    {"depth 21: taper 4 (T 2.9670, floor M 35)", 21, 12, JitterZero, 22, 24},
    {"depth 148: taper 4 (T 2.0009, floor M 41)", 148, 12, JitterZero, 22, 30},
    {"depth 149: taper 2 (T 1.9987, floor M 43)", 149, 12, JitterZero, 20, 33},
    {"depth 1, last draw below 1: J -1", 1, 12, 0.99999994f, 41, 20},
};

TEST(GeneratePitRow, WorkedRows) {
  for (const RowCase& c : WorkedRows) {
    HeadlessConsole h;
    h.draws.script({c.draw, 0.5f});
    std::int16_t leftWall = -99;
    std::int16_t gapWidth = -99;
    generatePitRow(c.depth, c.gapBase, leftWall, gapWidth, h.console);
    EXPECT_EQ(gapWidth, c.gapWidth) << c.name;
    EXPECT_EQ(leftWall, c.leftWall) << c.name;
    EXPECT_EQ(h.draws.left(), 1u) << c.name << ": draws exactly one number";
  }
}

// Beyond the gapBase of play the clamps take effect, in their order.
constexpr RowCase ClampedRows[] = {
    {"left wall below 1 becomes 1 (floor M 33, 66 wide)", 342, 58, JitterZero, 66, 1},
    {"channel past 79 is pulled left (floor M 46, 68 wide)", 354, 60, JitterZero, 68, 11},
    {"both clamps: the second wins (79 wide)", 1, 46, JitterPlus3, 79, 0},
};

TEST(GeneratePitRow, ClampsApplyInOrder) {
  for (const RowCase& c : ClampedRows) {
    HeadlessConsole h;
    h.draws.script({c.draw});
    std::int16_t leftWall = 0;
    std::int16_t gapWidth = 0;
    generatePitRow(c.depth, c.gapBase, leftWall, gapWidth, h.console);
    EXPECT_EQ(gapWidth, c.gapWidth) << c.name;
    EXPECT_EQ(leftWall, c.leftWall) << c.name;
  }
}

// Every depth and gapBase of play, with draws for every jitter: the clamps never act (a
// clamped row would have leftWall 1 or end at column 79) and the drawn row is 80 cells
// of wall, channel and wall in colour 5.
TEST(GeneratePitRow, EveryRowOfPlayFitsWithoutClamping) {
  // One draw inside each jitter's range of u, -4 to 3, plus the ends of [0, 1).
  const std::array<float, 10> draws = {0.75f, 0.6f,  0.56f, 0.53f, 0.0f,
                                       0.02f, 0.06f, 0.1f,  0.25f, 0.99999994f};
  HeadlessConsole h;
  int minLeft = 100;
  int maxEnd = 0;
  for (std::int16_t depth = 1; depth <= 499; ++depth) {
    for (std::int16_t gapBase = 0; gapBase <= 12; ++gapBase) {
      for (float draw : draws) {
        h.draws.script({draw});
        std::int16_t leftWall = 0;
        std::int16_t gapWidth = 0;
        generatePitRow(depth, gapBase, leftWall, gapWidth, h.console);
        drawPitRow(leftWall, gapWidth, h.console);

        const std::string where = "depth " + std::to_string(depth) + ", gapBase " +
                                  std::to_string(gapBase) + ", u " + std::to_string(draw);
        ASSERT_GE(leftWall, 18) << where;
        ASSERT_LE(leftWall + gapWidth, 63) << where;
        ASSERT_GE(gapWidth, 4) << where;
        ASSERT_LE(gapWidth, 45) << where;
        minLeft = std::min<int>(minLeft, leftWall);
        maxEnd = std::max<int>(maxEnd, leftWall + gapWidth);
        for (int col = 1; col <= console::ScreenColumns; ++col) {
          const bool open = col > leftWall && col <= leftWall + gapWidth;
          const console::Cell& cell = h.console.screen().cell(23, col);
          ASSERT_EQ(cell.code, open ? 32 : glyph::WallGlyph) << where << ", column " << col;
          ASSERT_EQ(cell.foreground, 5) << where << ", column " << col;
        }
      }
    }
  }
  // The extremes of play are reached: the bounds above are tight.
  EXPECT_EQ(minLeft, 18);
  EXPECT_EQ(maxEnd, 63);
}

// The drawn jitter of many rows from the game's generator, against the shares of
// floor(4 sin(6.28 u)) for a uniform u: 23.0, 10.3, 8.6, 8.0, 8.0, 8.6, 10.3, 23.0 %.
TEST(GeneratePitRow, JitterSharesMatchAUniformDraw) {
  const std::array<double, 8> expected = {0.230, 0.103, 0.086, 0.080, 0.080, 0.086, 0.103, 0.230};
  constexpr int Rows = 200000;
  constexpr std::int16_t Depth = 300;  // taper 2, so gapWidth = 12 + 6 + J + 2
  constexpr std::int16_t GapBase = 12;
  std::array<int, 8> counts{};
  HeadlessConsole h;
  for (std::uint32_t seed : {327680u, 1u, 0xABCDEFu, 0x5A5A5Au}) {
    h.console.random().setState(seed);
    for (int i = 0; i < Rows / 4; ++i) {
      std::int16_t leftWall = 0;
      std::int16_t gapWidth = 0;
      generatePitRow(Depth, GapBase, leftWall, gapWidth, h.console);
      const int jitter = gapWidth - (GapBase + 6 + 2);
      ASSERT_GE(jitter, -4);
      ASSERT_LE(jitter, 3);
      ++counts[static_cast<std::size_t>(jitter + 4)];
    }
  }
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double share = static_cast<double>(counts[k]) / Rows;
    // Five standard deviations of a share over this many rows, plus the table's rounding.
    const double tolerance = 5 * std::sqrt(expected[k] * (1 - expected[k]) / Rows) + 0.0005;
    EXPECT_NEAR(share, expected[k], tolerance) << "J = " << static_cast<int>(k) - 4;
  }
}

// Each row of the screen gets its own letter, so a scroll shows how far it went.
void fillRows(HeadlessConsole& h) {
  for (int row = 1; row <= console::ScreenRows; ++row) {
    h.console.moveCursor(row, 1);
    h.console.printText(std::string(console::ScreenColumns, static_cast<char>('A' + row - 1)));
  }
}

TEST(DrawPitRow, PrintsOnRow24AndScrollsTheScrollingRowsByOne) {
  HeadlessConsole h;
  fillRows(h);
  h.console.setColor(7, 0);
  drawPitRow(19, 42, h.console);

  // Old rows 2..23 now stand on rows 1..22; row 25 did not move.
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(h.row(row), std::string(80, static_cast<char>('A' + row))) << "row " << row;
  }
  const std::string wall19 = console::cp437ToUtf8(glyph::WallGlyph);
  std::string expected;
  for (int i = 0; i < 19; ++i) expected += wall19;
  expected += std::string(42, ' ');
  for (int i = 0; i < 19; ++i) expected += wall19;
  EXPECT_EQ(h.row(23), expected);
  EXPECT_EQ(h.row(24), std::string(80, ' '));
  EXPECT_EQ(h.row(25), std::string(80, 'Y'));
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(h.console.screen().cell(23, col).foreground, 5) << "column " << col;
    EXPECT_EQ(h.console.screen().cell(23, col).background, 0) << "column " << col;
  }
  EXPECT_EQ(h.console.screen().foreground(), 7);
  EXPECT_EQ(h.console.screen().background(), 0);
  EXPECT_EQ(h.console.screen().cursorRow(), 24);
  EXPECT_EQ(h.console.screen().cursorColumn(), 1);
}

TEST(DrawPitRow, RowsFillFromTheBottomOneRowPerTurn) {
  HeadlessConsole h;
  h.console.clearScreen();
  for (int turn = 1; turn <= 3; ++turn) {
    drawPitRow(static_cast<std::int16_t>(17 + turn), 30, h.console);
  }
  // The newest row on 23, the first on 21, blank above.
  EXPECT_EQ(h.code(23, 20), glyph::WallGlyph);
  EXPECT_EQ(h.code(23, 21), 32);
  EXPECT_EQ(h.code(22, 19), glyph::WallGlyph);
  EXPECT_EQ(h.code(22, 20), 32);
  EXPECT_EQ(h.code(21, 18), glyph::WallGlyph);
  EXPECT_EQ(h.code(21, 19), 32);
  EXPECT_EQ(h.row(20), std::string(80, ' '));
  EXPECT_EQ(h.row(24), std::string(80, ' '));
}

}  // namespace
}  // namespace tarnwick::pit
