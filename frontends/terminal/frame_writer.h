// The terminal's output for a frame: the changed cells of the virtual screen turned into
// one byte string with the cheapest sequences the terminal offers. Pure: the terminal's
// abilities come in as data (TerminalCaps), the bytes go out as a string.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"
#include "console/frame_diff.h"
#include "console/screen.h"
#include "frontends/terminal/cursor_moves.h"
#include "frontends/terminal/terminal_caps.h"

namespace tarnwick::terminal {

class FrameWriter {
 public:
  explicit FrameWriter(TerminalCaps caps);

  // Forgets what the terminal shows, where its cursor is and its attributes: the next
  // frame sets the scroll region, clears the screen and draws every cell (after a resize,
  // a suspend, a new screen).
  void invalidate();

  // The bytes that make the terminal show the frame `diff` holds, just after
  // diff.update(...) returned `changed` for it. When the frame is the last one moved up a
  // row, the pit's scroll (rows 1..ScrollRows), they scroll it with one index at the
  // region's bottom and write only what the scroll did not bring. The string is valid
  // until the next call; empty when nothing changed. The bytes are meant for a terminal
  // without output processing (a line feed only moves down).
  std::string_view frame(const console::FrameDiff& diff, std::span<const std::uint16_t> changed);

  // Whether the last frame was written with a scroll.
  bool lastFrameScrolled() const { return scrolled_; }

  const TerminalCaps& caps() const { return caps_; }

 private:
  // The terminal's attributes: colours as indices of caps.foreground and caps.background,
  // -1 for the terminal's own colour.
  struct Attributes {
    bool known = false;
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool alternate = false;
  };
  // The background of a cell whose colours the writer does not know (erased by a terminal
  // that erases in its own colours).
  static constexpr std::uint8_t UnknownBackground = 0xFF;

  // What the terminal shows, its cursor and its attributes.
  struct State {
    std::array<console::ShownCell, console::CellCount> picture;
    CursorPlace cursor;
    Attributes attributes;
  };

  // Cells look alike when they show the same bytes in the same colours as drawn; a blank
  // cell's foreground does not show.
  std::uint32_t look(const console::ShownCell& cell) const {
    std::uint32_t background = cell.background;
    if (background != UnknownBackground && caps_.colours == 0) background = 0;
    return glyphLook_[static_cast<std::size_t>(cell.code * 16 + (cell.foreground & 15))] |
           background;
  }
  void drawFull(const console::FrameDiff& diff);
  // Makes `state` what `from` becomes when the region scrolls up a row; returns how many
  // cells it drew on the way.
  std::size_t scroll(const State& from, State& state, const console::FrameDiff& diff,
                     std::string& out);
  // The scroll tried on the trial state: its bytes so far in trialOut_, the cells still to
  // draw in trialCells_; returns how many cells it draws in all.
  std::size_t tryScroll(const console::FrameDiff& diff);
  // At least how many cells a scroll would leave to draw for `diff`'s frame: those of rows
  // 1..ScrollRows - 1 that differ from the row below them as the terminal shows it (each
  // is drawn, on the region's bottom row before the index or in its place after). Counted
  // a row at a time until `enough`.
  std::size_t scrollCellsAtLeast(const console::FrameDiff& diff, std::size_t enough) const;
  // How many of `cells` from the k-th on make one run of draw's: the changed cells that
  // follow in the row, can be written `shift` cells further on, and look the same.
  int runLength(const console::FrameDiff& diff, std::span<const std::uint16_t> cells, std::size_t k,
                std::size_t shift) const;
  // Whether a run of `length` of `glyph` is written as one and a repeat.
  bool repeats(const GlyphBytes& glyph, int length) const;
  // The bytes of the glyphs alone that draw writes for `cells` in their places.
  std::size_t glyphBytes(const console::FrameDiff& diff,
                         std::span<const std::uint16_t> cells) const;
  // Draws `cells` of the frame, each `rowsDown` rows below its place.
  void draw(State& state, const console::FrameDiff& diff, std::span<const std::uint16_t> cells,
            std::string& out, int rowsDown = 0);
  void moveTo(State& state, int row, int column, std::string& out);
  void setAttributes(State& state, const console::ShownCell& cell, std::string& out) const;
  bool writesLike(const Attributes& attributes, const console::ShownCell& cell) const;
  bool writable(std::size_t index) const {
    // Where a glyph in the last column wraps at once, there it would scroll.
    return !(wrapsAtOnce_ && index % console::ScreenColumns == console::ScreenColumns - 1 &&
             static_cast<int>(index / console::ScreenColumns) + 1 >= console::ScrollRows);
  }
  int foregroundIndex(int pc) const {
    if (caps_.colours >= 16) return pc;
    if (caps_.colours >= 8) return pc & 7;
    return -1;
  }
  bool wantsBold(int pc) const {
    return caps_.colours < 16 && pc >= console::colour::Bright && !caps_.bold.empty();
  }
  // The cells of `candidates` (every cell: all) whose look differs from the picture, in
  // `out`. Stops once `enough` are found and then returns false; true when `out` holds
  // them all. A cell that differs only where it does not show takes the frame's bytes in
  // the picture, so that rows compare whole next time.
  bool changedCells(State& state, const console::FrameDiff& diff,
                    std::span<const std::uint16_t> candidates, std::vector<std::uint16_t>& out,
                    std::size_t enough = std::numeric_limits<std::size_t>::max()) const;
  bool changedCells(State& state, const console::FrameDiff& diff, std::vector<std::uint16_t>& out,
                    std::size_t enough = std::numeric_limits<std::size_t>::max()) const;
  // Whether the picture's cell `shown` must be drawn to show `wanted`; a cell that differs
  // only where it does not show takes `wanted`'s bytes instead.
  bool mustDraw(console::ShownCell& shown, const console::ShownCell& wanted) const {
    if (shown == wanted) return false;
    if (look(shown) != look(wanted)) return true;
    shown = wanted;
    return false;
  }

  TerminalCaps caps_;
  MoveTable moves_;
  bool wrapsAtOnce_;  // a glyph in the last column wraps at once (no late wrap)
  // For each code, the lowest code drawn with the same bytes: codes that look alike compare
  // equal.
  std::array<std::uint8_t, 256> glyphClass_{};
  // look() of a cell of each code (16 a row) and foreground, but its background.
  std::array<std::uint32_t, 256 * 16> glyphLook_{};
  bool valid_ = false;
  bool scrolled_ = false;
  bool leftBehind_ = false;  // a cell could not be written: compare every cell next time
  // What the terminal shows, and the trial of a scroll beside it: taking the trial swaps
  // their parts, with no copy.
  std::array<State, 2> states_;
  std::size_t shown_ = 0;
  State& shown() { return states_[shown_]; }
  State& trial() { return states_[1 - shown_]; }
  std::string out_, trialOut_, between_;
  std::vector<std::uint16_t> cells_, trialCells_;
};

}  // namespace tarnwick::terminal
