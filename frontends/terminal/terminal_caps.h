// The terminal's abilities as the frame writer takes them: terminfo's strings expanded for
// every row, column, count and colour of the game's screen, and the bytes of every glyph.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tarnwick::terminal {

// A terminfo entry as the database holds it: the string capabilities the game uses by their
// terminfo names ("cup", "setaf", ...), unexpanded, and the flags and numbers.
struct TerminfoEntry {
  std::map<std::string, std::string, std::less<>> strings;
  bool backColourErase = false;  // bce: erased cells take the current background
  bool autoMargins = false;      // am: a glyph in the last column wraps
  bool lateWrap = false;         // xenl: ... only when the next glyph comes
  int colours = 0;               // colors; 0 when it has none

  // The capability `name`, or "" when the entry has none.
  std::string_view string(std::string_view name) const;
};

// The names of the string capabilities readTerminfo reads.
const std::vector<std::string>& terminfoStringNames();

// The entry of terminal type `term` from the terminfo database (through setupterm), or
// nothing, with the reason in `whyNot`, when the database has none. Of the string
// capabilities, those of `names` (default: terminfoStringNames).
std::optional<TerminfoEntry> readTerminfo(const std::string& term, std::string& whyNot,
                                          const std::vector<std::string>& names);
std::optional<TerminfoEntry> readTerminfo(const std::string& term, std::string& whyNot);

// What `entry` lacks of what the game's screen needs, in words ("" when it has it all):
// cursor addressing, clearing, and a way to scroll the pit while row 25 stays (a scroll
// region, or inserting and deleting lines).
std::string drawingShortfall(const TerminfoEntry& entry);

// `capability` with its parameters put in (tiparm), terminfo's delays dropped; "" for "".
std::string expandString(std::string_view capability, int p1 = 0, int p2 = 0);

// The bytes that take the terminal for the game: the alternate screen, the cursor hidden,
// the keypad in application mode.
std::string enterSequence(const TerminfoEntry& entry);
// The bytes that give a terminal of `rows` rows back: attributes off, the scroll region the
// whole screen again, the cursor at the bottom row's start, the keypad as it was, the cursor
// shown, the alternate screen left.
std::string leaveSequence(const TerminfoEntry& entry, int rows);

// The bytes that draw one code page 437 code.
struct GlyphBytes {
  std::string bytes;
  bool alternate = false;  // in the terminal's alternate character set (smacs)
  bool blank = false;      // shows no ink: its foreground colour does not matter
  bool operator==(const GlyphBytes&) const = default;
};
using GlyphTable = std::array<GlyphBytes, 256>;

// Every glyph in UTF-8.
GlyphTable utf8Glyphs();
// The glyphs in the current locale (setlocale): what it can write as is, else the look-alike
// among the alternate characters of `entry` (its acsc, when it has smacs), else an ASCII
// look-alike.
GlyphTable localeGlyphs(const TerminfoEntry& entry);

// What the frame writer needs, ready to copy into a frame. An empty string is a move or an
// attribute the terminal does not have.
struct TerminalCaps {
  static constexpr int Rows = console::ScreenRows;
  static constexpr int Columns = console::ScreenColumns;

  std::vector<std::string> address;              // cup, by console::cellIndex(row, column)
  std::array<std::string, Columns + 1> column;   // hpa, by column 1..80
  std::array<std::string, Rows + 1> row;         // vpa, by row 1..25
  std::array<std::string, Columns> right, left;  // cuf and cub, by count 1..79
  std::array<std::string, Rows> down, up;        // cud and cuu, by count 1..24
  std::string right1, left1, down1, up1;         // cuf1, cub1 (BS), cud1, cuu1
  std::string carriageReturn;                    // cr
  std::string home;                              // home: row 1, column 1
  std::string index;                             // ind: at the region's bottom, scrolls it up
  std::string scrollRegion;                      // csr for rows 1..ScrollRows
  std::string clear;                             // clear: blank screen, cursor home

  std::string reset;  // sgr0: every attribute off, the alternate characters too
  std::string bold;
  std::string enterAlternate, leaveAlternate, enableAlternate;  // smacs, rmacs, enacs
  // 16: every PC colour by setaf; 8: the dark half by setaf, the bright half adds bold;
  // 0: no colours, the bright half is bold.
  int colours = 0;
  std::array<std::string, 16> foreground;  // by PC colour (8 colours: 0..7 only)
  std::array<std::string, 8> background;
  // repeatTo[n], n >= 2: written after one glyph, makes n of it (rep); empty without rep.
  std::array<std::string, Columns + 1> repeatTo;

  bool backColourErase = false;
  bool autoMargins = true;
  bool lateWrap = true;
  GlyphTable glyphs;

  bool canRepeat() const { return !repeatTo[2].empty(); }
};

// The PC's colour `pc` (0 black, 1 blue, ... 7 light grey, 8..15 the bright ones) as an
// ANSI colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, ...).
int ansiColour(int pc);

// `entry` expanded (tiparm) for the game's screen, terminfo's delays ($<...>) dropped,
// with `glyphs` to write the codes.
TerminalCaps expandCapabilities(const TerminfoEntry& entry, const GlyphTable& glyphs);

}  // namespace tarnwick::terminal
