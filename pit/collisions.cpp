// What the ship meets: wall, scout ship, cruiser, geod and black hole.
#include "pit/collisions.h"

#include <cmath>

#include "console/screen.h"

namespace tarnwick::pit {

namespace {

constexpr int WallTone = 60;  // Hz
constexpr double WallToneTicks = 3;
constexpr std::int16_t WallDamage = 1;
constexpr std::int16_t ScoutDamage = 10;
constexpr float GeodPoints = 200.0f;

constexpr const char* ScoutTune = "MBT120GFE";
constexpr const char* GeodTune = "MBT120L32N55N57N55";
constexpr const char* BlackHoleTune = "MBT240L64AGBFCEDECFBGA";
constexpr const char* BlackHoleClose = "MBT120N0";

// The landing row is one of rows 2..22.
constexpr int LandingRows = 21;
constexpr int FirstLandingRow = 2;
// The landing column keeps this far from the wall on the left of the opening, and the
// right end of the span this far from the wall after it.
constexpr double LeftMargin = 4;
constexpr double RightMargin = 4;

}  // namespace

void hitWall(std::int16_t& strength, const std::int16_t& shipRow, const std::int16_t& shipCol,
             console::Console& console) {
  strength = static_cast<std::int16_t>(strength - WallDamage);
  console.playTone(WallTone, WallToneTicks);
  // The ship bores through: the cell becomes a space in the current colour.
  console.moveCursor(shipRow, shipCol);
  console.printText(" ", false);
}

void hitScout(std::int16_t& strength, console::Console& console) {
  strength = static_cast<std::int16_t>(strength - ScoutDamage);
  console.playMusic(ScoutTune);
}

void hitCruiser(EndReason& endReason) { endReason = EndReason::CruiserCollision; }

void collectGeod(float& score, console::Console& console) {
  console.reseedRandom(console.timerSeconds());
  score = score + GeodPoints;
  console.playMusic(GeodTune);
}

void enterBlackHole(std::int16_t& shipRow, std::int16_t& shipCol, console::Console& console) {
  console.reseedRandom(console.timerSeconds());
  console.playMusic(BlackHoleTune);

  const double rowDraw = console.randomUniform();
  const int row = static_cast<int>(std::floor(rowDraw * LandingRows)) + FirstLandingRow;

  // Scan the row for its last opening after a wall; as if a wall stood left of column 1.
  double left = 0;
  double right = 0;
  int previous = glyph::WallGlyph;
  for (int x = 1; x <= console::ScreenColumns; ++x) {
    const int ch = console.readCell(row, x);
    if (ch != glyph::WallGlyph && previous == glyph::WallGlyph) {
      left = x + LeftMargin;
    } else if (ch == glyph::WallGlyph && previous != glyph::WallGlyph) {
      right = x - RightMargin;
    }
    if (right < left) right = left;
    previous = ch;
  }

  const double columnDraw = console.randomUniform();
  const float span = static_cast<float>((right - left) * columnDraw);
  int column = static_cast<int>(left + std::floor(span)) + 1;
  // An opening that starts in columns 76..80 (the ship cut through the right wall that
  // far) would put the ship past the row's end: it lands in the last column instead.
  if (column > console::ScreenColumns) column = console::ScreenColumns;

  shipRow = static_cast<std::int16_t>(row);
  shipCol = static_cast<std::int16_t>(column);
  console.playMusic(BlackHoleClose);
}

}  // namespace tarnwick::pit
