// Record, then replay: a run recorded from scripted keys plays back the same, in the real
// binary and in-process, twice; a replay out of step or of another format is refused; a run
// recorded on the terminal replays to the screen the player saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/game_loop.h"
#include "replay/replay_deflate.h"
#include "replay/replay_file.h"
#include "support/binary_run.h"
#include "support/recorded_run.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

using console::extendedKey;
using console::plainKey;
namespace scan = console::scan;

// Three rows in descending score with CRLF line ends. It is written in binary mode and compared
// byte for byte after a run, so a changed separator or line end counts as a difference.
constexpr const char* Fixture = "\"ORLA\",9000\r\n\"BEN\",700\r\n\"CASS\",300\r\n";

// The scripted player: a fixed round of moves while a pit is flown (a pause among them, one
// paid double move), then from turn 150 only Left, into the wall; the screens are answered by what
// they show.
void playScripted(HeadlessConsole& h, const game::GameState& state) {
  // An empty entry is a turn on which no key is pushed. The "p" leads to a wait without a
  // deadline, which the paused branch below answers.
  const std::vector<console::Key> round = {extendedKey(scan::Left),
                                           "",
                                           extendedKey(scan::Right),
                                           extendedKey(scan::Down),
                                           extendedKey(scan::Up),
                                           "",
                                           "p",
                                           extendedKey(scan::PageDown),
                                           extendedKey(scan::Home)};
  // The callback runs after this function has returned, so the counter is shared and held by the
  // closure, and the round is copied into it. The console and the state are held by reference and
  // must outlive the run.
  auto turns = std::make_shared<int>(0);
  h.backend.onWait = [&h, &state, round, turns](console::HeadlessBackend& backend,
                                                double deadline) {
    // Keys pushed earlier are used up before the screen is judged again; without this the five
    // keys of the name could be pushed a second time.
    if (backend.pendingKeys() > 0) return;
    const std::string text = h.console.screen().toText();
    // PitCompleted with the depth still short of PitDepth means the pit is under way. The word on
    // the screen is needed too, since the state alone does not tell which screen is up.
    const bool flying = state.endReason == EndReason::PitCompleted &&
                        state.depth < game::PitDepth && text.find("level") != std::string::npos;
    // A wait with a deadline passes by itself, so outside flight it gets no key. A wait of Forever
    // ends only with a key, so the branches below always push something.
    if (deadline != console::Forever) {
      if (!flying) return;
      // Counts timed waits in flight, so pauses and menus do not shift the script. Turn 0 takes
      // the first entry, turn 5 gives "9" in place of the empty entry, turn 6 gives "p", and turn
      // 9 starts the round again since 9 % 9 is 0. Turn 149 is the last from the round, at entry
      // 5.
      const int turn = (*turns)++;
      const console::Key key = turn >= 150 ? extendedKey(scan::Left)
                               : turn == 5 ? "9"
                                           : round[turn % round.size()];
      if (!key.empty()) backend.pushKey(key);
    } else if (flying) {
      backend.pushKey("P");  // paused: go on
    } else if (text.find("Choose one:") != std::string::npos) {
      backend.pushKey("s");
    } else if (text.find("Do you wish to play again?") != std::string::npos) {
      backend.pushKey("n");
    } else if (text.find("What is your name") != std::string::npos &&
               text.find("Press any key") == std::string::npos) {
      // Z, o, Backspace, e and Enter leave the name Ze, so the run also covers editing. The
      // question may still be on the screen while the table waits for any key; the second test
      // above sends that case to the space below.
      backend.pushKeys(
          {"Z", "o", plainKey(console::BackspaceChar), "e", plainKey(console::EnterChar)});
    } else {
      backend.pushKey(" ");
    }
  };
}

// What an in-process replay leaves behind, in the same forms as the recorded run's replayOutput()
// and scoresAfter_, so that the two can be compared directly.
struct ReplayedInProcess {
  std::string output;
  std::optional<std::string> scoreFile;
};

// Plays `replay` on a fresh headless console against a copy of its score snapshot, as the
// binary does, and keeps the score file it leaves.
ReplayedInProcess replayInProcess(const std::filesystem::path& replay) {
  // Declared before the console, which is given a pointer to it, so the player is destroyed after
  // the console.
  replay::ReplayPlayer player(replay);
  TempDir scores;
  // When the recording holds no snapshot no file is made, so the run starts without a score file.
  if (player.scoreFileBytes())
    std::ofstream(scores / "tarnwick.sco", std::ios::binary) << *player.scoreFileBytes();
  HeadlessConsole h;
  h.console.setInputSource(&player);
  game::GameState state;
  RunOutcome outcome;
  // A recording may stop before the game does. The exception then skips the assignment, so the
  // outcome keeps its default values and the screen is taken from the console as it stands.
  try {
    outcome = runMainRoutineRecorded(h, state, halloffame::ScoreFile(scores / "tarnwick.sco"));
  } catch (const console::ReplayEnded&) {
    outcome.screen = h.console.screen().toText();
  }
  // The score file is read while the temporary folder still exists, as the result is built before
  // the locals are destroyed.
  return {outcome.replayOutput(), readFileBytes(scores / "tarnwick.sco")};
}

// SetUp makes a new recording for each test, so a test may add cut or altered copies to folder_
// without touching another's files.
class RecordThenReplay : public ::testing::Test {
 protected:
  // The inner braces close the stream, so the table is fully written before the run reads it.
  void SetUp() override {
    { std::ofstream(folder_ / "tarnwick.sco", std::ios::binary) << Fixture; }
    HeadlessConsole h;
    game::GameState state;
    playScripted(h, state);
    // The table's bytes from before the run go into the recording because the run changes the file
    // itself; a replay must start from the old table to reach the same new one.
    recorded_ = runMainRoutineRecorded(h, state, halloffame::ScoreFile(folder_ / "tarnwick.sco"),
                                       replay(), std::string(Fixture));
    // A fatal failure in SetUp keeps the test body from running, so no test compares against a run
    // that ended in another way.
    ASSERT_EQ(recorded_.end, "left") << recorded_.screen;
    ASSERT_TRUE(recorded_.lastScore.has_value()) << "the game did not end with its last ship";
    scoresAfter_ = readFileBytes(folder_ / "tarnwick.sco");
    // Were the table unchanged, a replay that never saved a score would still match it.
    ASSERT_NE(scoresAfter_, std::string(Fixture)) << "the score did not enter the table\n"
                                                  << recorded_.screen;
  }

  std::filesystem::path replay() const { return folder_ / "run.replay"; }

  TempDir folder_;
  RunOutcome recorded_;
  std::optional<std::string> scoresAfter_;
};

TEST_F(RecordThenReplay, TheBinaryShowsTheSameFinalScreenAndScoreTwice) {
  EXPECT_NE(recorded_.screen.find("Good Day!"), std::string::npos) << recorded_.screen;
  EXPECT_NE(recorded_.screen.find("Ze"), std::string::npos)
      << "the name as typed, Backspace applied";
  // An empty folder of its own, so that a score file written by the replay would show up in the
  // check at the end.
  TempDir cwd;
  // The second pass shows that the first left nothing behind, in the recording or in the folder,
  // that changes the outcome.
  for (int time = 1; time <= 2; ++time) {
    const BinaryResult result =
        runTarnwick({"--replay", replay().string(), "--headless"}, cwd.path());
    EXPECT_EQ(result.status, 0) << "replay " << time << ": " << result.err;
    EXPECT_EQ(result.out, recorded_.replayOutput()) << "replay " << time;
  }
  EXPECT_FALSE(std::filesystem::exists(cwd / "tarnwick.sco"))
      << "a replay wrote a score file where it ran";
}

TEST_F(RecordThenReplay, TheSameScoreFileComesOutTwice) {
  for (int time = 1; time <= 2; ++time) {
    const ReplayedInProcess replayed = replayInProcess(replay());
    EXPECT_EQ(replayed.output, recorded_.replayOutput()) << "replay " << time;
    // Compares the whole table, so the entry's place, name and score and the rows around it must
    // all match.
    EXPECT_EQ(replayed.scoreFile, scoresAfter_) << "replay " << time;
  }
}

// A recording cut short, as a killed run leaves it, plays to where it stops.
TEST_F(RecordThenReplay, ACutRecordingPlaysUpToItsEnd) {
  const std::string text = readBytes(replay());
  // Cuts at the first line end from the middle on, so the last line kept is whole. With that
  // newline at index 512, the copy holds 513 bytes, 0 to 512.
  const std::size_t half = text.find('\n', text.size() / 2);
  { std::ofstream(folder_ / "cut.replay", std::ios::binary) << text.substr(0, half + 1); }
  TempDir cwd;
  const BinaryResult result =
      runTarnwick({"--replay", (folder_ / "cut.replay").string(), "--headless"}, cwd.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // One newline for each of the 25 screen rows; a score printed after the screen would raise the
  // count.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 25)
      << "the screen, and no score: no game ended\n"
      << result.out;
}

TEST_F(RecordThenReplay, AnInputOutOfStepStopsWithTheLineAndStatusOne) {
  std::string text = readBytes(replay());
  // The first input is the timer that seeds the generator; hold a key there instead.
  const std::size_t timerLine = text.find("\ntimer ");
  ASSERT_NE(timerLine, std::string::npos);
  // Replaces the line but keeps its newline, so later lines keep their numbers. With newlines at
  // 40 and 50, the 9 characters from 41 on give way to the key.
  text.replace(timerLine + 1, text.find('\n', timerLine + 1) - timerLine - 1, "key \"x\"");
  { std::ofstream(folder_ / "bad.replay", std::ios::binary) << text; }
  TempDir cwd;
  const BinaryResult result =
      runTarnwick({"--replay", (folder_ / "bad.replay").string(), "--headless"}, cwd.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "tarnwick: the replay is out of step: line 3 holds key \"x\", but the program asked "
            "for the timer\n");
}

TEST(ReplayRefused, NotAReplayOrAnotherVersionEndsWithStatusOne) {
  TempDir folder;
  const struct {
    const char* name;
    const char* text;
    std::string message;
  } cases[] = {
      {"a score file", Fixture, "is not a Tarnwick replay"},
      {"version 4", "tarnwick-replay 4\nscores none\n",
       "is a replay of format version 4; this Tarnwick plays versions 2 to 3"},
      {"version 1", "tarnwick-replay 1\nscores none\n",
       "is a replay of format version 1; this Tarnwick plays versions 2 to 3, whose hall of "
       "fame drops the keys typed before its prompts, so the run would not play the same: record "
       "it "
       "again"},
  };
  // Opening the stream empties the file, so one name serves for all the cases in turn.
  for (const auto& c : cases) {
    const std::filesystem::path file = folder / "some.replay";
    { std::ofstream(file, std::ios::binary) << c.text; }
    const BinaryResult result =
        runTarnwick({"--replay", file.string(), "--headless"}, folder.path());
    EXPECT_EQ(result.status, 1) << c.name;
    // A refusal goes to the error stream alone; a script reading the output gets nothing it could
    // take for a screen.
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, "tarnwick: " + console::quoteName(file) + " " + c.message + "\n")
        << c.name;
  }
  const BinaryResult missing =
      runTarnwick({"--replay", (folder / "none.replay").string(), "--headless"}, folder.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read the replay"), std::string::npos) << missing.err;
}

// --replay-link prints one line, the page's address with the run after #replay=, which
// holds the file whole; a file the player refuses makes no link.
TEST(ReplayLink, TheBinaryPrintsALinkThatHoldsTheRunOrRefuses) {
  TempDir folder;
  const std::filesystem::path golden =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays" / "escape.replay";
  // Without a page the link starts at the relative index.html. With one, the fragment already on
  // the address, #old, must be replaced and not added to.
  for (const std::vector<std::string>& page :
       {std::vector<std::string>{}, std::vector<std::string>{"https://a.example/t/#old"}}) {
    std::vector<std::string> args{"--replay-link", golden.string()};
    args.insert(args.end(), page.begin(), page.end());
    const BinaryResult result = runTarnwick(args, folder.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string start = page.empty() ? "index.html#replay=" : "https://a.example/t/#replay=";
    // Searching backwards from position 0 can match only at the start, so 0 means that the output
    // begins with this text.
    EXPECT_EQ(result.out.rfind(start, 0), 0u) << result.out;
    // Fatal, because the next line strips the last character as the newline before decoding the
    // link.
    ASSERT_EQ(result.out.back(), '\n');
    EXPECT_EQ(replay::replayOfLink(result.out.substr(0, result.out.size() - 1)), readBytes(golden));
  }
  { std::ofstream(folder / "some.replay", std::ios::binary) << "tarnwick-replay 4\nscores none\n"; }
  // The name is relative to the folder the binary runs in, and the message quotes it as it was
  // given.
  const BinaryResult refused = runTarnwick({"--replay-link", "some.replay"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(
      refused.err,
      "tarnwick: \"some.replay\" is a replay of format version 4; this Tarnwick plays versions 2 "
      "to 3\n");
}

// On the terminal: a run recorded with --record, ended by Escape on the summary. The
// recording up to that Escape replays headless to the summary the player saw.
TEST(RecordWithoutATerminal, AnOldRecordingStaysWholeWhenThereIsNowhereToPlay) {
  TempDir folder;
  // Format version 2 is one the program plays, so this stands for a recording worth keeping.
  const std::string old = "tarnwick-replay 2\nscores none\nkey \"q\"\n";
  writeBytes(folder / "old.replay", old);
  const BinaryResult result =
      runTarnwick({"--terminal", "--mute", "--record", "old.replay"}, folder.path());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find("needs a terminal"), std::string::npos) << result.err;
  // The same bytes must remain, so the check for a terminal has to come before the recording file
  // is opened for writing, which would empty it.
  EXPECT_EQ(readBytes(folder / "old.replay"), old);
}

TEST(RecordOnTerminal, TheRecordingReplaysToTheScreenThePlayerSaw) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--record", "run.replay"});
  ASSERT_TRUE(tmux.started());
  // Waits for each screen before typing to it; a key sent early could be taken by the screen
  // before.
  ASSERT_TRUE(
      pollUntil([&] { return tmux.capture().row(10).find("Choose one:") != std::string::npos; }));
  tmux.typeText("p");
  ASSERT_TRUE(pollUntil(
      [&] { return tmux.capture().row(16).find("Please choose now") != std::string::npos; }));
  tmux.typeText("9");
  ASSERT_TRUE(
      pollUntil([&] { return tmux.capture().row(10).find("Choose one:") != std::string::npos; }));
  tmux.typeText("s");
  ASSERT_TRUE(pollUntil([&] { return tmux.capture().row(25).find("SCORE") != std::string::npos; }));
  tmux.sendKey("Left");
  const std::string status = tmux.capture().row(25);
  // The status row has changed since it was captured, so the recording holds some flight before
  // the Escape.
  ASSERT_TRUE(pollUntil([&] { return tmux.capture().row(25) != status; }));
  tmux.sendKey("Escape");
  ASSERT_TRUE(pollUntil(
      [&] { return tmux.capture().row(20).find("Press escape again") != std::string::npos; }));
  // Captured before the second Escape, which ends the program and takes this screen away.
  const PaneText summary = tmux.capture();
  tmux.sendKey("Escape");
  ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); }));
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");

  const std::string text = readBytes(tmux.directory() / "run.replay");
  // Escape is recorded twice, once to leave the pit and once to leave the summary. Cutting before
  // the last one makes the replay stop while the summary is up.
  const std::size_t lastEscape = text.rfind("key esc\n");
  ASSERT_NE(lastEscape, std::string::npos) << text;
  TempDir folder;
  { std::ofstream(folder / "summary.replay", std::ios::binary) << text.substr(0, lastEscape); }
  const BinaryResult result =
      runTarnwick({"--replay", (folder / "summary.replay").string(), "--headless"}, folder.path());
  ASSERT_EQ(result.status, 0) << result.err;
  std::string shown;
  // Rows count from 1. Each gets a newline, as the headless output has, so the whole screen is
  // compared at once.
  for (int row = 1; row <= PaneText::Rows; ++row) shown += summary.row(row) + "\n";
  EXPECT_EQ(result.out, shown);
}

// Alt with a letter or digit, and Ctrl+J, typed on the terminal through tmux (which sends
// ESC and the letter for Alt): the PC's keys, recorded as such. In the pit they do nothing;
// on the escape summary Alt+Y plays again.
TEST(RecordOnTerminal, AltLettersAndCtrlJAreThePcsKeysAndLeaveNoPit) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--record", "run.replay"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(
      pollUntil([&] { return tmux.capture().row(10).find("Choose one:") != std::string::npos; }));
  tmux.typeText("s");
  ASSERT_TRUE(pollUntil([&] { return tmux.capture().row(25).find("SCORE") != std::string::npos; }));
  const std::string recording = (tmux.directory() / "run.replay").string();
  // Looks for a whole line, with a newline on both sides, so that "key ext 21" is not found inside
  // "key ext 210". It reads the file while the game runs, so keys must reach the disk as they are
  // taken.
  auto recorded = [&](const std::string& line) {
    return readBytes(recording).find("\n" + line + "\n") != std::string::npos;
  };
  // Alt+x and Alt+X must give the same code, 45. Ctrl+J is a plain character, 10, and is written
  // as the escape \x0a.
  const struct {
    const char* key;   // as tmux names it
    const char* line;  // as the recording writes the game's key
  } pitKeys[] = {{"M-x", "key ext 45"},  {"M-X", "key ext 45"},  {"M-q", "key ext 16"},
                 {"M-1", "key ext 120"}, {"M-0", "key ext 129"}, {"C-j", "key \"\\x0a\""}};
  for (const auto& k : pitKeys) {
    // The second key records the same line as the first, so only text added after this point may
    // count. The search starts one byte earlier, at the newline ending the old text: with 200
    // bytes before, that newline is at 199 and the new line starts at 200.
    const std::size_t before = readBytes(recording).size();
    tmux.sendKey(k.key);
    ASSERT_TRUE(pollUntil([&] {
      const std::string text = readBytes(recording);
      return text.size() > before &&
             text.find(std::string("\n") + k.line + "\n", before - 1) != std::string::npos;
    })) << k.key;
  }
  // Still in the pit: it goes on turning, with no summary.
  const std::string status = tmux.capture().row(25);
  // A changing status row shows the pit still turning, so the missing summary below is not just a
  // screen that has yet to be drawn.
  ASSERT_TRUE(pollUntil([&] { return tmux.capture().row(25) != status; }));
  EXPECT_EQ(tmux.capture().row(20).find("Press escape again"), std::string::npos);
  EXPECT_FALSE(recorded("key esc")) << readBytes(recording);

  tmux.sendKey("Escape");
  ASSERT_TRUE(pollUntil(
      [&] { return tmux.capture().row(20).find("Press escape again") != std::string::npos; }));
  tmux.sendKey("M-y");  // plays again: a new game, from its first pit
  ASSERT_TRUE(pollUntil([&] { return recorded("key ext 21"); })) << readBytes(recording);
  // Both are needed: the summary gone and the status row back, so that the Escape below reaches
  // the new pit and not the old summary.
  ASSERT_TRUE(pollUntil([&] {
    const PaneText pane = tmux.capture();
    return pane.row(20).find("Press escape again") == std::string::npos &&
           pane.row(25).find("SCORE") != std::string::npos;
  }));
  EXPECT_FALSE(tmux.programEnded());
  tmux.sendKey("Escape");
  ASSERT_TRUE(pollUntil(
      [&] { return tmux.capture().row(20).find("Press escape again") != std::string::npos; }));
  tmux.sendKey("Escape");
  ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); }));
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
}

// On the terminal, --replay shows the run at its pace and ends where the recording ends,
// the last screen left readable.
TEST(ReplayOnTerminal, ShowsTheRunAndLeavesItsLastScreen) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir folder;
  HeadlessConsole h;
  game::GameState state;
  int turns = 0;
  h.backend.onWait = [&](console::HeadlessBackend& backend, double deadline) {
    const std::string text = h.console.screen().toText();
    if (deadline == console::Forever) {
      // Stops the run at the summary without answering it, so the recording ends there and the
      // console keeps that screen for the comparison below.
      if (text.find("Press escape again") != std::string::npos) throw StopRun{};
      backend.pushKey("s");
    } else if (text.find("level") != std::string::npos && ++turns == 10) {
      backend.pushKey(plainKey(console::EscapeChar));
    }
  };
  const RunOutcome recorded = runMainRoutineRecorded(
      h, state, halloffame::ScoreFile(folder / "tarnwick.sco"), folder / "short.replay");
  ASSERT_EQ(recorded.end, "stopped") << recorded.screen;

  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--replay", (folder / "short.replay").string()});
  ASSERT_TRUE(tmux.started());
  // The limit is longer here because the replay runs at the pace of play.
  ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); }, 20.0));
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
  const PaneText shown = tmux.capture();
  // The pane is read after the program has ended, so these rows show that the summary was left on
  // the terminal and not wiped on exit.
  EXPECT_EQ(shown.row(10), h.console.screen().rowText(10));
  EXPECT_EQ(shown.row(11), h.console.screen().rowText(11));
  EXPECT_EQ(shown.row(20), h.console.screen().rowText(20));
}

}  // namespace
}  // namespace tarnwick::testing
