// Where the hall of fame's table is kept: the score file beside other games, or a home
// shared with them (the browser's storage), read and saved through one seam.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "halloffame/score_table.h"

namespace tarnwick::halloffame {

// What the player is told of the table's file: why it could not be read or written (or what
// was done beside the save), then the file it concerns as the game was given it (empty when
// it concerns none).
struct FileNotice {
  std::string reason;
  std::filesystem::path file;

  bool empty() const { return reason.empty(); }
  // The reason, then the file quoted as messages quote names: not a regular file: "/dev/full".
  std::string text() const;
};

enum class ReadStatus {
  Missing,     // no file: an empty table; the file is created when first written
  Clean,       // read as the game writes it
  Damaged,     // read, but some of it did not read whole: keep a copy before replacing it
  Unreadable,  // not a regular file, over MaxScoreFileSize, or an error: never written over
};

struct ScoreFileRead {
  ReadStatus status = ReadStatus::Missing;
  std::vector<ScoreEntry> entries;
  FileNotice problem;  // for Unreadable: why, in a few words
  std::string bytes;   // the file's bytes as read (Clean and Damaged)
};

struct SaveResult {
  bool written = false;  // the file now holds `table`
  int slot = 0;          // where the entry went in `table`, 0 if nowhere
  // The table to show: as written; or, when not written, the file's table (read under the
  // lock where one was taken) with the entry placed where it would have gone.
  HallOfFame table;
  FileNotice problem;  // why the score was not saved; empty when written or not writable
  FileNotice note;     // something the player should know beside success (a kept copy)
};

// Told while save waits for another game's lock, before each pause (every 10 ms, 5 s at
// most); `first` the first time, to say so. It may throw to end the wait at once (a
// terminating signal): the table is then left as it was.
using LockWaitHook = std::function<void(bool first)>;

// What the copy of a damaged table is called: the table's name and this.
inline constexpr std::string_view BadCopySuffix = ".bad";

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;

  // The table as kept now. Takes no lock; never throws but for lack of memory.
  virtual ScoreFileRead read() const = 0;

  // Places `entry` into the table as kept then, under the lock other games share (waiting
  // a few seconds at most, telling `waiting`), keeping a copy of a damaged table; any
  // failure leaves the table as it was and says why in `problem`.
  virtual SaveResult save(const ScoreEntry& entry, const LockWaitHook& waiting = {}) const = 0;
};

// A save's first half, once the table is read under the lock: the entry placed into the
// table read (`table`, `slot`), and `problem` set when nothing may be written (the table
// could not be read, or higher scores were saved meanwhile).
SaveResult placeIntoRead(const ScoreFileRead& now, const ScoreEntry& entry);

// The line under the table when a damaged table was kept as `copy`.
FileNotice keptCopyNote(std::filesystem::path copy);

// Why `file`, a table of more than MaxScoreFileSize bytes, is not read.
FileNotice tooLargeProblem(std::filesystem::path file);

}  // namespace tarnwick::halloffame
