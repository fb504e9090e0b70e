// The object spawner: hostile ships, geods and black holes dropped into the newest row.
#include "pit/object_spawner.h"

#include <cmath>

#include "common/game_types.h"
#include "console/colours.h"
#include "console/cp437.h"

namespace tarnwick::pit {

namespace {

constexpr int SpawnRow = 23;  // where the newest row rests after its scroll
constexpr int RollSides = 1000;

constexpr int HostileFirst = 925;
constexpr int HostileSecond = 990;
constexpr int HostileSecondBiasDivisor = 4;
constexpr int HostileThird = 998;
constexpr int HostileThirdBiasDivisor = 10;
constexpr int CruiserAbove = 670;  // a kind roll above this is a cruiser

constexpr int GeodFirst = 850;
constexpr int GeodSecond = 950;
constexpr int GeodThird = 990;

constexpr int BlackHoleFirst = 980;
constexpr int BlackHoleFirstBiasDivisor = 2;
constexpr int BlackHoleSecond = 994;
constexpr int BlackHoleSecondBiasDivisor = 5;
constexpr int BlackHoleThird = 998;
constexpr int BlackHoleThirdBiasDivisor = 8;

constexpr int CruiserColour = console::colour::White + console::colour::Blink;

// A whole number from 1 to 1000. The product is taken in double, where it is exact, so a
// draw just below a threshold never rounds up onto it.
int roll(console::Console& console) {
  const double u = console.randomUniform();
  return static_cast<int>(std::floor(u * RollSides)) + 1;
}

// A whole number from 1 to gapWidth - 1.
int columnPick(const std::int16_t& gapWidth, console::Console& console) {
  const double u = console.randomUniform();
  const float span = static_cast<float>(gapWidth - 1);  // exact
  return static_cast<int>(std::floor(u * span)) + 1;
}

// How many of the three thresholds the roll lies above.
int countAbove(int r, int first, int second, int third) {
  return (r > first ? 1 : 0) + (r > second ? 1 : 0) + (r > third ? 1 : 0);
}

void printGlyph(std::uint8_t code, console::Console& console) {
  console.printText(console::codeString(code), false);
}

}  // namespace

void spawnObjects(const std::int16_t& leftWall, const std::int16_t& gapWidth,
                  const std::int16_t& spawnBias, console::Console& console) {
  // Integer division of spawnBias drops the remainder.
  const int hostiles = countAbove(roll(console), HostileFirst - spawnBias,
                                  HostileSecond - spawnBias / HostileSecondBiasDivisor,
                                  HostileThird - spawnBias / HostileThirdBiasDivisor);
  for (int i = 0; i < hostiles; ++i) {
    console.moveCursor(SpawnRow, leftWall + columnPick(gapWidth, console) + 1);
    if (roll(console) > CruiserAbove) {
      console.setColor(CruiserColour, console::colour::Black);
      printGlyph(glyph::CruiserGlyph, console);
      console.setColor(console::colour::White, console::colour::Black);
    } else {
      printGlyph(glyph::ScoutGlyph, console);
    }
  }

  const int geods = countAbove(roll(console), GeodFirst, GeodSecond, GeodThird);
  for (int i = 0; i < geods; ++i) {
    console.moveCursor(SpawnRow, leftWall + columnPick(gapWidth, console));
    printGlyph(glyph::GeodGlyph, console);
  }

  const int blackHoles =
      countAbove(roll(console), BlackHoleFirst - spawnBias / BlackHoleFirstBiasDivisor,
                 BlackHoleSecond - spawnBias / BlackHoleSecondBiasDivisor,
                 BlackHoleThird - spawnBias / BlackHoleThirdBiasDivisor);
  for (int i = 0; i < blackHoles; ++i) {
    console.moveCursor(SpawnRow, leftWall + columnPick(gapWidth, console) + 1);
    printGlyph(glyph::BlackHoleGlyph, console);
  }
}

}  // namespace tarnwick::pit
