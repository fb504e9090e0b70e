// The ship's controls: key decoding, charges, moves at every edge, the pause and Escape.
#include "game/ship_controls.h"

#include <gtest/gtest.h>

#include "support/headless_console.h"

namespace tarnwick::game {
namespace {

using console::extendedKey;
using console::plainKey;
namespace scan = console::scan;

// Drives the ship's controls one key at a time and checks the position, depth, score and end
// reason that handleKey changes in place, then calls the move functions directly at the edges. A
// table row gives a key and a starting position with the position, depth gain and score change it
// must lead to. The ship stays within rows 2 to 23 and columns 1 to 80. Pause and Escape have
// tests of their own, since one waits on the console's clock and the other changes the end reason.
struct KeyCase {
  const char* name;
  console::Key key;
  std::int16_t row, column;              // before
  std::int16_t expectRow, expectColumn;  // after
  // Only the extended Down, End and PgDn keys add depth, and they do so even when row 23 stops the
  // ship. The digits 1 and 3 also go down a row but add none.
  int depthGain;
  // A digit that moves the ship costs 100, charged for the key and not for the distance covered,
  // so 4 at column 1 still pays.
  float scoreChange;
};

TEST(HandleKey, DecodingMovesChargesAndEdges) {
  // A digit's sideways move is two columns, cut short at the edge: 7 from row 10, column 10 ends
  // at row 9, column 8, but from column 2 it ends at column 1. Diagonal digits still change the
  // row by just one.
  const KeyCase cases[] = {
      {"no key", "", 10, 40, 10, 40, 0, 0},
      {"Home", extendedKey(scan::Home), 10, 40, 9, 39, 0, 0},
      {"Up", extendedKey(scan::Up), 10, 40, 9, 40, 0, 0},
      {"PgUp", extendedKey(scan::PageUp), 10, 40, 9, 41, 0, 0},
      {"Left", extendedKey(scan::Left), 10, 40, 10, 39, 0, 0},
      {"Right", extendedKey(scan::Right), 10, 40, 10, 41, 0, 0},
      {"End", extendedKey(scan::End), 10, 40, 11, 39, 1, 0},
      {"Down", extendedKey(scan::Down), 10, 40, 11, 40, 1, 0},
      {"PgDn", extendedKey(scan::PageDown), 10, 40, 11, 41, 1, 0},
      {"keypad 5", extendedKey(scan::Centre), 10, 40, 10, 40, 0, 0},
      {"Up at row 2", extendedKey(scan::Up), 2, 40, 2, 40, 0, 0},
      {"Left at column 1", extendedKey(scan::Left), 10, 1, 10, 1, 0, 0},
      {"Right at column 80", extendedKey(scan::Right), 10, 80, 10, 80, 0, 0},
      {"Down at row 23 still adds depth", extendedKey(scan::Down), 23, 40, 23, 40, 1, 0},
      {"Home at row 2, column 10", extendedKey(scan::Home), 2, 10, 2, 9, 0, 0},
      {"PgDn at the bottom right corner", extendedKey(scan::PageDown), 23, 80, 23, 80, 1, 0},
      {"4", "4", 10, 40, 10, 38, 0, -100},
      {"6", "6", 10, 40, 10, 42, 0, -100},
      {"7", "7", 10, 10, 9, 8, 0, -100},
      {"7 at column 2", "7", 10, 2, 9, 1, 0, -100},
      {"9", "9", 10, 40, 9, 42, 0, -100},
      {"1 adds no depth", "1", 10, 40, 11, 38, 0, -100},
      {"3", "3", 10, 40, 11, 42, 0, -100},
      {"4 at column 1 still costs", "4", 10, 1, 10, 1, 0, -100},
      {"6 at column 79", "6", 10, 79, 10, 80, 0, -100},
      {"2 costs nothing", "2", 10, 40, 10, 40, 0, 0},
      {"8 costs nothing", "8", 10, 40, 10, 40, 0, 0},
      {"5 costs nothing", "5", 10, 40, 10, 40, 0, 0},
      {"a letter", "x", 10, 40, 10, 40, 0, 0},
      // Keys the terminal gives as the PC did, none of them a control of the ship.
      {"F1", extendedKey(scan::F1), 10, 40, 10, 40, 0, 0},
      {"F12", extendedKey(scan::F12), 10, 40, 10, 40, 0, 0},
      {"Insert", extendedKey(scan::Insert), 10, 40, 10, 40, 0, 0},
      {"Delete", extendedKey(scan::Delete), 10, 40, 10, 40, 0, 0},
      {"Ctrl+Up", extendedKey(141), 10, 40, 10, 40, 0, 0},
      {"Ctrl+Left", extendedKey(115), 10, 40, 10, 40, 0, 0},
      {"Alt+Down", extendedKey(160), 10, 40, 10, 40, 0, 0},
      {"Shift+Tab", extendedKey(scan::BackTab), 10, 40, 10, 40, 0, 0},
      {"Ctrl+2", extendedKey(scan::Null), 10, 40, 10, 40, 0, 0},
      {"Ctrl+A", "\x01", 10, 40, 10, 40, 0, 0},
      {"Ctrl+J", "\n", 10, 40, 10, 40, 0, 0},
      {"Alt+X", extendedKey(45), 10, 40, 10, 40, 0, 0},
      {"Alt+Q", extendedKey(16), 10, 40, 10, 40, 0, 0},
      {"Alt+M", extendedKey(50), 10, 40, 10, 40, 0, 0},
      {"Alt+4", extendedKey(123), 10, 40, 10, 40, 0, 0},
      {"Alt+0", extendedKey(129), 10, 40, 10, 40, 0, 0},
      {"Shift+Delete", ".", 10, 40, 10, 40, 0, 0},
      {"Shift+Insert", "0", 10, 40, 10, 40, 0, 0},
  };
  for (const KeyCase& c : cases) {
    testing::HeadlessConsole h;
    // Depth and score start away from zero, so a key that reset them instead of adding to them
    // would fail.
    std::int16_t row = c.row, column = c.column, depth = 100;
    float score = 50;
    // Starts at the value expected afterwards: no key in this table may turn it into PlayerQuit.
    EndReason endReason = EndReason::PitCompleted;
    handleKey(c.key, row, column, depth, score, endReason, h.console);
    EXPECT_EQ(row, c.expectRow) << c.name;
    EXPECT_EQ(column, c.expectColumn) << c.name;
    EXPECT_EQ(depth, 100 + c.depthGain) << c.name;
    EXPECT_EQ(score, 50 + c.scoreChange) << c.name;
    EXPECT_EQ(endReason, EndReason::PitCompleted) << c.name;
  }
}

TEST(HandleKey, EscapeQuitsAndCostsNothing) {
  testing::HeadlessConsole h;
  std::int16_t row = 10, column = 40, depth = 7;
  float score = -30;
  EndReason endReason = EndReason::PitCompleted;
  handleKey(plainKey(console::EscapeChar), row, column, depth, score, endReason, h.console);
  EXPECT_EQ(endReason, EndReason::PlayerQuit);
  EXPECT_EQ(score, -30);
  EXPECT_EQ(depth, 7);
}

TEST(HandleKey, PauseEndsOnlyOnANewP) {
  // Either letter case must start the pause, and the scripted key that ends it is in the opposite
  // case.
  for (const char* pauseKey : {"p", "P"}) {
    testing::HeadlessConsole h;
    h.backend.pushKeyAt(1.0, "x");
    h.backend.pushKeyAt(2.0, extendedKey(scan::Down));
    h.backend.pushKeyAt(3.0, pauseKey[0] == 'p' ? "P" : "p");
    // Due after the pause has ended, this key must still be pending, which shows that the pause
    // reads no further than the P that ends it.
    h.backend.pushKeyAt(4.0, "after");
    std::int16_t row = 10, column = 40, depth = 7;
    float score = 0;
    EndReason endReason = EndReason::PitCompleted;
    handleKey(pauseKey, row, column, depth, score, endReason, h.console);
    EXPECT_DOUBLE_EQ(h.backend.now(), 3.0) << pauseKey << ": the pause lasts until the new P";
    EXPECT_EQ(score, 0) << pauseKey;
    EXPECT_EQ(row, 10) << pauseKey << ": keys during the pause are thrown away";
    EXPECT_EQ(h.backend.pendingKeys(), 1u) << pauseKey;
  }
}

// Row and column are limited separately: moveUpLeft from row 2, column 10 keeps the row and still
// reaches column 9.
TEST(MoveSteps, DiagonalsAgainstOneEdgeStillMoveAlongTheOther) {
  struct Case {
    const char* name;
    // The moves take only the position, by reference, so charges and depth have to be handled by
    // the caller.
    void (*move)(std::int16_t&, std::int16_t&);
    std::int16_t row, column, expectRow, expectColumn;
  };
  const Case cases[] = {
      {"moveUpLeft at row 2", moveUpLeft, 2, 10, 2, 9},
      {"moveUpLeft at column 1", moveUpLeft, 10, 1, 9, 1},
      {"moveUpRight at column 80", moveUpRight, 10, 80, 9, 80},
      {"moveDownLeft at row 23", moveDownLeft, 23, 10, 23, 9},
      {"moveDownRight at row 23", moveDownRight, 23, 10, 23, 11},
      {"moveDown at row 22", moveDown, 22, 10, 23, 10},
      {"moveUp at row 3", moveUp, 3, 10, 2, 10},
  };
  for (const Case& c : cases) {
    // Work on copies, because the move writes to its arguments and the table is const.
    std::int16_t row = c.row, column = c.column;
    c.move(row, column);
    EXPECT_EQ(row, c.expectRow) << c.name;
    EXPECT_EQ(column, c.expectColumn) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick::game
