// Fixed texts at fixed screen positions.
#include "screens/placed_text.h"

namespace tarnwick::screens {

void printPlaced(const PlacedText& placed, console::Console& console) {
  console.moveCursor(placed.row, placed.column);
  console.printText(placed.text, placed.lineEnd);
}

// An empty span leaves the screen and the cursor alone; where two texts overlap, the one later in
// the list stays visible.
void printPlaced(std::span<const PlacedText> texts, console::Console& console) {
  for (const PlacedText& placed : texts) printPlaced(placed, console);
}

}  // namespace tarnwick::screens
