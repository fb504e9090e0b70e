// Fixed texts at fixed screen positions, as the screens print them.
#pragma once

#include <span>
#include <string_view>

#include "console/console.h"

namespace tarnwick::screens {

struct PlacedText {
  int row;
  int column;
  std::string_view text;
  bool lineEnd = false;
};

// Moves the cursor to the text's place and prints it, with its line end if it has one.
void printPlaced(const PlacedText& placed, console::Console& console);

// Each text of `texts`, in order.
void printPlaced(std::span<const PlacedText> texts, console::Console& console);

}  // namespace tarnwick::screens
