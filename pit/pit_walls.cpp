// The pit wall generator: each new row's shape from depth and gapBase, and its drawing.
#include "pit/pit_walls.h"

#include <cmath>
#include <string>

#include "common/game_types.h"
#include "console/colours.h"
#include "console/cp437.h"

namespace tarnwick::pit {

namespace {

// The terms of the row's shape. The game computes in extended precision and holds
// some results in single precision; the single constants below are the exact values it
// uses (0.003f is 0.003000000026077032, 6.28f is 6.280000209808350).
constexpr long double PhaseQuadraticDivisor = 10000.0L;
constexpr long double PhaseLinearDivisor = 5.0L;
constexpr float SwingGrowthPerDepth = 0.003f;
constexpr long double SwingBase = 5.0L;
constexpr long double ChannelCentre = 40.0L;
constexpr long double TaperNumerator = 12.0L;
constexpr long double TaperLogOffset = 1.0L;
constexpr float JitterAngle = 6.28f;
constexpr long double JitterAmplitude = 4.0L;
constexpr int GapBaseExtra = 6;
constexpr int TaperFactor = 2;
constexpr int MinLeftWall = 1;
constexpr int MaxChannelEnd = 79;

constexpr int PitRow = 24;

// Rounds to the nearest single-precision value: the game's "held in single precision".
float single(long double value) { return static_cast<float>(value); }

}  // namespace

void generatePitRow(const std::int16_t& depth, const std::int16_t& gapBase, std::int16_t& leftWall,
                    std::int16_t& gapWidth, console::Console& console) {
  const long double d = depth;

  const float phase = single(d * d / PhaseQuadraticDivisor + d / PhaseLinearDivisor);
  const float centre = single((d * static_cast<long double>(SwingGrowthPerDepth) + SwingBase) *
                                  std::sin(static_cast<long double>(phase)) +
                              ChannelCentre);
  const float taper = single(TaperNumerator / (std::log(d) + TaperLogOffset));

  const long double u = console.randomUniform();
  const long double jitter =
      std::floor(JitterAmplitude * std::sin(static_cast<long double>(JitterAngle) * u));

  const int width = (gapBase + GapBaseExtra) + static_cast<int>(jitter) +
                    TaperFactor * static_cast<int>(std::floor(taper));

  // Halves go to the even neighbour (the default rounding mode), so an odd width puts
  // the left wall on whichever of the two candidates is even.
  const long double floorCentre = std::floor(static_cast<long double>(centre));
  int left = static_cast<int>(std::nearbyint(floorCentre - width / 2.0L));

  if (left < MinLeftWall) left = MinLeftWall;
  if (left + width > MaxChannelEnd) left = MaxChannelEnd - width;  // wins over the first clamp

  leftWall = static_cast<std::int16_t>(left);
  gapWidth = static_cast<std::int16_t>(width);
}

void drawPitRow(const std::int16_t& leftWall, const std::int16_t& gapWidth,
                console::Console& console) {
  const int rightWall = console::ScreenColumns - leftWall - gapWidth;
  console.setColor(console::colour::Magenta, console::colour::Black);
  console.moveCursor(PitRow, 1);
  // 80 cells and one line end: rows 1..24 scroll up by exactly one.
  std::string row = console::codeString(glyph::WallGlyph, static_cast<std::size_t>(leftWall));
  row += std::string(static_cast<std::size_t>(gapWidth), ' ');
  row += console::codeString(glyph::WallGlyph, static_cast<std::size_t>(rightWall));
  console.printText(row, true);
  console.setColor(console::colour::White, console::colour::Black);
}

}  // namespace tarnwick::pit
