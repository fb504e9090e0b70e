// The status line.
#include "game/status_line.h"

#include "common/game_types.h"
#include "console/colours.h"
#include "console/cp437.h"

namespace tarnwick::game {

namespace {
// Paints the status row in one pass, moving the cursor to a fixed column before each item, so that
// an item starts in the same place whatever the length of the one before it.
constexpr int StatusRow = 25;
constexpr int ShipsColumn = 5, LevelColumn = 20, ScoreColumn = 40, StrengthColumn = 60;
}  // namespace

void showStatusLine(const std::int16_t& depth, const float& score, const std::int16_t& strength,
                    const std::int16_t& ships, console::Console& console) {
  console.setColor(console::colour::BrightWhite, console::colour::Black);
  console.moveCursor(StatusRow, ShipsColumn);
  // Counting from 1 leaves out the ship in flight: with ships at 3 two marks are printed, and with
  // 1 or less none.
  for (int spare = 1; spare < ships; ++spare)
    console.printText(console::codeString(glyph::ShipGlyph));
  console.moveCursor(StatusRow, LevelColumn);
  console.printText("level");
  console.printNumber(depth);
  console.moveCursor(StatusRow, ScoreColumn);
  console.printText("SCORE");
  console.printFormatted("#######", score);
  console.moveCursor(StatusRow, StrengthColumn);
  console.printText("strength");
  console.printNumber(strength);
  console.setColor(console::colour::White, console::colour::Black);
}

}  // namespace tarnwick::game
