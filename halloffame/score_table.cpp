// The hall of fame's table rules: filling the slots from the file, with the new entry.
#include "halloffame/score_table.h"

namespace tarnwick::halloffame {

namespace {

inline constexpr char LineFeedChar = 10;
inline constexpr char ReturnChar = 13;
inline constexpr char EndOfFileChar = 26;

}  // namespace

int fillHallOfFame(HallOfFame& table, std::span<const ScoreEntry> fileEntries, float& score,
                   const std::function<std::string()>& askName) {
  table = HallOfFame{};
  std::size_t next = 0;  // the next file entry to read
  int taken = 0;
  for (int i = 1; i <= TableSize; ++i) {
    table[i] = next < fileEntries.size() ? fileEntries[next++] : ScoreEntry{};
    // Only one entry per call: a file holding scores below EnteredScore must not make the
    // loop ask for the name a second time.
    if (taken == 0 && table[i].score < score) {
      std::string name = askName();
      table[i + 1] = table[i];
      table[i] = ScoreEntry{std::move(name), score};
      taken = i;
      ++i;  // the next file entry goes one slot further down
      score = EnteredScore;
    }
  }
  return taken;
}

int mergeEntry(HallOfFame& table, std::span<const ScoreEntry> fileEntries,
               const ScoreEntry& entry) {
  float score = entry.score;
  return fillHallOfFame(table, fileEntries, score, [&entry] { return entry.name; });
}

std::string storableName(std::string_view name) {
  std::string stored(name.substr(0, NameLimit));
  for (char& c : stored) {
    if (c == '"') {
      c = '\'';
    } else if (c == ReturnChar || c == LineFeedChar || c == EndOfFileChar) {
      c = ' ';
    }
  }
  return stored;
}

}  // namespace tarnwick::halloffame
