// The message of a terminal too small for the game: what is short, what to do, how to leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/terminal_backend.h"

namespace tarnwick::terminal {
namespace {

// Runs tooSmallMessage over a table of widths, heights and the tmux flag and compares the whole
// list of lines it returns, so wording, order and number of lines all count. Sentences that
// several cases share are kept once as constants, and each case spells out the lines that depend
// on its size.
TEST(TooSmallMessage, SaysWhatIsShortWhatToDoAndHowToLeave) {
  const std::string needs = "Tarnwick needs a terminal of at least 80 columns by 25 rows.";
  const std::string paused = "The game is paused and goes on by itself as soon as it fits.";
  const std::string leave = "Ctrl-C leaves the game.";
  const std::string tmuxBar =
      "Inside tmux the status bar takes a row: 'tmux set status off' frees it.";
  struct Case {
    int width, height;
    bool insideTmux;
    std::vector<std::string> lines;
  };
  // The shortfall is counted against 80 by 25: 70 x 20 lacks 80 - 70 = 10 columns and 25 - 20 = 5
  // rows. A side that is long enough goes unnamed, and 1 x 1 checks a singular size beside a
  // plural shortfall.
  const Case cases[] = {
      {79,
       25,
       false,
       {needs, "This one has 79 columns by 25 rows: 1 column short.",
        "Make the window wider, or the font smaller.", paused, leave}},
      {80,
       24,
       false,
       {needs, "This one has 80 columns by 24 rows: 1 row short.",
        "Make the window taller, or the font smaller.", paused, leave}},
      {70,
       20,
       false,
       {needs, "This one has 70 columns by 20 rows: 10 columns and 5 rows short.",
        "Make the window wider and taller, or the font smaller.", paused, leave}},
      {80,
       24,
       true,
       {needs, "This one has 80 columns by 24 rows: 1 row short.",
        "Make the window taller, or the font smaller.", tmuxBar, paused, leave}},
      {79,
       25,
       true,  // the rows are enough: tmux's bar is no matter
       {needs, "This one has 79 columns by 25 rows: 1 column short.",
        "Make the window wider, or the font smaller.", paused, leave}},
      {1,
       1,
       false,
       {needs, "This one has 1 column by 1 row: 79 columns and 24 rows short.",
        "Make the window wider and taller, or the font smaller.", paused, leave}},
  };
  for (const Case& c : cases) {
    // The loop goes on after a mismatch, so the size is printed to tell the cases apart.
    EXPECT_EQ(tooSmallMessage(c.width, c.height, c.insideTmux), c.lines)
        << c.width << " x " << c.height << (c.insideTmux ? " in tmux" : "");
  }
}

}  // namespace
}  // namespace tarnwick::terminal
