// The virtual text screen: 25 x 80 cells of code page 437 codes and colours, a cursor,
// the current colours and the print rules. The one truth that readCell reads back and
// that every backend draws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"

namespace tarnwick::console {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;
// Rows 1..ScrollRows scroll; the last row (the status line) never does.
inline constexpr int ScrollRows = 24;

// The place of (row, column) in a row-major array of the screen's cells.
inline constexpr std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1));
}
inline constexpr std::size_t CellCount = ScreenRows * ScreenColumns;

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t foreground = colour::White;  // 0..15, plus 16 to blink
  std::uint8_t background = colour::Black;  // 0..7
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  // All 25 rows blank in the current colours; cursor (1, 1).
  void clear();
  // Expects foreground 0..31 and background 0..7 (the caller checks).
  void setColor(int foreground, int background);
  // Expects row 1..25 and column 1..80 (the caller checks).
  void moveCursor(int row, int column);

  // One character by the print rules: a glyph goes to the cursor in the current colours
  // and the cursor moves right, past the row's end after column 80; a glyph past the
  // row's end first makes a line end. Control codes: 10 and 13 are line ends; 7 (bell)
  // shows nothing; 9 moves to the next tab stop (columns 9, 17, ..., 73) writing spaces;
  // 11 sends the cursor home to (1, 1); 12 clears the screen; 28, 29, 30 and 31 move the
  // cursor right, left, up and down by one where the screen allows.
  void putCode(std::uint8_t code);
  // A glyph, whatever its code, by the same rule as putCode's glyphs.
  void putGlyph(std::uint8_t code);
  // Column 1 of the next row; on rows 24 and 25 rows 1..24 move up one instead (row 24
  // blank in the current colours, row 25 kept) and the cursor goes to (24, 1).
  void lineEnd();
  // A string, or the text of a plain number: a text longer than the columns left starts
  // with a line end unless the cursor is in column 1; then each character by putCode.
  void printItem(std::string_view text);
  // Each character by putCode, with no line end first.
  void printRaw(std::string_view text);

  const Cell& cell(int row, int column) const { return cells_[cellIndex(row, column)]; }
  const Cell& cell(std::size_t index) const { return cells_[index]; }
  int cursorRow() const { return cursorRow_; }
  // 1..80, or 81 when the cursor stands past the row's end.
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Counts every change to the cells, so a backend can tell whether anything is new.
  std::uint64_t generation() const { return generation_; }

  // Row `row` as UTF-8 text of its glyphs (code page 437), 80 characters.
  std::string rowText(int row) const;
  // All 25 rows, each followed by "\n".
  std::string toText() const;

 private:
  Cell blankCell() const;
  void scrollUp();

  std::array<Cell, CellCount> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = colour::White;
  int background_ = colour::Black;
  std::uint64_t generation_ = 0;
};

}  // namespace tarnwick::console
