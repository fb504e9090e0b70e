// The print rules of the virtual screen: wrapping, line ends, scrolling, the long-item
// rule and the control codes.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::console {
namespace {

// A screen with a letter in column 1 of every row: 'A' on row 1 .. 'Y' on row 25.
Screen markedScreen() {
  // One letter per row makes scrolling measurable: after one scroll row 1 reads 'B'. The cursor is
  // left on row 25, so callers place it themselves.
  Screen screen;
  for (int row = 1; row <= ScreenRows; ++row) {
    screen.moveCursor(row, 1);
    screen.putCode(static_cast<std::uint8_t>('A' + row - 1));
  }
  return screen;
}

char at(const Screen& screen, int row, int column) {
  return static_cast<char>(screen.cell(row, column).code);
}

TEST(ScreenPrint, EightyCharactersLeaveTheCursorPastTheRowsEnd) {
  Screen screen;
  screen.printItem(std::string(80, 'x'));
  EXPECT_EQ(screen.cursorRow(), 1);
  // Column 81 is a pending wrap: the row is full, but the cursor moves down only when another
  // glyph comes.
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.putCode('y');  // the line end the row's end implies comes first
  EXPECT_EQ(at(screen, 2, 1), 'y');
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(ScreenPrint, EightyCharactersAndALineEndAdvanceOneRow) {
  Screen screen;
  screen.moveCursor(5, 1);
  screen.printItem(std::string(80, 'x'));
  // The pending wrap and the explicit line end count as one, so row 5 leads to row 6, not 7.
  screen.lineEnd();
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenPrint, LineEndOnRow24Or25ScrollsRows1To24Only) {
  for (int fromRow : {24, 25}) {
    Screen screen = markedScreen();
    // A background unlike the marked rows' own shows that the new blank row takes the colours set
    // at the time of the scroll.
    screen.setColor(3, 1);
    screen.moveCursor(fromRow, 40);
    screen.lineEnd();
    EXPECT_EQ(at(screen, 1, 1), 'B') << "from row " << fromRow;
    EXPECT_EQ(at(screen, 23, 1), 'X') << "from row " << fromRow;
    EXPECT_EQ(at(screen, 24, 1), ' ') << "from row " << fromRow;
    EXPECT_EQ(screen.cell(24, 1).background, 1) << "row 24 is blanked in the current colours";
    EXPECT_EQ(at(screen, 25, 1), 'Y') << "row 25 never scrolls";
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

TEST(ScreenPrint, LineEndAboveRow24OnlyMovesTheCursor) {
  Screen screen = markedScreen();
  // Row 23 is the last row whose line end has a free row below it in the scrolling area, so
  // nothing moves.
  screen.moveCursor(23, 10);
  screen.lineEnd();
  EXPECT_EQ(at(screen, 1, 1), 'A');
  EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(ScreenPrint, ARowPrintedOnRow24WithALineEndScrollsByExactlyOne) {
  Screen screen = markedScreen();
  screen.moveCursor(24, 1);
  screen.printItem(std::string(80, '#'));
  // Filling row 24 does not scroll by itself. This line end does, once, and carries the '#' row to
  // 23; an early wrap would have put it on 22.
  screen.lineEnd();
  EXPECT_EQ(at(screen, 1, 1), 'B');
  EXPECT_EQ(at(screen, 23, 1), '#');
  EXPECT_EQ(at(screen, 23, 80), '#');
  EXPECT_EQ(at(screen, 24, 1), ' ');
  EXPECT_EQ(at(screen, 25, 1), 'Y');
}

TEST(ScreenPrint, AGlyphPastTheEndOfRow25ScrollsAndLandsOnRow24) {
  Screen screen = markedScreen();
  screen.moveCursor(25, 80);
  screen.putCode('z');
  // The 'z' leaves the cursor at column 81 of row 25. The implied line end scrolls rows 1 to 24
  // and goes to row 24, so 'w' lands there and the old row 24, 'X', moves to 23.
  screen.putCode('w');
  EXPECT_EQ(at(screen, 25, 80), 'z');
  EXPECT_EQ(at(screen, 24, 1), 'w');
  EXPECT_EQ(at(screen, 23, 1), 'X');
}

TEST(ScreenPrint, AnItemLongerThanTheColumnsLeftStartsOnTheNextRow) {
  struct Case {
    int column;
    std::size_t length;
    int expectedRow;
    int expectedColumn;
  };
  // The columns left are 80 - column + 1: 10 at column 71, but 9 at column 72, too few for ten
  // characters.
  const Case cases[] = {
      {71, 10, 3, 71},  // exactly the ten columns left: stays
      {72, 10, 4, 1},   // one too long: starts on the next row
      {1, 100, 3, 1},   // from column 1 it simply wraps
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.moveCursor(3, c.column);
    screen.printItem(std::string(c.length, 'q'));
    // Finds the first 'q' in reading order. The break leaves only the inner loop, so the outer one
    // also tests row; a result of 0, 0 means nothing was printed.
    int row = 0, column = 0;
    for (int r = 1; r <= ScreenRows && row == 0; ++r) {
      for (int col = 1; col <= ScreenColumns; ++col) {
        if (at(screen, r, col) == 'q') {
          row = r;
          column = col;
          break;
        }
      }
    }
    EXPECT_EQ(row, c.expectedRow) << "column " << c.column << " length " << c.length;
    EXPECT_EQ(column, c.expectedColumn) << "column " << c.column << " length " << c.length;
  }
}

TEST(ScreenPrint, ClearBlanksAllRowsInTheCurrentColours) {
  Screen screen = markedScreen();
  screen.setColor(14, 4);
  screen.clear();
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(at(screen, row, 1), ' ');
    EXPECT_EQ(screen.cell(row, 80).background, 4);
  }
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenPrint, ControlCodes) {
  Screen screen;
  screen.moveCursor(2, 3);
  screen.printRaw("a\tb");  // tab: spaces to the next stop, column 9
  EXPECT_EQ(at(screen, 2, 9), 'b');
  screen.printRaw("\x07");  // bell: nothing on the screen
  EXPECT_EQ(screen.cursorColumn(), 10);
  // The literal is split because a hex escape takes every hex digit after it: "\x1dc" would be one
  // escape. From column 10, two steps left put 'c' on column 8 and the cursor on 9.
  screen.printRaw(
      "\x1d\x1d"
      "c");  // two left, then c over the b
  EXPECT_EQ(at(screen, 2, 8), 'c');
  // Split for the same reason, as 'd' is a hex digit too. From row 2, column 9, up and right lead
  // to row 1, column 10.
  screen.printRaw(
      "\x1e\x1c"
      "d");  // up, right
  EXPECT_EQ(at(screen, 1, 10), 'd');
  screen.printRaw("\x1f");  // down
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.printRaw("\x0b");  // home
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  // A carriage return acts as a full line end here, moving down a row as well.
  screen.printRaw("x\r");
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.printRaw("\x0c");  // form feed clears
  EXPECT_EQ(at(screen, 1, 1), ' ');
  EXPECT_EQ(at(screen, 2, 8), ' ');
}

TEST(ScreenPrint, GlyphsOfControlCodesCanBeShown) {
  Screen screen;
  // Codes 12 and 10 are stored as glyphs and each moves the cursor one column; printed raw, 12
  // would clear the screen.
  screen.putGlyph(12);
  screen.putGlyph(10);
  EXPECT_EQ(screen.cell(1, 1).code, 12);
  EXPECT_EQ(screen.cell(1, 2).code, 10);
  EXPECT_EQ(screen.cursorColumn(), 3);
}

TEST(ScreenPrint, GlyphsTakeTheCurrentColours) {
  Screen screen;
  // The cell keeps foreground 23 whole, although it lies above the sixteen basic colours.
  screen.setColor(23, 0);
  screen.putCode(2);
  EXPECT_EQ(screen.cell(1, 1), (Cell{2, 23, 0}));
}

}  // namespace
}  // namespace tarnwick::console
