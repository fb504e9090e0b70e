// The end of a run on a 25-row terminal without sound: the last screen stays readable, with
// the one-line note about the sound under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game_loop.h"
#include "run/sound_note.h"
#include "support/autopilot.h"
#include "support/recorded_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

// A row of the final screen as a pane shows it: trailing blanks dropped.
std::string trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// A short game at the fastest pace flown into the walls, its score entered in the table, and
// no second game: the farewell screen, replayed on the terminal with no sound device.
TEST(FarewellOnTerminal, TheLastScreenStaysWholeAboveTheOneLineSoundNote) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir folder;
  HeadlessConsole h;
  game::GameState state;
  AutopilotOptions options;
  options.speedDigit = 0;
  options.name = "ANN";
  Autopilot pilot(h.backend, h.console, state, options);
  pilot.steering = Steering::Crash;
  const RunOutcome recorded = runMainRoutineRecorded(
      h, state, halloffame::ScoreFile(folder / "tarnwick.sco"), folder / "farewell.replay");
  ASSERT_EQ(recorded.end, "left") << recorded.screen;
  const console::Screen& last = h.console.screen();
  ASSERT_EQ(trimmed(last.rowText(24)), std::string(37, ' ') + "Good Day!") << recorded.screen;

  TmuxSession tmux(TARNWICK_BINARY,
                   std::vector<std::string>{"--replay", (folder / "farewell.replay").string()},
                   std::vector<std::string>{"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); }, 30.0)) << "the replay did not end";
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
  const PaneText pane = tmux.capture();
  // The 24 rows of the screen and the note make 25 lines; the line end after the note scrolls
  // the pane one row, so only the blank first row has gone.
  ASSERT_EQ(trimmed(last.rowText(1)), "");
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(trimmed(pane.row(row - 1)), trimmed(last.rowText(row))) << "screen row " << row;
  }
  EXPECT_EQ(trimmed(pane.row(24)), run::soundOffNote("no sound system found"));
  EXPECT_EQ(trimmed(pane.row(25)), "");
}

}  // namespace
}  // namespace tarnwick::testing
