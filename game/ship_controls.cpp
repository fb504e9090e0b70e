// The ship's controls.
#include "game/ship_controls.h"

namespace tarnwick::game {

namespace {

// Applies one turn's key to the ship: a two-character key goes through handleExtendedKey for a
// single step, a one-character key through the switch in handleKey, where a double move is two
// calls in a row. All movement ends in the four step functions, which hold the row and column
// limits, so their callers need no checks. The caller's position, depth, score and end reason are
// changed in place, and nothing is kept between calls.
constexpr std::int16_t TopRow = 2, BottomRow = 23, LeftColumn = 1, RightColumn = 80;
constexpr float DoubleMoveCharge = 100;

void stepUp(std::int16_t& row) {
  if (row > TopRow) --row;
}
void stepDown(std::int16_t& row) {
  if (row < BottomRow) ++row;
}
void stepLeft(std::int16_t& column) {
  if (column > LeftColumn) --column;
}
void stepRight(std::int16_t& column) {
  if (column < RightColumn) ++column;
}

// Polls until a new "P" or "p"; every other key is thrown away. Waits without spinning.
void pause(console::Console& console) {
  for (;;) {
    const console::Key pauseKey = console.pollKey();
    if (pauseKey == "P" || pauseKey == "p") return;
    // An empty key means nothing is queued, so only then does the loop block; after a discarded
    // key it polls again at once.
    if (pauseKey.empty()) console.waitForInput();
  }
}

void handleExtendedKey(std::uint8_t code, std::int16_t& shipRow, std::int16_t& shipCol,
                       std::int16_t& depth) {
  namespace scan = console::scan;
  switch (code) {
    case scan::Home: moveUpLeft(shipRow, shipCol); break;
    case scan::Up: moveUp(shipRow, shipCol); break;
    case scan::PageUp: moveUpRight(shipRow, shipCol); break;
    case scan::Left: moveLeft(shipRow, shipCol); break;
    case scan::Right: moveRight(shipRow, shipCol); break;
    case scan::End:
      // Depth rises even with the ship already on row 23, since the row limit is tested only in
      // stepDown.
      ++depth;
      moveDownLeft(shipRow, shipCol);
      break;
    case scan::Down:
      ++depth;
      moveDown(shipRow, shipCol);
      break;
    case scan::PageDown:
      ++depth;
      moveDownRight(shipRow, shipCol);
      break;
    default: break;
  }
}

}  // namespace

void moveUp(std::int16_t& row, std::int16_t&) { stepUp(row); }
void moveDown(std::int16_t& row, std::int16_t&) { stepDown(row); }
void moveLeft(std::int16_t&, std::int16_t& column) { stepLeft(column); }
void moveRight(std::int16_t&, std::int16_t& column) { stepRight(column); }
void moveUpLeft(std::int16_t& row, std::int16_t& column) { stepUp(row), stepLeft(column); }
void moveUpRight(std::int16_t& row, std::int16_t& column) { stepUp(row), stepRight(column); }
void moveDownLeft(std::int16_t& row, std::int16_t& column) { stepDown(row), stepLeft(column); }
void moveDownRight(std::int16_t& row, std::int16_t& column) { stepDown(row), stepRight(column); }

void handleKey(const std::string& lastKey, std::int16_t& shipRow, std::int16_t& shipCol,
               std::int16_t& depth, float& score, EndReason& endReason, console::Console& console) {
  if (lastKey.size() == 2) {
    // Length alone marks an extended key: the second character is taken as the scan code and the
    // first is not examined.
    handleExtendedKey(static_cast<std::uint8_t>(lastKey[1]), shipRow, shipCol, depth);
    return;
  }
  // An empty key leaves before the charge, so it costs nothing.
  if (lastKey.size() != 1) return;

  // Every one-character key is charged first; all but the double moves get it back.
  score = score - DoubleMoveCharge;
  switch (lastKey[0]) {
    case '4': moveLeft(shipRow, shipCol), moveLeft(shipRow, shipCol); break;
    case '6': moveRight(shipRow, shipCol), moveRight(shipRow, shipCol); break;
    // A diagonal step and a sideways one: (10, 40) becomes (9, 38). At a limit the ship moves
    // less, but the charge stands.
    case '7': moveUpLeft(shipRow, shipCol), moveLeft(shipRow, shipCol); break;
    case '9': moveUpRight(shipRow, shipCol), moveRight(shipRow, shipCol); break;
    // Unlike End, this downward move leaves depth alone.
    case '1': moveDownLeft(shipRow, shipCol), moveLeft(shipRow, shipCol); break;
    case '3': moveDownRight(shipRow, shipCol), moveRight(shipRow, shipCol); break;
    case 'P':
    case 'p':
      score = score + DoubleMoveCharge;
      pause(console);
      break;
    case console::EscapeChar:
      endReason = EndReason::PlayerQuit;
      score = score + DoubleMoveCharge;
      break;
    default: score = score + DoubleMoveCharge; break;
  }
}

}  // namespace tarnwick::game
