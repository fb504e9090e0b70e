// GameState: the one record of the game's variables, owned by the main routine.
#pragma once

#include <cstdint>
#include <string>

#include "common/game_types.h"

namespace tarnwick::game {

struct GameState {
  // Chosen on the speed screen; they hold for the whole run.
  std::int16_t speedDelay = 0;
  std::int16_t speedStep = 0;

  // Set at each new game.
  std::int16_t pitNumber = 1;
  float score = 0;  // may be negative
  std::int16_t strength = 10;
  EndReason endReason = EndReason::PitCompleted;
  std::int16_t ships = 1;  // including the one flying
  float bonusInterval = 3000;
  float nextBonus = 3000;  // the score that must be exceeded for the next bonus

  // Set at each pit start.
  std::int16_t depth = 1;  // shown as "level"
  std::int16_t shipRow = 10;
  std::int16_t shipCol = 40;
  std::int16_t trailRow = 10;  // where next turn's trail mark goes
  std::int16_t trailCol = 40;
  std::int16_t gapBase = 0;
  std::int16_t turnDelay = 1;
  std::int16_t spawnBias = 0;

  // Written every turn before any use.
  std::int16_t leftWall = 0;
  std::int16_t gapWidth = 0;
  std::string lastKey;

  // Decisions on the screens between games.
  std::int16_t playAgain = 0;
  std::string againAnswer;
};

}  // namespace tarnwick::game
