// The per-pit parameters and the status line.
#include "game/pit_parameters.h"

#include <gtest/gtest.h>

#include "game/status_line.h"
#include "support/headless_console.h"

namespace tarnwick::game {
namespace {

// Runs setPitParameters over chosen pits and speed pairs, checking the values it writes back
// through its reference arguments, then draws the status line on a headless console and reads back
// text, codes and colours. The expected numbers follow simple rules: the gap base drops 3 a pit
// down to 0, the spawn bias grows 17 a pit from 0, and the turn delay is speedDelay minus pit
// times speedStep, held at 1 or more.
TEST(PitParameters, GapBaseAndSpawnBiasByPit) {
  const std::int16_t gapBases[] = {12, 9, 6, 3, 0, 0, 0};
  const std::int16_t spawnBiases[] = {0, 17, 34, 51, 68, 85, 102};
  for (std::int16_t pit = 1; pit <= 7; ++pit) {
    // Neither table nor the expected delay holds -1, so an output left unwritten fails the check.
    std::int16_t gapBase = -1, turnDelay = -1, spawnBias = -1;
    const std::int16_t speedDelay = 100, speedStep = 0;
    setPitParameters(pit, gapBase, turnDelay, spawnBias, speedDelay, speedStep);
    EXPECT_EQ(gapBase, gapBases[pit - 1]) << "pit " << pit;
    EXPECT_EQ(spawnBias, spawnBiases[pit - 1]) << "pit " << pit;
    EXPECT_EQ(turnDelay, 100) << "pit " << pit;
  }
}

TEST(PitParameters, TurnDelayForTheSpeedPairs) {
  struct Case {
    const char* name;
    std::int16_t speedDelay, speedStep;
    std::int16_t delays[8];  // pits 1..8
  };
  // With (200, 35), pit 5 gives 200 - 175 = 25, while pit 6 would give -10 and is raised to 1.
  // With (1000, 200), pit 5 lands exactly on 0 and is raised too.
  const Case cases[] = {
      {"default (100, 0)", 100, 0, {100, 100, 100, 100, 100, 100, 100, 100}},
      {"key 0 (0, 0)", 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"key 5 (200, 35)", 200, 35, {165, 130, 95, 60, 25, 1, 1, 1}},
      {"key 9 (1000, 200)", 1000, 200, {800, 600, 400, 200, 1, 1, 1, 1}},
      {"key 3 (100, 15)", 100, 15, {85, 70, 55, 40, 25, 10, 1, 1}},
  };
  for (const Case& c : cases) {
    for (std::int16_t pit = 1; pit <= 8; ++pit) {
      std::int16_t gapBase = 0, turnDelay = 0, spawnBias = 0;
      setPitParameters(pit, gapBase, turnDelay, spawnBias, c.speedDelay, c.speedStep);
      EXPECT_EQ(turnDelay, c.delays[pit - 1]) << c.name << ", pit " << pit;
    }
  }
}

TEST(PitParameters, PitsInTheHundredsDoNotWrap) {
  std::int16_t gapBase = 0, turnDelay = 0, spawnBias = 0;
  const std::int16_t speedDelay = 1000, speedStep = 200, pit = 164;  // 164 x 200 > 32767
  setPitParameters(pit, gapBase, turnDelay, spawnBias, speedDelay, speedStep);
  EXPECT_EQ(turnDelay, 1);
  EXPECT_EQ(gapBase, 0);
  // 163 steps of 17, counted from pit 1.
  EXPECT_EQ(spawnBias, 2771);
}

TEST(StatusLine, LayoutToTheColumn) {
  testing::HeadlessConsole h;
  // Three ships show as two marks: the ship in play is not drawn.
  const std::int16_t depth = 499, strength = 10, ships = 3;
  const float score = -95;
  showStatusLine(depth, score, strength, ships, h.console);
  EXPECT_EQ(
      h.row(25),
      "    \u00a5\u00a5             level 499           SCORE    -95        strength 10          ");
  EXPECT_EQ(h.console.screen().cell(25, 20).foreground, 15);
  EXPECT_EQ(h.console.screen().cell(25, 5).foreground, 15);
  // The text is drawn in 15, but the current colour must be 7 again afterwards.
  EXPECT_EQ(h.console.screen().foreground(), 7);
}

TEST(StatusLine, PrintsOverWhatStandsAndNeverErasesShipMarks) {
  testing::HeadlessConsole h;
  const float score = 0;
  std::int16_t depth = 1, strength = 10, ships = 2;
  showStatusLine(depth, score, strength, ships, h.console);
  EXPECT_EQ(h.text(25, 1, 6), "    \u00a5 ");
  EXPECT_EQ(h.text(25, 20, 8), "level 1 ");
  EXPECT_EQ(h.text(25, 40, 12), "SCORE      0");
  strength = 9;
  ships = 1;
  showStatusLine(depth, score, strength, ships, h.console);
  EXPECT_EQ(h.text(25, 60, 12), "strength 9  ") << "the trailing space covers the old digit";
  EXPECT_EQ(h.code(25, 5), 157) << "a spare-ship mark stays until the screen is cleared";
}

}  // namespace
}  // namespace tarnwick::game
