// The score table in a shared home: the locked read, merge and keep.
#include "halloffame/shared_score_store.h"

#include "halloffame/score_file.h"

namespace tarnwick::halloffame {

// Runs a save as lock, read, merge and keep, over operations that a derived class supplies. Bytes
// come from fetch, are measured and parsed in read, and go back as text through keep. Reading
// again under the lock is what keeps scores other games saved meanwhile.
SharedScoreStore::SharedScoreStore(std::string name) : name_(std::move(name)) {}

ScoreFileRead SharedScoreStore::read() const {
  ScoreFileRead fetched = fetch(name_);
  if (fetched.status == ReadStatus::Missing || fetched.status == ReadStatus::Unreadable)
    return fetched;
  // Exactly 65536 bytes still pass; one more is refused unparsed, and being Unreadable it also
  // stops save from writing.
  if (fetched.bytes.size() > MaxScoreFileSize) {
    ScoreFileRead refused;
    refused.status = ReadStatus::Unreadable;
    refused.problem = tooLargeProblem(name_);
    return refused;
  }
  return readScoreText(std::move(fetched.bytes));
}

SaveResult SharedScoreStore::save(const ScoreEntry& entry, const LockWaitHook& waiting) const {
  Lock held = lock(0);
  if (held == Lock::Busy) {
    if (waiting) waiting(true);
    held = lock(LockWaitMilliseconds);
  }
  if (held == Lock::Busy) {
    // No turn came: the table shown is the one read without it.
    SaveResult result;
    result.slot = mergeEntry(result.table, read().entries, entry);
    result.problem = FileNotice{"busy in another game", name_};
    return result;
  }
  // Released however the save ends.
  struct Release {
    const SharedScoreStore& store;
    bool held;
    ~Release() {
      // With NoLocks the save runs too, but there is nothing to release.
      if (held) store.unlock();
    }
  } release{*this, held == Lock::Held};

  const ScoreFileRead now = read();
  SaveResult result = placeIntoRead(now, entry);
  if (!result.problem.empty()) return result;
  std::vector<std::pair<std::string, std::string>> texts;
  // The damaged bytes go in the same keep call as the new table, so both are kept in one step.
  if (now.status == ReadStatus::Damaged) texts.emplace_back(badCopyName(), now.bytes);
  texts.emplace_back(name_, formatScoreText(result.table));
  if (std::string why = keep(texts); !why.empty()) {
    result.problem = FileNotice{std::move(why), {}};
    return result;
  }
  if (now.status == ReadStatus::Damaged) result.note = keptCopyNote(badCopyName());
  result.written = true;
  return result;
}

}  // namespace tarnwick::halloffame
