// The score table kept in a home shared with games elsewhere (the browser's storage, which
// every tab of the page shares): the table and the copy of a damaged one as texts by name,
// a lock every game there takes in turn, the save's rules as on disk.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "halloffame/score_store.h"

namespace tarnwick::halloffame {

class SharedScoreStore : public ScoreStore {
 public:
  // The table as `name` ("tarnwick.sco"), the copy of a damaged one as `name` ".bad".
  explicit SharedScoreStore(std::string name);

  const std::string& name() const { return name_; }
  std::string badCopyName() const { return name_ + std::string(BadCopySuffix); }

  // The stored text, size first: Missing, Clean or Damaged as on disk; Unreadable when
  // the home cannot be read, holds more than MaxScoreFileSize bytes or no text at all.
  ScoreFileRead read() const override;

  // As ScoreFile::save: the home's lock (at once, or after telling `waiting`, for
  // LockWaitMilliseconds at most), the stored text read again, the entry placed by the
  // table's rule, the new table (and the copy of a damaged text) kept in one step, the
  // lock released. Without the home's lock (a home that has none), the same without it.
  SaveResult save(const ScoreEntry& entry, const LockWaitHook& waiting = {}) const override;

  static constexpr double LockWaitMilliseconds = 5000;  // as long as the score file's lock waits

 protected:
  enum class Lock { Busy, Held, NoLocks };
  // What the home holds as `name`: nothing (Missing); its bytes (status Clean, `bytes`
  // set; parsing is the store's); or Unreadable with why.
  virtual ScoreFileRead fetch(const std::string& name) const = 0;
  // Keeps `texts` (name and bytes) in one step: "" or why not.
  virtual std::string keep(const std::vector<std::pair<std::string, std::string>>& texts) const = 0;
  // Takes the home's lock: at once or not at all (0), or waiting that long at most.
  virtual Lock lock(double waitMilliseconds) const = 0;
  virtual void unlock() const = 0;

 private:
  std::string name_;
};

}  // namespace tarnwick::halloffame
