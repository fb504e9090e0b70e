// The main routine: program start, games of pits of turns, and the ends of pits.
#pragma once

#include <functional>

#include "console/console.h"
#include "game/game_state.h"
#include "halloffame/score_file.h"

namespace tarnwick::game {

// The depth at which a pit is completed.
inline constexpr std::int16_t PitDepth = 500;

// Told the score of each game that ends with its last ship, before the hall of fame.
using GameOverHook = std::function<void(float score)>;

// Told once the title menu is left for the first game.
using GamesBeginHook = std::function<void()>;

// Runs the program: clears the screen, seeds the generator from the timer, shows the
// title menu once, then plays games until the player leaves. Returns only by
// console::ProgramEnd (the player left) or an exception of the console (an error stop, a
// signal, the end of a headless key script or of a replay).
void runMainRoutine(GameState& state, console::Console& console,
                    const halloffame::ScoreStore& scoreStore, const GameOverHook& gameOver = {},
                    const GamesBeginHook& gamesBegin = {});

// The fields a new game starts from, after clearing the screen and "MBT120N0".
void startNewGame(GameState& state, console::Console& console);

// Depth 1, the ship at (10, 40) and the pit's parameters; the screen is not cleared.
void startPit(GameState& state);

// One turn of the turn cycle, from the status line to the pace delay. On Escape it
// returns at once after handleKey, with endReason PlayerQuit.
void playTurn(GameState& state, console::Console& console);

// What follows the end of a pit.
enum class AfterPit { NextPit, SamePit, NewGame };

// The end of a pit by endReason: the pit-completed screen and bonus; the wreck or the
// cruiser, then a spare ship or the hall of fame and the play-again question; or the
// escape summary. Ends the program (console::ProgramEnd) where the player leaves.
AfterPit endPit(GameState& state, console::Console& console,
                const halloffame::ScoreStore& scoreStore, const GameOverHook& gameOver = {});

// Draws `glyph` in `colour` at the cursor, then sets `colourAfter`; backgrounds black.
void printGlyph(int glyph, int colour, int colourAfter, console::Console& console);

}  // namespace tarnwick::game
