// The cell diff between the screen and what a front end last drew.
#include "console/frame_diff.h"

#include <cstring>

#include "console/colours.h"

namespace tarnwick::console {

namespace {
constexpr std::uint8_t Blank = 32;
constexpr std::uint8_t ForegroundMask = 15;
constexpr std::uint8_t BackgroundMask = 7;
constexpr std::size_t Stretch = 8;
static_assert(ScreenColumns % Stretch == 0);

// shownCell, here so that the diff's loop has it inline.
inline ShownCell shown(const Cell& cell, bool blinkOn) {
  const bool hidden = cell.foreground >= colour::Blink && !blinkOn;
  return ShownCell{hidden ? Blank : cell.code,
                   static_cast<std::uint8_t>(cell.foreground & ForegroundMask),
                   static_cast<std::uint8_t>(cell.background & BackgroundMask)};
}

}  // namespace

ShownCell shownCell(const Cell& cell, bool blinkOn) { return shown(cell, blinkOn); }

std::span<const std::uint16_t> FrameDiff::update(const Screen& screen, bool blinkOn) {
  static_assert(sizeof(Cell) == 3 && sizeof(ShownCell) == 3,
                "a row of cells compares as its bytes with a row of shown cells");
  std::size_t count = 0;
  int blinking = 0;
  for (std::size_t start = 0; start < CellCount; start += ScreenColumns) {
    // A row whose bytes are what was drawn has no blinking cell (a shown foreground has no
    // blink bit) and nothing new: most rows of most frames.
    if (valid_ && std::memcmp(&screen.cell(start), &drawn_[start], ScreenColumns * 3) == 0)
      continue;
    // So do the row's stretches of Stretch cells: the differences of a row are few.
    for (std::size_t stretch = start; stretch < start + ScreenColumns; stretch += Stretch) {
      if (valid_ && std::memcmp(&screen.cell(stretch), &drawn_[stretch], Stretch * 3) == 0)
        continue;
      for (std::size_t index = stretch; index < stretch + Stretch; ++index) {
        const Cell& cell = screen.cell(index);
        if (cell.foreground >= colour::Blink) ++blinking;
        const ShownCell wanted = shown(cell, blinkOn);
        if (valid_ && drawn_[index] == wanted) continue;
        drawn_[index] = wanted;
        changed_[count++] = static_cast<std::uint16_t>(index);
      }
    }
  }
  blinkingCells_ = blinking;
  valid_ = true;
  return {changed_.data(), count};
}

}  // namespace tarnwick::console
