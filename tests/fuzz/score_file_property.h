// What must hold for any bytes given to the score-file reader; shared by the fuzzer and
// the test that replays its corpus.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "halloffame/score_file.h"

namespace tarnwick::halloffame {

// Empty when the reader's result on `data` is sound: at most ten entries, names the file
// can hold once made storable, finite scores; the text written from them has the file's
// exact form (ten CRLF lines), reads back cleanly to the same names and scores, and writes
// back to the same text.
inline std::string checkScoreText(std::string_view data) {
  const ParsedScores first = parseScoreText(data);
  if (first.entries.size() > static_cast<std::size_t>(TableSize)) return "more than ten entries";
  for (const ScoreEntry& entry : first.entries) {
    if (entry.name.size() > NameLimit) return "name longer than the limit";
    if (entry.name.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string::npos) {
      return "name holds a line end or byte 26";
    }
    if (!std::isfinite(entry.score)) return "score not finite";
  }

  HallOfFame table;
  float never = -std::numeric_limits<float>::infinity();
  if (fillHallOfFame(table, first.entries, never, [] { return std::string(); }) != 0) {
    return "an entry was placed with no score to place";
  }
  const std::string written = formatScoreText(table);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  if (lines != static_cast<std::size_t>(TableSize) || !written.ends_with("\r\n")) {
    return "written text is not ten CRLF lines";
  }

  const ParsedScores second = parseScoreText(written);
  if (!second.clean) return "written text does not read cleanly";
  if (second.entries.size() != static_cast<std::size_t>(TableSize))
    return "written text lost lines";
  HallOfFame again;
  for (int i = 1; i <= TableSize; ++i) {
    const ScoreEntry& back = second.entries[static_cast<std::size_t>(i - 1)];
    if (back.name != storableName(table[i].name)) return "a name changed on the way back";
    const float score = table[i].score;
    if (std::fabs(back.score - score) > std::fabs(score) * 1e-6f) return "a score changed";
    again[i] = back;
  }
  if (formatScoreText(again) != written) return "written text does not write back the same";
  return {};
}

}  // namespace tarnwick::halloffame
