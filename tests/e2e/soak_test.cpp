// The soak: hundreds of headless games of autopilot and random keys, each checked after
// every turn: the ship stays on the field, no error stop, the score file always reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "screens/title_menu.h"
#include "support/autopilot.h"
#include "support/binary_run.h"
#include "support/headless_console.h"

namespace tarnwick::testing {
namespace {

constexpr int Games = 200;
constexpr int GamesPerSession = 8;  // then the session is left and a new one starts
constexpr int TurnsPerGame = 600;   // then the pilot leaves the pit by Escape
constexpr int TopRow = 2, BottomRow = 23, LeftColumn = 1, RightColumn = 80;

// How each game is flown, by its number: a pure autopilot, a few random keys, many, only
// random keys, and a pilot that flies into the walls after a while.
struct Style {
  const char* name;
  double randomKeyChance;
  int crashAfter;  // turns; 0: never
};
constexpr Style Styles[] = {{"autopilot", 0, 0},
                            {"autopilot with a few random keys", 0.05, 0},
                            {"half random keys", 0.5, 0},
                            {"random keys only", 1.0, 0},
                            {"autopilot, then into the walls", 0.02, 150}};

struct Totals {
  int games = 0;
  long turns = 0;
  int scoreFileWrites = 0;
};

class Soak : public ::testing::Test {
 protected:
  halloffame::ScoreFile scoreFile() const {
    return halloffame::ScoreFile(folder_ / "tarnwick.sco");
  }

  // The score file reads as the game writes it, or is not there yet.
  void expectScoreFileReadable(const std::string& where) {
    const halloffame::ScoreFileRead read = scoreFile().read();
    ASSERT_TRUE(read.status == halloffame::ReadStatus::Clean ||
                read.status == halloffame::ReadStatus::Missing)
        << where << ": the score file reads as status " << static_cast<int>(read.status) << " "
        << read.problem.text();
  }

  void expectShipOnTheField(const game::GameState& state, const std::string& where) {
    ASSERT_TRUE(state.shipRow >= TopRow && state.shipRow <= BottomRow &&
                state.shipCol >= LeftColumn && state.shipCol <= RightColumn)
        << where << ": the ship stands at (" << state.shipRow << ", " << state.shipCol << ")";
  }

  // One session: the main routine's start, then games until the session is left. The turns
  // are played here, not by runMainRoutine, so that each can be checked.
  void playSession(int session, Totals& totals) {
    HeadlessConsole h{1000.0 + 997.13 * session};
    game::GameState state;
    AutopilotOptions options;
    options.seed = static_cast<std::uint32_t>(session) + 1;
    options.playAgain = true;
    options.leaveOnEscape = false;
    options.lookAhead = 6;
    options.speedDigit = session % 3 == 0 ? session % 10 : -1;
    options.name = "SOAK" + std::to_string(session);
    Autopilot pilot(h.backend, h.console, state, options);
    int turnsThisGame = 0;
    const Style* style = &Styles[0];
    pilot.director = [&](Autopilot& p, double deadline) {
      if (deadline == console::Forever && p.screenShows("Do you wish to play again?") &&
          totals.games % GamesPerSession == 0) {
        p.push("n");  // the session ends here
        return true;
      }
      if (deadline == console::Forever || !p.inTurn() || p.backend().pendingKeys() > 0)
        return false;
      if (turnsThisGame >= TurnsPerGame) {
        p.push(console::plainKey(console::EscapeChar));
        return true;
      }
      return false;
    };

    const std::string where = "session " + std::to_string(session);
    try {
      h.console.clearScreen();
      h.console.reseedRandom(h.console.timerSeconds());
      h.console.setColor(7, 0);
      screens::showTitleMenu(state.speedDelay, state.speedStep, h.console);
      for (;;) {
        style = &Styles[totals.games % std::size(Styles)];
        const std::string game =
            where + ", game " + std::to_string(totals.games) + " (" + style->name + ")";
        ++totals.games;
        turnsThisGame = 0;
        pilot.steering = Steering::Avoid;
        pilot.options.randomKeyChance = style->randomKeyChance;
        game::startNewGame(state, h.console);
        game::AfterPit after;
        do {
          game::startPit(state);
          while (state.endReason == EndReason::PitCompleted && state.depth < game::PitDepth) {
            game::playTurn(state, h.console);
            ++turnsThisGame;
            ++totals.turns;
            if (style->crashAfter > 0 && turnsThisGame >= style->crashAfter)
              pilot.steering = Steering::Crash;
            const std::string turn = game + ", pit " + std::to_string(state.pitNumber) +
                                     ", depth " + std::to_string(state.depth);
            ASSERT_NO_FATAL_FAILURE(expectShipOnTheField(state, turn));
            ASSERT_NO_FATAL_FAILURE(expectScoreFileReadable(turn));
          }
          after = game::endPit(state, h.console, scoreFile());
          ASSERT_NO_FATAL_FAILURE(expectShipOnTheField(state, game + " after its pit"));
          ASSERT_NO_FATAL_FAILURE(expectScoreFileReadable(game + " after its pit"));
        } while (after != game::AfterPit::NewGame);
        if (totals.games >= Games) return;
      }
    } catch (const console::ProgramEnd&) {
      // the session was left: by the play-again question, Escape twice or "q" on the menu
    } catch (const console::ErrorStop& stop) {
      FAIL() << where << ": error stop " << stop.message() << " in " << stop.place() << "\n"
             << h.console.screen().toText();
    }
  }

  TempDir folder_;
};

TEST_F(Soak, TwoHundredGamesKeepTheShipOnTheFieldAndTheScoreFileReadable) {
  Totals totals;
  for (int session = 0; totals.games < Games; ++session) {
    ASSERT_NO_FATAL_FAILURE(playSession(session, totals));
  }
  EXPECT_GE(totals.games, Games);
  const halloffame::ScoreFileRead read = scoreFile().read();
  EXPECT_EQ(read.status, halloffame::ReadStatus::Clean) << "no game ever entered the hall of fame";
  std::cout << "[ soak     ] " << totals.games << " games, " << totals.turns << " turns\n";
}

}  // namespace
}  // namespace tarnwick::testing
