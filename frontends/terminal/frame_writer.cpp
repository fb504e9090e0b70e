// The frame writer: cursor moves, attributes, runs and the pit's scroll, cheapest first.
#include "frontends/terminal/frame_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "console/colours.h"

namespace tarnwick::terminal {

namespace {

using console::CellCount;
using console::cellIndex;
using console::ScreenColumns;
using console::ScrollRows;
using console::ShownCell;

// Cells the cursor may write over on its way to the next change: beyond this, a move is
// always shorter.
constexpr int MostWrittenOver = 4;
constexpr char Escape = '\033';
// Cells compared as bytes at once before one by one: most of a row's cells are alike.
constexpr std::size_t Stretch = 8;
static_assert(ScreenColumns % Stretch == 0);

// Whether `text` is one SGR sequence: CSI, parameters, "m".
bool isSgr(std::string_view text) {
  if (text.size() < 3 || text[0] != Escape || text[1] != '[' || text.back() != 'm') return false;
  return text.substr(2, text.size() - 3).find_first_not_of("0123456789;") == std::string_view::npos;
}

// Appends an attribute's bytes; an SGR sequence that follows another one written since
// `start` joins it ("\e[40m" then "\e[33m" make "\e[40;33m").
void appendAttribute(std::string& out, std::size_t start, std::string_view piece) {
  if (isSgr(piece)) {
    // Only a sequence begun since `start` joins: the search looks no further back.
    const std::size_t since = std::string_view(out).substr(start).rfind("\033[");
    const std::size_t sgr = since == std::string_view::npos ? since : start + since;
    if (sgr != std::string::npos && isSgr(std::string_view(out).substr(sgr))) {
      const bool emptyBefore = out.size() == sgr + 3;
      const std::string_view parameters = piece.substr(2, piece.size() - 3);
      out.pop_back();
      if (emptyBefore) out += '0';
      out += ';';
      if (parameters.empty()) {
        out += '0';
      } else {
        out += parameters;
      }
      out += 'm';
      return;
    }
  }
  out += piece;
}

}  // namespace

FrameWriter::FrameWriter(TerminalCaps caps)
    : caps_(std::move(caps)), moves_(caps_), wrapsAtOnce_(caps_.autoMargins && !caps_.lateWrap) {
  for (int code = 0; code < 256; ++code) {
    int same = 0;
    while (!(caps_.glyphs[same] == caps_.glyphs[code])) ++same;
    glyphClass_[code] = static_cast<std::uint8_t>(same);
  }
  // The glyph and foreground part of every cell's look, ahead: the frame compares looks of
  // many cells.
  for (int code = 0; code < 256; ++code) {
    const GlyphBytes& glyph = caps_.glyphs[static_cast<std::size_t>(code)];
    for (int pc = 0; pc < 16; ++pc) {
      std::uint32_t foreground = 0;
      if (!glyph.blank) {
        foreground = caps_.colours > 0 ? 1u + static_cast<std::uint32_t>(pc)
                     : wantsBold(pc)   ? 2u
                                       : 1u;
      }
      glyphLook_[static_cast<std::size_t>(code * 16 + pc)] =
          static_cast<std::uint32_t>(glyphClass_[static_cast<std::size_t>(code)]) << 16 | foreground
                                                                                              << 8;
    }
  }
  cells_.reserve(CellCount);
  trialCells_.reserve(CellCount);
}

void FrameWriter::invalidate() { valid_ = false; }

bool FrameWriter::writesLike(const Attributes& attributes, const ShownCell& cell) const {
  if (!attributes.known || cell.background == UnknownBackground) return false;
  const GlyphBytes& glyph = caps_.glyphs[cell.code];
  if (glyph.alternate != attributes.alternate) return false;
  if (caps_.colours > 0 && attributes.background != cell.background) return false;
  if (glyph.blank) return true;
  return attributes.foreground == foregroundIndex(cell.foreground) &&
         attributes.bold == wantsBold(cell.foreground);
}

void FrameWriter::setAttributes(State& state, const ShownCell& cell, std::string& out) const {
  Attributes& now = state.attributes;
  const GlyphBytes& glyph = caps_.glyphs[cell.code];
  const bool inked = !glyph.blank;
  const int foreground = foregroundIndex(cell.foreground);
  const bool bold = wantsBold(cell.foreground);
  const std::size_t start = out.size();
  // Bold has no end of its own in terminfo: the reset ends it, and every colour with it.
  if (!now.known || (inked && now.bold && !bold) ||
      (now.alternate && !glyph.alternate && caps_.leaveAlternate.empty())) {
    appendAttribute(out, start, caps_.reset);
    now = Attributes{true, -1, -1, false, false};
  }
  if (caps_.colours > 0 && now.background != cell.background) {
    appendAttribute(out, start, caps_.background[cell.background]);
    now.background = cell.background;
  }
  if (inked && caps_.colours > 0 && now.foreground != foreground) {
    appendAttribute(out, start, caps_.foreground[foreground]);
    now.foreground = foreground;
  }
  if (inked && bold && !now.bold) {
    appendAttribute(out, start, caps_.bold);
    now.bold = true;
  }
  if (glyph.alternate != now.alternate) {
    out += glyph.alternate ? caps_.enterAlternate : caps_.leaveAlternate;
    now.alternate = glyph.alternate;
  }
}

void FrameWriter::moveTo(State& state, int row, int column, std::string& out) {
  const CursorPlace from = state.cursor;
  if (from.row == row && from.column == column) return;
  std::optional<std::string_view> between;
  if (from.row != 0 && from.column != 0 && column > from.column &&
      column - from.column <= MostWrittenOver) {
    between_.clear();
    bool same = true;
    for (int c = from.column; c < column && same; ++c) {
      const ShownCell& cell = state.picture[cellIndex(row, c)];
      same = writesLike(state.attributes, cell);
      between_ += caps_.glyphs[cell.code].bytes;
    }
    if (same) between = between_;
  }
  moves_.append(out, from, row, column, between);
  state.cursor = {row, column};
}

int FrameWriter::runLength(const console::FrameDiff& diff, std::span<const std::uint16_t> cells,
                           std::size_t k, std::size_t shift) const {
  const std::uint16_t first = cells[k];
  const int column = first % ScreenColumns + 1;
  const std::uint32_t key = look(diff.drawn(first));
  int length = 1;
  while (k + length < cells.size() && cells[k + length] == first + length &&
         column + length <= ScreenColumns && writable(first + shift + length) &&
         look(diff.drawn(first + length)) == key) {
    ++length;
  }
  return length;
}

bool FrameWriter::repeats(const GlyphBytes& glyph, int length) const {
  return length >= 2 && caps_.canRepeat() && !glyph.alternate &&
         glyph.bytes.size() + caps_.repeatTo[length].size() <
             glyph.bytes.size() * static_cast<std::size_t>(length);
}

std::size_t FrameWriter::glyphBytes(const console::FrameDiff& diff,
                                    std::span<const std::uint16_t> cells) const {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < cells.size();) {
    const int length = runLength(diff, cells, k, 0);
    const GlyphBytes& glyph = caps_.glyphs[diff.drawn(cells[k]).code];
    bytes += repeats(glyph, length) ? glyph.bytes.size() + caps_.repeatTo[length].size()
                                    : glyph.bytes.size() * static_cast<std::size_t>(length);
    k += static_cast<std::size_t>(length);
  }
  return bytes;
}

void FrameWriter::draw(State& state, const console::FrameDiff& diff,
                       std::span<const std::uint16_t> cells, std::string& out, int rowsDown) {
  const std::size_t shift = static_cast<std::size_t>(rowsDown * ScreenColumns);
  for (std::size_t k = 0; k < cells.size();) {
    const std::uint16_t first = cells[k];
    if (!writable(first + shift)) {
      leftBehind_ = true;
      ++k;
      continue;
    }
    const ShownCell& cell = diff.drawn(first);
    const int row = first / ScreenColumns + 1 + rowsDown, column = first % ScreenColumns + 1;
    const int length = runLength(diff, cells, k, shift);
    moveTo(state, row, column, out);
    setAttributes(state, cell, out);
    const GlyphBytes& glyph = caps_.glyphs[cell.code];
    if (repeats(glyph, length)) {
      out += glyph.bytes;
      out += caps_.repeatTo[length];
    } else {
      for (int i = 0; i < length; ++i) out += glyph.bytes;
    }
    for (int i = 0; i < length; ++i) state.picture[first + shift + i] = diff.drawn(first + i);
    const int next = column + length;
    if (next <= ScreenColumns) {
      state.cursor = {row, next};
    } else if (caps_.autoMargins && !caps_.lateWrap) {
      state.cursor = {};
    } else {
      state.cursor = {row, 0};  // at the last column or past it, a wrap perhaps pending
    }
    k += static_cast<std::size_t>(length);
  }
}

bool FrameWriter::changedCells(State& state, const console::FrameDiff& diff,
                               std::span<const std::uint16_t> candidates,
                               std::vector<std::uint16_t>& out, std::size_t enough) const {
  out.clear();
  for (const std::uint16_t index : candidates) {
    if (!mustDraw(state.picture[index], diff.drawn(index))) continue;
    out.push_back(index);
    if (out.size() >= enough) return false;
  }
  return true;
}

bool FrameWriter::changedCells(State& state, const console::FrameDiff& diff,
                               std::vector<std::uint16_t>& out, std::size_t enough) const {
  out.clear();
  for (std::size_t start = 0; start < CellCount; start += ScreenColumns) {
    // A row the same to the byte has nothing to draw: most rows once the pit has scrolled.
    if (std::memcmp(&state.picture[start], &diff.drawn(start), ScreenColumns * sizeof(ShownCell)) ==
        0)
      continue;
    for (std::size_t stretch = start; stretch < start + ScreenColumns; stretch += Stretch) {
      if (std::memcmp(&state.picture[stretch], &diff.drawn(stretch), Stretch * sizeof(ShownCell)) ==
          0)
        continue;
      for (std::size_t index = stretch; index < stretch + Stretch; ++index) {
        if (!mustDraw(state.picture[index], diff.drawn(index))) continue;
        out.push_back(static_cast<std::uint16_t>(index));
        if (out.size() >= enough) return false;
      }
    }
  }
  return true;
}

std::size_t FrameWriter::scroll(const State& from, State& state, const console::FrameDiff& diff,
                                std::string& out) {
  // Of `from`'s picture only the region's bottom row is needed before the index (drawn
  // over, and read for the moves along it); the rest is copied once, to where it moves.
  const std::size_t bottomRow = cellIndex(ScrollRows, 1);
  auto& picture = state.picture;
  state.cursor = from.cursor;
  state.attributes = from.attributes;
  std::copy_n(from.picture.begin() + bottomRow, ScreenColumns, picture.begin() + bottomRow);
  // The row the scroll brings up to ScrollRows - 1 is written first where it stands now,
  // on the region's bottom row: the cursor is then where the index is needed.
  trialCells_.clear();
  for (int column = 1; column <= ScreenColumns; ++column) {
    const std::size_t index = cellIndex(ScrollRows - 1, column);
    if (look(picture[index + ScreenColumns]) != look(diff.drawn(index)))
      trialCells_.push_back(static_cast<std::uint16_t>(index));
  }
  draw(state, diff, trialCells_, out, 1);
  const std::size_t written = trialCells_.size();
  // Where erasing takes the current background, the new bottom row comes in the one it wants.
  const std::uint8_t bottom = diff.drawn(bottomRow).background;
  if (caps_.backColourErase && caps_.colours > 0 && state.attributes.background != bottom)
    setAttributes(state, ShownCell{' ', console::colour::White, bottom}, out);
  // The index needs the row only: a pending wrap in the last column does not matter to it.
  if (state.cursor.row != ScrollRows) {
    const int column = state.cursor.row != 0 && state.cursor.column != 0 ? state.cursor.column : 1;
    moveTo(state, ScrollRows, column, out);
  }
  out += caps_.index;
  std::copy_n(picture.begin() + bottomRow, ScreenColumns,
              picture.begin() + (bottomRow - ScreenColumns));
  std::copy(from.picture.begin() + cellIndex(2, 1), from.picture.begin() + cellIndex(ScrollRows, 1),
            picture.begin());
  std::uint8_t erased = UnknownBackground;
  if (caps_.colours == 0) {
    erased = 0;
  } else if (caps_.backColourErase && state.attributes.background >= 0) {
    erased = static_cast<std::uint8_t>(state.attributes.background);
  }
  std::fill_n(picture.begin() + bottomRow, ScreenColumns,
              ShownCell{' ', console::colour::White, erased});
  std::copy(from.picture.begin() + bottomRow + ScreenColumns, from.picture.end(),
            picture.begin() + bottomRow + ScreenColumns);
  return written;
}

std::size_t FrameWriter::tryScroll(const console::FrameDiff& diff) {
  trialOut_.clear();
  const std::size_t written = scroll(shown(), trial(), diff, trialOut_);
  changedCells(trial(), diff, trialCells_);
  return written + trialCells_.size();
}

std::size_t FrameWriter::scrollCellsAtLeast(const console::FrameDiff& diff,
                                            std::size_t enough) const {
  // After the scroll, each of rows 1..ScrollRows - 1 shows the row below it.
  std::size_t count = 0;
  for (std::size_t start = 0; start < cellIndex(ScrollRows, 1) && count < enough;
       start += ScreenColumns) {
    const ShownCell* below = &states_[shown_].picture[start + ScreenColumns];
    if (std::memcmp(below, &diff.drawn(start), ScreenColumns * sizeof(ShownCell)) == 0) continue;
    for (std::size_t stretch = 0; stretch < ScreenColumns; stretch += Stretch) {
      if (std::memcmp(below + stretch, &diff.drawn(start + stretch), Stretch * sizeof(ShownCell)) ==
          0)
        continue;
      for (std::size_t column = stretch; column < stretch + Stretch; ++column) {
        const ShownCell& wanted = diff.drawn(start + column);
        if (!(below[column] == wanted) && look(below[column]) != look(wanted)) ++count;
      }
    }
  }
  return count;
}

void FrameWriter::drawFull(const console::FrameDiff& diff) {
  State& state = shown();
  state.cursor = {};
  state.attributes = {};
  out_ += caps_.scrollRegion;  // the cursor may go anywhere
  const bool alternates = std::any_of(caps_.glyphs.begin(), caps_.glyphs.end(),
                                      [](const GlyphBytes& glyph) { return glyph.alternate; });
  if (alternates) out_ += caps_.enableAlternate;
  // Cleared in black where erasing takes the current background.
  setAttributes(state, ShownCell{' ', console::colour::White, console::colour::Black}, out_);
  std::uint8_t cleared = UnknownBackground;
  if (!caps_.clear.empty()) {
    out_ += caps_.clear;
    state.cursor = {1, 1};
    if (caps_.colours == 0) {
      cleared = 0;
    } else if (caps_.backColourErase && state.attributes.background >= 0) {
      cleared = static_cast<std::uint8_t>(state.attributes.background);
    }
  }
  state.picture.fill(ShownCell{' ', console::colour::White, cleared});
  changedCells(state, diff, cells_);
  draw(state, diff, cells_, out_);
  valid_ = true;
}

std::string_view FrameWriter::frame(const console::FrameDiff& diff,
                                    std::span<const std::uint16_t> changed) {
  out_.clear();
  const bool lastScrolled = scrolled_;
  scrolled_ = false;
  if (!valid_) {
    leftBehind_ = false;
    drawFull(diff);
    return out_;
  }
  if (changed.empty() && !leftBehind_) return out_;
  const bool canScroll = !caps_.scrollRegion.empty() && !caps_.index.empty();
  // A frame that changed most of the screen is most likely the pit's scroll: the scroll is
  // tried first, and the cells to draw without it are counted only as far as they decide.
  const bool scrollLikely = canScroll && (leftBehind_ || changed.size() >= 2 * ScreenColumns);
  std::size_t scrolledCells = 0;
  if (scrollLikely) scrolledCells = tryScroll(diff);
  // With twice the scroll's cells or more, the scroll is shorter for sure: no need to know
  // how many more there are.
  const std::size_t enough = scrollLikely ? std::max<std::size_t>(1, 2 * scrolledCells)
                                          : std::numeric_limits<std::size_t>::max();
  bool counted = true;
  if (leftBehind_) {
    leftBehind_ = false;
    counted = changedCells(shown(), diff, cells_, enough);
  } else {
    counted = changedCells(shown(), diff, changed, cells_, enough);
  }
  // The scroll is taken below only with fewer cells than the frame's own and a row; where
  // the rows it would bring up differ from the frame in as many, it is not tried. That
  // needs every cell writable (else a trial could leave one behind) and is looked for only
  // after a frame that did not scroll: in the pit's turns the scroll wins, and the count
  // would only cost.
  const bool scrollCannotWin =
      canScroll && !scrollLikely && !lastScrolled && counted && !cells_.empty() && !wrapsAtOnce_ &&
      scrollCellsAtLeast(diff, cells_.size() + ScreenColumns) >= cells_.size() + ScreenColumns;
  if (canScroll && !cells_.empty() && !scrollCannotWin) {
    if (!scrollLikely) scrolledCells = tryScroll(diff);
    // A scroll may cost a blank row more (where erasing does not take the background) and
    // still be shorter; with half the cells or fewer it is shorter for sure.
    const bool surely = !counted || scrolledCells * 2 <= cells_.size();
    if (surely || scrolledCells < cells_.size() + ScreenColumns) {
      draw(trial(), diff, trialCells_, trialOut_);
      // Drawn in place the frame costs at least its glyphs' bytes: a trial shorter than
      // those wins without the other drawing made (where a cell it could not write
      // would not be known then, it is made).
      const bool wins = surely || (!wrapsAtOnce_ && trialOut_.size() < glyphBytes(diff, cells_));
      if (!wins) draw(shown(), diff, cells_, out_);
      if (wins || trialOut_.size() < out_.size()) {
        shown_ = 1 - shown_;  // the trial is what the terminal shows
        std::swap(out_, trialOut_);
        scrolled_ = true;
      }
      return out_;
    }
  }
  draw(shown(), diff, cells_, out_);
  return out_;
}

}  // namespace tarnwick::terminal
