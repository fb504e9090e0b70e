// The world table's judge: a run's replay played again with the game's own code, headless,
// under a budget, and what it earned or why it is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/live_check.h"

namespace tarnwick::server {

// What one verification may spend: inputs handed to the game, the game's virtual clock and
// the CPU time of the thread that plays it. Memory needs no count of its own: the player reads
// the text a line at a time (lines and the score snapshot bounded) and the game's state is fixed.
struct RunBudget {
  std::uint64_t inputs = 20'000'000;
  double virtualSeconds = 24 * 3600.0;
  double cpuSeconds = 20.0;
  PaceTolerance pace;  // how far a timer read may stray from the turns' pace
};

// The game whose score the headless player prints: the last one that ended with its last ship.
struct VerifiedRun {
  float score = 0;
  std::int16_t pits = 0;   // the pit that game reached
  std::int16_t depth = 0;  // its depth in that pit when the last ship was lost
  // The name typed into that game's hall of fame (code page 437, as the run's own table keeps
  // it), when the game qualified for the table the replay started from and the entry was saved.
  std::optional<std::string> typedName;
};

struct Verdict {
  std::optional<VerifiedRun> run;      // set when accepted
  std::string refusal;                 // why not, in the player's own words
  std::optional<std::string> session;  // the world server's session the run names
  TimerPace pace;                      // what its timer reads show, for the live check
};

// Plays `replayText` and judges it. Never throws but for lack of memory; safe to call from
// several threads at once (each call keeps its own table in a private temporary folder).
Verdict verifyRun(std::string_view replayText, const RunBudget& budget = {});

}  // namespace tarnwick::server
