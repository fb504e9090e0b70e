// The parts of a save that every store shares.
#include "halloffame/score_store.h"

#include <utility>

#include "console/quoted_text.h"

namespace tarnwick::halloffame {

// Turns a table just read into a result ready to write or a reason not to write it, and words the
// notices shown with it.
std::string FileNotice::text() const {
  if (file.empty()) return reason;
  return reason + ": " + console::quoteName(file);
}

SaveResult placeIntoRead(const ScoreFileRead& now, const ScoreEntry& entry) {
  SaveResult result;
  result.slot = mergeEntry(result.table, now.entries, entry);
  // Tested before the slot: with no entries read, a positive score still takes slot 1, so the slot
  // alone would let the save go on.
  if (now.status == ReadStatus::Unreadable) {
    result.problem = now.problem;
  } else if (result.slot == 0) {
    result.problem = FileNotice{"higher scores were saved meanwhile", {}};
  }
  return result;
}

FileNotice keptCopyNote(std::filesystem::path copy) {
  return FileNotice{"Kept a copy of the damaged score file", std::move(copy)};
}

FileNotice tooLargeProblem(std::filesystem::path file) {
  return FileNotice{"larger than 64 KiB", std::move(file)};
}

}  // namespace tarnwick::halloffame
