// The pieces every visible front end shares: the cell diff, the blink and the freezable
// clock.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "console/blink.h"
#include "console/colours.h"
#include "console/frame_diff.h"
#include "console/freezable_clock.h"
#include "console/screen.h"

namespace tarnwick::console {
namespace {

// Readings go in as nanoseconds and results come out as seconds, so 500 * Ms counts as 0.5.
constexpr std::int64_t Ms = 1'000'000;

TEST(FrameDiff, FirstEverythingThenOnlyWhatChanged) {
  Screen screen;
  FrameDiff diff;
  EXPECT_EQ(diff.update(screen, true).size(), CellCount) << "the first frame draws everything";
  EXPECT_TRUE(diff.update(screen, true).empty()) << "nothing changed";

  screen.moveCursor(3, 80);
  screen.printRaw("A");
  screen.moveCursor(25, 1);
  screen.printRaw("B");
  // The two prints touch one cell each, so two indices come back. A span has no ==, hence the copy
  // into a vector, which also pins their order.
  const std::span<const std::uint16_t> changed = diff.update(screen, true);
  EXPECT_EQ(std::vector<std::uint16_t>(changed.begin(), changed.end()),
            (std::vector<std::uint16_t>{cellIndex(3, 80), cellIndex(25, 1)}));
  EXPECT_EQ(diff.drawn(cellIndex(3, 80)), (ShownCell{'A', colour::White, colour::Black}));

  diff.invalidate();
  EXPECT_EQ(diff.update(screen, true).size(), CellCount) << "after the picture was lost";
}

TEST(FrameDiff, ABlinkingCellIsBlankInTheOffPhaseAndCounted) {
  Screen screen;
  // Blink is added to the foreground number. The drawn cell reports plain White, so blinking shows
  // only through the phase and the count.
  screen.setColor(colour::White + colour::Blink, colour::Blue);
  screen.moveCursor(10, 40);
  screen.printRaw("\x02");
  FrameDiff diff;
  // This first update takes the full frame as its baseline; without it the flip below would return
  // every cell instead of one.
  diff.update(screen, true);
  EXPECT_EQ(diff.blinkingCells(), 1);
  EXPECT_EQ(diff.drawn(cellIndex(10, 40)), (ShownCell{2, colour::White, colour::Blue}));

  const std::span<const std::uint16_t> flipped = diff.update(screen, false);
  ASSERT_EQ(flipped.size(), 1u);
  EXPECT_EQ(flipped[0], cellIndex(10, 40));
  EXPECT_EQ(diff.drawn(cellIndex(10, 40)), (ShownCell{' ', colour::White, colour::Blue}))
      << "blank, in its own colours";
  EXPECT_TRUE(diff.update(screen, false).empty());
  EXPECT_EQ(diff.update(screen, true).size(), 1u) << "and back";

  // clear() fills with the current colours, so the blinking colour has to be replaced before the
  // call.
  screen.setColor(colour::White, colour::Black);
  screen.clear();
  diff.update(screen, true);
  EXPECT_EQ(diff.blinkingCells(), 0) << "no more redraws at the blink's flips";
}

TEST(Blink, AQuarterSecondOnAQuarterSecondOff) {
  struct Case {
    std::int64_t at;
    bool shows;
    double toFlip;
  };
  // The cycle is 500 ms, shown for the first half. At 1100 ms the phase is 100 ms: showing, with
  // 250 - 100 = 150 ms left. A boundary belongs to the phase it starts, so 250 ms is already off.
  const Case cases[] = {
      {0, true, 0.25},          {249 * Ms, true, 0.001}, {250 * Ms, false, 0.25},
      {499 * Ms, false, 0.001}, {500 * Ms, true, 0.25},  {1'100 * Ms, true, 0.15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blinkShows(c.at), c.shows) << c.at / Ms << " ms";
    EXPECT_NEAR(secondsToNextBlinkFlip(c.at), c.toFlip, 1e-9) << c.at / Ms << " ms";
  }
}

TEST(FreezableClock, StandsStillWhileFrozenAndGoesOnWithoutAJump) {
  FreezableClock clock(1'000 * Ms);
  EXPECT_DOUBLE_EQ(clock.now(1'000 * Ms), 0.0);
  EXPECT_DOUBLE_EQ(clock.now(1'500 * Ms), 0.5);

  clock.freeze(2'000 * Ms);
  EXPECT_TRUE(clock.frozen());
  EXPECT_DOUBLE_EQ(clock.now(9'000 * Ms), 1.0) << "frozen at 1 s";
  clock.freeze(9'000 * Ms);  // a second reason to stand still (suspended while too small)
  // Freezes are counted, not flagged: two freezes need two thaws before time runs again.
  clock.thaw(10'000 * Ms);
  EXPECT_DOUBLE_EQ(clock.now(11'000 * Ms), 1.0) << "still frozen: one reason is left";
  clock.thaw(20'000 * Ms);
  EXPECT_FALSE(clock.frozen());
  EXPECT_DOUBLE_EQ(clock.now(20'000 * Ms), 1.0) << "goes on from where it stopped";
  // The frozen span, 2 s to 20 s, is left out: 20.25 - 1 (start) - 18 (frozen) = 1.25.
  EXPECT_DOUBLE_EQ(clock.now(20'250 * Ms), 1.25);

  clock.thaw(21'000 * Ms);  // an extra thaw changes nothing
  EXPECT_DOUBLE_EQ(clock.now(21'000 * Ms), 2.0);
}

TEST(FreezableClock, NeverStepsBack) {
  FreezableClock clock(1'000 * Ms);
  EXPECT_DOUBLE_EQ(clock.now(3'000 * Ms), 2.0);
  // The plain difference would be 1 s, but 2 s was already handed out, so the clock holds its
  // highest value.
  EXPECT_DOUBLE_EQ(clock.now(2'000 * Ms), 2.0)
      << "an earlier reading (another thread's) never goes back";
}

}  // namespace
}  // namespace tarnwick::console
