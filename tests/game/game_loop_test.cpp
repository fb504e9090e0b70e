// The turn cycle and the ends of pits, on the headless console.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnwick::game {
namespace {

using console::extendedKey;
using console::plainKey;
namespace scan = console::scan;

// Spawn odds that place no hostile ship and no black hole: only geods can appear.
constexpr std::int16_t PeacefulSpawnBias = -2000;

// Each test gets its own fixture, so its own clock, screen, game state and score folder. The tests
// set the state fields by hand to the moment of interest, then call playTurn or endPit directly
// instead of flying there.
class GameLoop : public ::testing::Test {
 protected:
  // A new game's first pit, as the main routine starts it.
  void startFirstPit() {
    // The title menu is skipped here, so its result is put in by hand: 100 is the value the
    // main-routine test below finds after an "s" on the menu.
    state.speedDelay = 100;
    startNewGame(state, h.console);
    startPit(state);
  }

  // Answers the screens that wait for a key: `answer` looks at the screen and gives the key.
  void answerScreens(std::function<console::Key(const testing::HeadlessConsole&)> answer) {
    // The hook outlives this call, so `answer` is captured by value. Waits with a finite deadline,
    // such as a turn's delay or a tune, get no key, and keys already queued go first. A test can
    // therefore script its opening keys and leave the rest to `answer`.
    h.backend.onWait = [this, answer](console::HeadlessBackend& backend, double deadline) {
      if (deadline == console::Forever && backend.pendingKeys() == 0) backend.pushKey(answer(h));
    };
  }

  std::string screenText() const { return h.console.screen().toText(); }

  testing::HeadlessConsole h;
  GameState state;
  // Declared before scoreFile, whose initializer uses its path; members are built in this order.
  testing::TempDir directory_;
  halloffame::ScoreFile scoreFile{directory_ / "tarnwick.sco"};
};

TEST_F(GameLoop, FirstTurnOfANewGame) {
  startFirstPit();
  playTurn(state, h.console);
  // The status line is drawn before the turn counts: it shows level 1 and score 0, although the
  // turn leaves depth 2 and score 5.
  EXPECT_EQ(h.text(25, 20, 8), "level 1 ");
  EXPECT_EQ(h.text(25, 40, 12), "SCORE      0");
  EXPECT_EQ(h.text(25, 60, 12), "strength 10 ");
  EXPECT_EQ(h.text(25, 1, 19), std::string(19, ' ')) << "no spare-ship marks";
  // The ship was drawn at (10, 40) in colour 1; the scroll moved its image to row 9.
  EXPECT_EQ(h.code(9, 40), 157);
  EXPECT_EQ(h.console.screen().cell(9, 40).foreground, 1);
  EXPECT_EQ(state.trailRow, 9);
  EXPECT_EQ(state.trailCol, 40);
  EXPECT_EQ(state.score, 5) << "row 10 earns 10 / 2";
  EXPECT_EQ(state.depth, 2);
  EXPECT_EQ(h.code(23, 1), 177) << "the newest wall row stands on row 23";
  EXPECT_EQ(h.code(24, 1), ' ');

  playTurn(state, h.console);
  // The trail mark goes to the trail position kept from the first turn, (9, 40), and this turn's
  // scroll then lifts it to row 8.
  EXPECT_EQ(h.code(8, 40), 249) << "the trail mark is painted over the ship's old image";
  EXPECT_EQ(h.console.screen().cell(8, 40).foreground, 14);
  EXPECT_EQ(h.text(25, 20, 8), "level 2 ");
}

TEST_F(GameLoop, APitFlownWithoutKeysLasts499Turns) {
  startFirstPit();
  state.spawnBias = PeacefulSpawnBias;
  int turns = 0;
  // PitCompleted also stands for "nothing has ended the pit yet", so the loop runs while it holds.
  // Depth starts at 1 and gains 1 a turn: 1 + 499 = 500.
  while (state.endReason == EndReason::PitCompleted && state.depth < PitDepth) {
    playTurn(state, h.console);
    ++turns;
    ASSERT_EQ(h.text(25, 20, 5), "level");
  }
  EXPECT_EQ(turns, 499);
  EXPECT_EQ(state.depth, 500);
  EXPECT_EQ(state.endReason, EndReason::PitCompleted);
  // The time is the headless clock's: 499 turns of 0.050 s make 24.95 s.
  EXPECT_NEAR(h.backend.now(), 499 * 0.050, 0.1) << "the default speed paces 20 turns a second";
}

TEST_F(GameLoop, ADownwardKeyAtDepth499EndsAt501) {
  startFirstPit();
  state.spawnBias = PeacefulSpawnBias;
  // 499 is the last depth at which a turn is still played. The turn adds 1 and the downward move
  // another 1, so depth 500 is stepped over; a pit loop must test for depth below PitDepth, not
  // for equality.
  state.depth = 499;
  h.backend.pushKey(extendedKey(scan::Down));
  playTurn(state, h.console);
  EXPECT_EQ(state.depth, 501);
  EXPECT_EQ(state.shipRow, 11);
}

TEST_F(GameLoop, EscapeEndsTheTurnBeforeDepthReadBackAndDelay) {
  startFirstPit();
  h.backend.pushKey(plainKey(console::EscapeChar));
  // The clock is compared exactly, since a turn ended by Escape must not wait at all.
  const double before = h.backend.now();
  playTurn(state, h.console);
  EXPECT_EQ(state.endReason, EndReason::PlayerQuit);
  EXPECT_EQ(state.depth, 1);
  EXPECT_EQ(h.backend.now(), before);
}

TEST_F(GameLoop, OnlyTheFirstKeyOfATurnActs) {
  startFirstPit();
  state.spawnBias = PeacefulSpawnBias;
  // From column 40, two moves would give 38. The empty queue afterwards shows that the second key
  // was dropped, not kept for the next turn.
  h.backend.pushKeys({extendedKey(scan::Left), extendedKey(scan::Left)});
  playTurn(state, h.console);
  EXPECT_EQ(state.shipCol, 39);
  EXPECT_EQ(h.backend.pendingKeys(), 0u);
}

TEST_F(GameLoop, BonusOnlyWhenTheScoreExceedsNextBonus) {
  startFirstPit();
  state.spawnBias = PeacefulSpawnBias;
  state.score = 2995;  // row 10 adds 5: equal, no bonus
  playTurn(state, h.console);
  EXPECT_EQ(state.score, 3000);
  EXPECT_EQ(state.nextBonus, 3000);
  EXPECT_EQ(state.strength, 10);
  // This turn's points take the score past 3000, so the bonus is paid: nextBonus rises by 3000 and
  // strength by 5.
  playTurn(state, h.console);
  EXPECT_EQ(state.nextBonus, 6000);
  EXPECT_EQ(state.strength, 15);
  EXPECT_EQ(h.text(25, 60, 12), "strength 15 ") << "the status line is drawn again after a bonus";
}

TEST_F(GameLoop, ALargeJumpIsPaidOneBonusATurn) {
  startFirstPit();
  state.spawnBias = PeacefulSpawnBias;
  state.score = 10000;
  // 10000 lies above 3000, 6000 and 9000, so three turns pay one bonus each. The fourth finds the
  // score below 12000 and pays nothing.
  const float expected[] = {6000, 9000, 12000, 12000};
  for (float nextBonus : expected) {
    playTurn(state, h.console);
    EXPECT_EQ(state.nextBonus, nextBonus);
  }
  EXPECT_EQ(state.strength, 10 + 3 * 5);
  EXPECT_EQ(state.ships, 1);
}

TEST_F(GameLoop, TheSeventhAndThirteenthBonusesBringAShip) {
  struct Case {
    float nextBonus;  // before the bonus
    std::int16_t ships;
  };
  // nextBonus starts at 3000, so bonus n lifts it from 3000 * n: the seventh from 21000, the
  // thirteenth from 39000. The other cases are neighbours that must bring no ship.
  const Case cases[] = {{18000, 1}, {21000, 2}, {24000, 1}, {39000, 2}, {42000, 1}};
  for (const Case& c : cases) {
    testing::HeadlessConsole fresh;
    GameState s;
    s.speedDelay = 100;
    startNewGame(s, fresh.console);
    startPit(s);
    s.spawnBias = PeacefulSpawnBias;
    s.nextBonus = c.nextBonus;
    // Equal is not enough for a bonus; the points the turn itself earns tip the score over.
    s.score = c.nextBonus;
    const double before = fresh.backend.now();
    playTurn(s, fresh.console);
    EXPECT_EQ(s.ships, c.ships) << "bonus lifting nextBonus from " << c.nextBonus;
    if (c.ships == 2) {
      // The bonus-ship tune plays in the foreground: 21 sixteenths at tempo 120.
      EXPECT_GE(fresh.backend.now() - before, 21 * 0.125) << "from " << c.nextBonus;
      EXPECT_EQ(fresh.console.sound().state().foreground, true);
      EXPECT_EQ(fresh.code(25, 5), 157);
    }
  }
}

TEST_F(GameLoop, ACompletedPitPaysItsBonusAndGoesOn) {
  startFirstPit();
  state.pitNumber = 3;
  state.strength = 7;
  state.score = 100;
  answerScreens([](const testing::HeadlessConsole&) { return console::Key(" "); });
  EXPECT_EQ(endPit(state, h.console, scoreFile), AfterPit::NextPit);
  // The bonus uses the number of the pit just flown: 15 + 7 + 5 = 27. Raising pitNumber first
  // would give 32, and 2000 points instead of 1500.
  EXPECT_EQ(state.strength, 5 * 3 + 7 + 5);
  EXPECT_EQ(state.score, 100 + 1500);
  EXPECT_EQ(state.pitNumber, 4);
}

TEST_F(GameLoop, ThePitBonusOfPit66DoesNotWrap) {
  startFirstPit();
  // A pit pays 500 times its number. Pit 65 gives 32500, which still fits a signed 16-bit integer;
  // pit 66 gives 33000 and is the first that does not.
  state.pitNumber = 66;
  answerScreens([](const testing::HeadlessConsole&) { return console::Key(" "); });
  endPit(state, h.console, scoreFile);
  EXPECT_EQ(state.score, 33000);
}

TEST_F(GameLoop, ALostShipWithASpareReplaysThePit) {
  startFirstPit();
  state.pitNumber = 2;
  state.ships = 2;
  state.score = 4321;
  state.nextBonus = 6000;
  state.strength = 0;
  state.endReason = EndReason::StrengthExhausted;
  state.trailRow = 9;
  state.trailCol = 40;
  answerScreens([](const testing::HeadlessConsole&) { return console::Key(" "); });
  EXPECT_EQ(endPit(state, h.console, scoreFile), AfterPit::SamePit);
  EXPECT_LE(h.console.queuedNotes(), 1) << "the loss tune was waited for";
  EXPECT_EQ(state.strength, 5 * 2 + 10);
  EXPECT_EQ(state.ships, 1);
  // The end reason must be reset, or the turn loop would stop before the first turn of the
  // replayed pit.
  EXPECT_EQ(state.endReason, EndReason::PitCompleted);
  // Score and nextBonus survive together, so bonuses already paid are not paid again.
  EXPECT_EQ(state.score, 4321);
  EXPECT_EQ(state.nextBonus, 6000);
  EXPECT_EQ(state.pitNumber, 2);
}

TEST_F(GameLoop, ACruiserLeavesItsGlyphWhereTheShipWas) {
  startFirstPit();
  state.ships = 2;
  state.endReason = EndReason::CruiserCollision;
  state.trailRow = 9;
  state.trailCol = 40;
  state.shipRow = 10;
  state.shipCol = 41;
  h.console.moveCursor(9, 40);
  h.console.printText(console::codeString(157));
  // No turn has been played, so the ship's image is painted by hand for endPit to erase.
  int cruiserCell = -1, shipImageCell = -1;
  bool screenShown = false;
  h.backend.onWait = [&](console::HeadlessBackend& backend, double deadline) {
    // The waits for the loss tune come last before the ship-lost screen clears it.
    if (deadline == console::Forever) {
      screenShown = true;
      if (backend.pendingKeys() == 0) backend.pushKey(" ");
    } else if (!screenShown) {
      // Each wait overwrites the sample, so the last one before the first key wait remains.
      // screenShown keeps later timed waits from replacing it with cells of another screen.
      cruiserCell = h.code(10, 41), shipImageCell = h.code(9, 40);
    }
  };
  endPit(state, h.console, scoreFile);
  EXPECT_EQ(cruiserCell, 2);
  EXPECT_EQ(shipImageCell, ' ');
}

TEST_F(GameLoop, TheLastShipLostGoesToTheHallOfFameThenGoodDay) {
  startFirstPit();
  state.score = 1234;
  state.endReason = EndReason::StrengthExhausted;
  state.trailRow = 9;
  answerScreens([](const testing::HeadlessConsole& c) -> console::Key {
    const std::string text = c.console.screen().toText();
    // The name question may still stand on the screen when the table asks for a key, so the later
    // prompt is ruled out first. Enter alone gives an empty name.
    if (text.find("What is your name") != std::string::npos &&
        text.find("Press any key") == std::string::npos) {
      return plainKey(console::EnterChar);
    }
    if (text.find("Do you wish to play again?") != std::string::npos) return "n";
    return " ";
  });
  // Leaving the program is an exception, so endPit returns no AfterPit here.
  EXPECT_THROW(endPit(state, h.console, scoreFile), console::ProgramEnd);
  EXPECT_EQ(h.text(24, 38, 9), "Good Day!");
  EXPECT_EQ(h.text(20, 28, 34), "Do you wish to play again? (Y/N) N");
  EXPECT_TRUE(std::filesystem::exists(directory_ / "tarnwick.sco")) << "the score was saved\n"
                                                                    << screenText();
}

// The loss tune holds the game about two seconds; the steering keys pressed meanwhile
// belong to the lost pit, not to the hall of fame after it.
TEST_F(GameLoop, KeysTypedDuringTheLossTuneReachNeitherTheNameNorTheTable) {
  struct Case {
    const char* name;
    float score;                          // 1234 enters the empty table, 0 does not
    std::vector<std::string> firstWaits;  // what the first key waits show, in order
  };
  const Case cases[] = {
      {"a score that enters", 1234, {"What is your name", "Press any key to continue..."}},
      {"a score that stays out", 0, {"Press any key to continue...", "Do you wish to play"}},
  };
  for (const Case& c : cases) {
    testing::HeadlessConsole fresh;
    testing::TempDir folder;
    const halloffame::ScoreFile file(folder / "tarnwick.sco");
    GameState s;
    s.speedDelay = 100;
    startNewGame(s, fresh.console);
    startPit(s);
    s.score = c.score;
    s.endReason = EndReason::StrengthExhausted;
    s.trailRow = 9;
    int typedDuringTune = 0;
    std::vector<std::string> waits;
    fresh.backend.onWait = [&](console::HeadlessBackend& backend, double deadline) {
      const std::string text = fresh.console.screen().toText();
      if (deadline != console::Forever) {
        // The tune's waits: a steering key, a shifted move and a letter each time.
        backend.pushKeys({extendedKey(scan::Left), "4", "6", "y"});
        // Counted so that the test cannot pass merely because the tune never waited and no stray
        // key was typed.
        ++typedDuringTune;
        return;
      }
      if (backend.pendingKeys() > 0) return;
      for (const char* prompt :
           {"What is your name", "Press any key to continue...", "Do you wish to play"}) {
        // A prompt still on the screen from the previous wait is already last in the list, so the
        // search moves on to the newer one.
        if (text.find(prompt) != std::string::npos && (waits.empty() || waits.back() != prompt)) {
          waits.push_back(prompt);
          break;
        }
      }
      // The latest prompt is tested first, because text of earlier ones may remain on the screen.
      if (text.find("Do you wish to play") != std::string::npos) {
        backend.pushKey("n");
      } else if (text.find("Press any key") != std::string::npos) {
        backend.pushKey(" ");
      } else {
        backend.pushKeys({"A", "N", "N", plainKey(console::EnterChar)});
      }
    };
    EXPECT_THROW(endPit(s, fresh.console, file), console::ProgramEnd) << c.name;
    EXPECT_GT(typedDuringTune, 0) << c.name << ": the loss tune held the game";
    // The list is cut to two, never padded, so a run with fewer key waits fails the comparison.
    waits.resize(std::min<std::size_t>(waits.size(), 2));
    EXPECT_EQ(waits, c.firstWaits) << c.name;
    if (c.score > 0) {
      // A steering key that got through would show up in front of ANN.
      EXPECT_EQ(fresh.text(8, 33, 16), " 1.  1234   ANN ") << c.name << ": the name as typed";
    }
  }
}

// Only the keys typed before the table's prompt are dropped: a second key typed at the
// table still answers the question after it.
TEST_F(GameLoop, ASecondKeyTypedAtTheTableAnswersThePlayAgainQuestion) {
  startFirstPit();
  state.score = 0;
  state.endReason = EndReason::CruiserCollision;
  int keyWaits = 0;
  h.backend.onWait = [&](console::HeadlessBackend& backend, double deadline) {
    if (deadline != console::Forever || backend.pendingKeys() > 0) return;
    ++keyWaits;
    // Both keys are queued at the table's wait. Were the second dropped, the question would wait
    // for a key of its own and keyWaits would reach 2.
    backend.pushKeys({" ", "y"});
  };
  EXPECT_EQ(endPit(state, h.console, scoreFile), AfterPit::NewGame);
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(state.againAnswer, "Y");
}

TEST_F(GameLoop, AnswerYStartsANewGameWithTheSameSpeed) {
  startFirstPit();
  state.speedDelay = 700;
  state.speedStep = 150;
  state.endReason = EndReason::CruiserCollision;
  state.score = 0;  // does not enter the table: no name is asked
  answerScreens([](const testing::HeadlessConsole& c) -> console::Key {
    return c.console.screen().toText().find("Do you wish") != std::string::npos ? "y" : " ";
  });
  EXPECT_EQ(endPit(state, h.console, scoreFile), AfterPit::NewGame);
  startNewGame(state, h.console);
  startPit(state);
  EXPECT_EQ(state.pitNumber, 1);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.speedDelay, 700);
  // The first pit already runs one speedStep faster than the chosen delay: 700 - 150 = 550.
  // Unequal, unusual values show that both fields outlast the new game.
  EXPECT_EQ(state.turnDelay, 700 - 150);
}

TEST_F(GameLoop, EscapeThenEscapeLeavesTheProgramOnAClearScreen) {
  startFirstPit();
  state.endReason = EndReason::PlayerQuit;
  answerScreens([](const testing::HeadlessConsole&) { return plainKey(console::EscapeChar); });
  EXPECT_THROW(endPit(state, h.console, scoreFile), console::ProgramEnd);
  std::string blank;
  for (int row = 0; row < 25; ++row) blank += std::string(80, ' ') + "\n";
  // toText gives 25 rows of 80 characters, each ended by a newline, so one stray character
  // anywhere fails the test.
  EXPECT_EQ(h.console.screen().toText(), blank);
}

TEST_F(GameLoop, EscapeThenAnotherKeyStartsANewGame) {
  startFirstPit();
  state.endReason = EndReason::PlayerQuit;
  answerScreens([](const testing::HeadlessConsole&) { return console::Key("a"); });
  EXPECT_EQ(endPit(state, h.console, scoreFile), AfterPit::NewGame);
  EXPECT_EQ(state.playAgain, 1);
}

TEST_F(GameLoop, MainRoutineFromTheMenuToAQuitOnTheEscapeSummary) {
  // The "s" leaves the menu and the queued Escape ends the first turn, which is why depth is still
  // 1. The summary then finds the queue empty and gets its Escape from answerScreens.
  h.backend.pushKeys({"s", plainKey(console::EscapeChar)});
  answerScreens([](const testing::HeadlessConsole&) { return plainKey(console::EscapeChar); });
  EXPECT_THROW(runMainRoutine(state, h.console, scoreFile), console::ProgramEnd);
  EXPECT_EQ(state.speedDelay, 100);
  EXPECT_EQ(state.endReason, EndReason::PlayerQuit);
  EXPECT_EQ(state.depth, 1);
}

}  // namespace
}  // namespace tarnwick::game
