// A small terminal for the tests: enough of ECMA-48 and xterm to apply what the frame writer
// sends (cursor moves, the scroll region, index, erasing, SGR colours and bold, REP, the
// alternate characters, UTF-8), strict about everything else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

class VtModel {
 public:
  struct Settings {
    int rows = 25;
    int columns = 80;
    bool backColourErase = true;  // erased cells take the current background
    bool autoMargins = true;      // a glyph past the last column wraps
    bool lateWrap = true;         // ... when the next glyph comes, not at once
  };

  struct Cell {
    std::string text = " ";  // one character in UTF-8; in the alternate set, the byte sent
    bool alternate = false;
    int foreground = -1;  // ANSI colour number; -1 the terminal's own
    int background = -1;
    bool bold = false;
  };

  explicit VtModel(Settings settings);

  // Applies the bytes as a terminal would, in any pieces (a sequence may be split).
  void feed(std::string_view bytes);

  // (row, column) from 1.
  const Cell& cell(int row, int column) const;
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return column_ + 1; }

  // What the model could not make sense of or would not do, one line each: an unknown
  // sequence, REP with no glyph before it, invalid UTF-8. Empty while all was understood.
  const std::vector<std::string>& problems() const { return problems_; }
  // How many times a region scrolled, and how many glyphs were put on the screen.
  long scrolls() const { return scrolls_; }
  long glyphsPut() const { return glyphsPut_; }

 private:
  enum class State { Ground, Escape, Designate, Csi };

  void ground(unsigned char byte);
  void control(unsigned char byte);
  void escape(unsigned char byte);
  void csi(unsigned char final);
  void sgr(const std::vector<int>& parameters);
  void put(const std::string& text, bool alternate);
  void lineFeed();
  void reverseIndex();
  void scrollUp(int top, int bottom);
  void scrollDown(int top, int bottom);
  void erase(int row, int from, int to);  // columns from..to - 1 of row
  Cell blank() const;
  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * settings_.columns + column)];
  }
  void problem(const std::string& what);

  Settings settings_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  int top_ = 0, bottom_ = 0;  // the scroll region, inclusive
  int foreground_ = -1, background_ = -1;
  bool bold_ = false;
  char charsets_[2] = {'B', 'B'};  // G0 and G1: 'B' ASCII, '0' the alternate characters
  int shifted_ = 0;                // the set in use: 0 (SI) or 1 (SO)
  bool lastWasGlyph_ = false;
  Cell lastGlyph_;

  State state_ = State::Ground;
  std::string sequence_;  // the escape sequence so far, for messages
  char designating_ = 0;
  std::string utf8_;
  int utf8Left_ = 0;

  std::vector<std::string> problems_;
  long scrolls_ = 0;
  long glyphsPut_ = 0;
};

}  // namespace tarnwick::testing
