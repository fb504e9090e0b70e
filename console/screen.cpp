// The virtual screen and its print rules.
#include "console/screen.h"

#include <algorithm>

#include "console/cp437.h"

namespace tarnwick::console {

namespace {
// Turns a stream of bytes into coloured cells: printItem decides whether to start on a new row,
// printRaw feeds each byte to putCode, and putCode either acts on a control code or passes the
// byte to putGlyph. They share one cursor, whose column may rest at 81 so that a full row wraps
// only when another glyph comes. Changes to the cells raise generation_; plain cursor moves do
// not.
constexpr int TabWidth = 8;
constexpr std::uint8_t Bell = 7, Tab = 9, LineFeed = 10, Home = 11, FormFeed = 12,
                       CarriageReturn = 13, CursorRight = 28, CursorLeft = 29, CursorUp = 30,
                       CursorDown = 31;
}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

Cell Screen::blankCell() const {
  return Cell{32, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

void Screen::clear() {
  cells_.fill(blankCell());
  cursorRow_ = 1;
  cursorColumn_ = 1;
  ++generation_;
}

void Screen::setColor(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void Screen::moveCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Screen::scrollUp() {
  // Rows are contiguous: rows 2..24 move up as one block.
  std::copy(cells_.begin() + cellIndex(2, 1), cells_.begin() + cellIndex(ScrollRows + 1, 1),
            cells_.begin());
  std::fill(cells_.begin() + cellIndex(ScrollRows, 1),
            cells_.begin() + cellIndex(ScrollRows + 1, 1), blankCell());
  ++generation_;
}

void Screen::lineEnd() {
  if (cursorRow_ >= ScrollRows) {
    scrollUp();
    cursorRow_ = ScrollRows;
  } else {
    ++cursorRow_;
  }
  cursorColumn_ = 1;
}

void Screen::putCode(std::uint8_t code) {
  switch (code) {
    case LineFeed:
    case CarriageReturn: lineEnd(); return;
    case Bell: return;
    // Writes at least one space, so a tab at a stop goes on to the next: column 3 ends at 9, and 9
    // ends at 17. From column 75 it stops at 81, the row's end.
    case Tab: do { putCode(' ');
      } while ((cursorColumn_ - 1) % TabWidth != 0 && cursorColumn_ <= ScreenColumns);
      return;
    case Home: moveCursor(1, 1); return;
    case FormFeed: clear(); return;
    case CursorRight:
      // Stops at column 80; only a drawn glyph can take the cursor to 81.
      if (cursorColumn_ < ScreenColumns) ++cursorColumn_;
      return;
    case CursorLeft:
      if (cursorColumn_ > 1) --cursorColumn_;
      return;
    case CursorUp:
      if (cursorRow_ > 1) --cursorRow_;
      return;
    case CursorDown:
      if (cursorRow_ < ScrollRows) ++cursorRow_;
      return;
    default: putGlyph(code); return;
  }
}

void Screen::putGlyph(std::uint8_t code) {
  // A glyph past the row's end first makes the line end that the row's end implies.
  if (cursorColumn_ > ScreenColumns) lineEnd();
  Cell& target = cells_[cellIndex(cursorRow_, cursorColumn_)];
  Cell drawn{code, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  // Redrawing an identical cell leaves generation_ alone, though the cursor still advances.
  if (!(target == drawn)) {
    target = drawn;
    ++generation_;
  }
  ++cursorColumn_;
}

void Screen::printItem(std::string_view text) {
  // At column 75 six columns are left, so a text of 7 bytes starts a new row. At column 81 none
  // are left, and only an empty text stays.
  const auto columnsLeft = static_cast<std::size_t>(ScreenColumns + 1 - cursorColumn_);
  if (text.size() > columnsLeft && cursorColumn_ != 1) lineEnd();
  printRaw(text);
}

void Screen::printRaw(std::string_view text) {
  for (char c : text) putCode(static_cast<std::uint8_t>(c));
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= ScreenColumns; ++column)
    text += cp437ToUtf8(cell(row, column).code);
  return text;
}

std::string Screen::toText() const {
  std::string text;
  for (int row = 1; row <= ScreenRows; ++row) text += rowText(row) + "\n";
  return text;
}

}  // namespace tarnwick::console
