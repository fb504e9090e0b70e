// The main routine and the turn cycle.
#include "game/game_loop.h"

#include <algorithm>
#include <limits>

#include "console/colours.h"
#include "console/cp437.h"
#include "game/pit_parameters.h"
#include "game/ship_controls.h"
#include "game/status_line.h"
#include "halloffame/hall_of_fame.h"
#include "pit/collisions.h"
#include "pit/object_spawner.h"
#include "pit/pit_walls.h"
#include "screens/intermissions.h"
#include "screens/title_menu.h"

namespace tarnwick::game {

namespace {

// Shows the title menu once, then plays games without end, each a run of pits and each pit a run
// of turns. GameState carries everything between the steps: a turn may change endReason, and
// endPit reads it to show the outcome and choose the same pit, the next pit or a new game. The
// screen holds state too: collisions are read back from the cell under the ship, so the order of
// drawing, scrolling and moving within a turn matters.
constexpr int TrailColour = console::colour::Yellow, ShipColour = console::colour::Blue;
// Compared for equality with nextBonus, so both must be multiples of the 3000 bonusInterval: the
// seventh bonus moves nextBonus to 8 x 3000 = 24000, the thirteenth to 14 x 3000 = 42000.
constexpr float FirstBonusShipAt = 24000, SecondBonusShipAt = 42000;
constexpr std::int16_t BonusStrength = 5;

constexpr const char* NewGameMusic = "MBT120N0";
constexpr const char* BonusShipTune = "MFT120L16CCDDEECCFFDDBBABCDEFG";
constexpr const char* BonusTune = "MBT120L8CEG";
constexpr const char* WreckTune = "MBT240L32BAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDC";
constexpr const char* CruiserTune = "MBO0T120L16CDCDEDEFEFGFGAGABABCBCDCDCO4";
constexpr const char* EscapeTune = "MBT120L32O4ACBDGEFP48O2FEGDBCAP48O3ACBDGEF";

// Strength never wraps past the 16-bit range, however many pits are flown.
std::int16_t saturated(std::int32_t value) {
  // Only the top is capped: 32770 becomes 32767.
  return static_cast<std::int16_t>(
      std::min<std::int32_t>(value, std::numeric_limits<std::int16_t>::max()));
}

// At most one bonus a turn; the seventh and thirteenth of a game bring a ship.
void payBonus(GameState& s, console::Console& console) {
  // Strictly above: exactly 3000 pays nothing yet. A score that leaps two thresholds is paid over
  // two turns.
  if (!(s.score > s.nextBonus)) return;
  s.strength = saturated(std::int32_t{s.strength} + BonusStrength);
  s.nextBonus = s.nextBonus + s.bonusInterval;
  if (s.nextBonus == FirstBonusShipAt || s.nextBonus == SecondBonusShipAt) {
    ++s.ships;
    console.playMusic(BonusShipTune);  // in the foreground: the game stands still
  } else {
    console.playMusic(BonusTune);
  }
  showStatusLine(s.depth, s.score, s.strength, s.ships, console);
}

// What the ship ran into: the code shown under it after the scroll and the move.
void applyCollision(GameState& s, console::Console& console) {
  switch (console.readCell(s.shipRow, s.shipCol)) {
    case glyph::WallGlyph: pit::hitWall(s.strength, s.shipRow, s.shipCol, console); break;
    case glyph::ScoutGlyph: pit::hitScout(s.strength, console); break;
    case glyph::CruiserGlyph: pit::hitCruiser(s.endReason); break;
    case glyph::GeodGlyph: pit::collectGeod(s.score, console); break;
    case glyph::BlackHoleGlyph: pit::enterBlackHole(s.shipRow, s.shipCol, console); break;
    default: break;  // open channel, trail, the ship's own image
  }
}

void completePit(GameState& s, console::Console& console) {
  screens::showPitCompleted(s.pitNumber, console);
  const std::int32_t pit = s.pitNumber;
  // Uses the number of the pit just flown: strength 10 after pit 1 becomes 5 + 10 + 5 = 20.
  s.strength = saturated(5 * pit + s.strength + 5);
  s.score = s.score + static_cast<float>(500 * pit);  // wide: pit 66 and on would wrap in 16 bits
  s.pitNumber = saturated(pit + 1);
}

// The wreck goes on the trail cell, where the scroll has carried the ship's last image.
void drawWreck(GameState& s, console::Console& console) {
  console.playMusic(WreckTune);
  console.moveCursor(s.trailRow, s.trailCol);
  console.printText(console::codeString(glyph::WreckGlyph));
}

void drawCruiserHit(GameState& s, console::Console& console) {
  console.playMusic(CruiserTune);
  console.moveCursor(s.trailRow, s.trailCol);
  console.printText(" ");
  console.moveCursor(s.shipRow, s.shipCol);
  console.printText(console::codeString(glyph::CruiserGlyph));
}

// After a wreck or a cruiser: the spare ship, or the hall of fame and the question.
AfterPit loseShip(GameState& s, console::Console& console, const halloffame::ScoreStore& scoreStore,
                  const GameOverHook& gameOver) {
  showStatusLine(s.depth, s.score, s.strength, s.ships, console);
  while (console.queuedNotes() > 1) console.waitForNextNote();
  // The count includes the ship just lost, so 1 means that none is left.
  if (s.ships > 1) {
    screens::showShipLost(console);
    s.strength = saturated(5 * std::int32_t{s.pitNumber} + 10);
    --s.ships;
    // startPit does not reset the reason; left as it was, the pit would end again before its first
    // turn.
    s.endReason = EndReason::PitCompleted;
    return AfterPit::SamePit;
  }
  if (gameOver) gameOver(s.score);
  halloffame::showHallOfFame(s.score, console, scoreStore);
  screens::askPlayAgain(s.againAnswer, console);
  if (s.againAnswer == "Y") return AfterPit::NewGame;
  console.moveCursor(24, 38);
  console.printText("Good Day!");
  // Nothing is returned after this call, so endProgram must not come back.
  console.endProgram();
}

// One game: pits until the game ends; returns when a new game is to begin.
void playGame(GameState& s, console::Console& console, const halloffame::ScoreStore& scoreStore,
              const GameOverHook& gameOver) {
  startNewGame(s, console);
  do {
    // SamePit and NextPit both lead here; they differ only in pitNumber, which completePit has
    // already raised.
    startPit(s);
    while (s.endReason == EndReason::PitCompleted && s.depth < PitDepth) playTurn(s, console);
  } while (endPit(s, console, scoreStore, gameOver) != AfterPit::NewGame);
}

}  // namespace

void printGlyph(int glyph, int colour, int colourAfter, console::Console& console) {
  console.setColor(colour, console::colour::Black);
  console.printText(console::codeString(static_cast<std::uint8_t>(glyph)));
  console.setColor(colourAfter, console::colour::Black);
}

void startNewGame(GameState& s, console::Console& console) {
  console.clearScreen();
  console.playMusic(NewGameMusic);
  s.pitNumber = 1;
  s.score = 0;
  s.strength = 10;
  // Doubles as the reason while a pit is in play, so reaching PitDepth needs no assignment.
  s.endReason = EndReason::PitCompleted;
  s.ships = 1;
  s.bonusInterval = 3000;
  s.nextBonus = s.bonusInterval;
}

void startPit(GameState& s) {
  s.depth = 1;
  s.shipRow = 10;
  s.shipCol = 40;
  // No trail exists yet: the first turn draws the mark here and then the ship over it.
  s.trailRow = s.shipRow;
  s.trailCol = s.shipCol;
  setPitParameters(s.pitNumber, s.gapBase, s.turnDelay, s.spawnBias, s.speedDelay, s.speedStep);
}

void playTurn(GameState& s, console::Console& console) {
  showStatusLine(s.depth, s.score, s.strength, s.ships, console);
  console.moveCursor(s.trailRow, s.trailCol);
  printGlyph(glyph::TrailGlyph, TrailColour, console::colour::White, console);
  console.moveCursor(s.shipRow, s.shipCol);
  printGlyph(glyph::ShipGlyph, ShipColour, console::colour::White, console);
  // After the scroll below, the ship's image stands one row up: next turn's trail mark.
  s.trailRow = static_cast<std::int16_t>(s.shipRow - 1);
  s.trailCol = s.shipCol;
  // Integer division: rows 10 and 11 both earn 5 points a turn, so flying lower pays more.
  s.score = s.score + static_cast<float>(s.shipRow / 2);
  payBonus(s, console);

  // The walls and objects drawn next depend on the leftWall and gapWidth of this row.
  pit::generatePitRow(s.depth, s.gapBase, s.leftWall, s.gapWidth, console);
  pit::drawPitRow(s.leftWall, s.gapWidth, console);
  pit::spawnObjects(s.leftWall, s.gapWidth, s.spawnBias, console);

  // One key counts each turn; the others waiting are dropped, so a held key cannot pile up moves.
  s.lastKey = console.pollKey();
  console.discardKeys();
  handleKey(s.lastKey, s.shipRow, s.shipCol, s.depth, s.score, s.endReason, console);
  // Leaves before the collision check, which could otherwise replace the quit with another reason.
  if (s.endReason == EndReason::PlayerQuit) return;

  ++s.depth;
  applyCollision(s, console);
  // Zero is already a wreck, and on the turn that reaches PitDepth it still keeps the pit from
  // counting as completed.
  if (s.strength <= 0) s.endReason = EndReason::StrengthExhausted;
  console.delayTurn(s.turnDelay);
}

AfterPit endPit(GameState& s, console::Console& console, const halloffame::ScoreStore& scoreStore,
                const GameOverHook& gameOver) {
  switch (s.endReason) {
    case EndReason::PitCompleted: completePit(s, console); return AfterPit::NextPit;
    case EndReason::StrengthExhausted:
      drawWreck(s, console);
      return loseShip(s, console, scoreStore, gameOver);
    case EndReason::CruiserCollision:
      drawCruiserHit(s, console);
      return loseShip(s, console, scoreStore, gameOver);
    case EndReason::PlayerQuit:
      console.playMusic(EscapeTune);
      screens::showEscapeSummary(s.pitNumber, s.score, s.strength, s.playAgain, console);
      if (s.playAgain == 0) {
        console.clearScreen();
        console.endProgram();
      }
      return AfterPit::NewGame;
  }
  return AfterPit::NextPit;  // no other reason is ever set
}

void runMainRoutine(GameState& state, console::Console& console,
                    const halloffame::ScoreStore& scoreStore, const GameOverHook& gameOver,
                    const GamesBeginHook& gamesBegin) {
  console.clearScreen();
  console.reseedRandom(console.timerSeconds());
  console.setColor(console::colour::White, console::colour::Black);
  screens::showTitleMenu(state.speedDelay, state.speedStep, console);
  // Called once, after the menu, and not again for later games.
  if (gamesBegin) gamesBegin();
  // This loop has no exit of its own: play stops through endProgram or an exception. Later games
  // skip the menu.
  for (;;) playGame(state, console, scoreStore, gameOver);
}

}  // namespace tarnwick::game
