// The parts of a save that every store shares.
#include "halloffame/score_store.h"

namespace tarnwick::halloffame {

SaveResult placeIntoRead(const ScoreFileRead& now, const ScoreEntry& entry) {
  SaveResult result;
  result.slot = mergeEntry(result.table, now.entries, entry);
  if (now.status == ReadStatus::Unreadable) {
    result.problem = now.problem;
  } else if (result.slot == 0) {
    result.problem = "higher scores were saved meanwhile";
  }
  return result;
}

std::string keptCopyNote(std::string_view copyName) {
  return "The damaged score file was kept as " + std::string(copyName);
}

std::string tooLargeProblem(std::string_view name) {
  return std::string(name) + " is larger than 64 KiB";
}

}  // namespace tarnwick::halloffame
