// What a visible front end has to draw: the cells that differ from what it drew last,
// with blinking cells blank in the off phase of the blink.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/screen.h"

namespace tarnwick::console {

// A cell as it looks at one moment: foreground 0..15 (the blink resolved), background 0..7.
struct ShownCell {
  std::uint8_t code = 0;
  std::uint8_t foreground = 0;
  std::uint8_t background = 0;
  bool operator==(const ShownCell&) const = default;
};

// How `cell` looks in this phase of the blink: a blinking cell is blank while the blink is
// off, in its own colours.
ShownCell shownCell(const Cell& cell, bool blinkOn);

class FrameDiff {
 public:
  // Compares `screen`, as it looks in this phase of the blink, with what was drawn last and
  // returns the indices (cellIndex) of the cells that differ, in screen order; they then
  // count as drawn. The first call, and the first after invalidate, returns every cell.
  std::span<const std::uint16_t> update(const Screen& screen, bool blinkOn);

  // What the front end drew at `index` by the last update.
  const ShownCell& drawn(std::size_t index) const { return drawn_[index]; }

  // Forgets what was drawn, so the next update returns every cell (after the front end lost
  // its picture: a resize, a suspend, a new window).
  void invalidate() { valid_ = false; }

  // How many cells of the last screen blink: the front end redraws at the blink's flips only
  // while there are some.
  int blinkingCells() const { return blinkingCells_; }

 private:
  std::array<ShownCell, CellCount> drawn_{};
  std::array<std::uint16_t, CellCount> changed_{};
  bool valid_ = false;
  int blinkingCells_ = 0;
};

}  // namespace tarnwick::console
