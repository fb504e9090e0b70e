// The score file: its text form, and reading and writing it safely beside other games.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "halloffame/score_table.h"

namespace tarnwick::halloffame {

// A larger file is not a score file: it is left alone and not read.
inline constexpr std::size_t MaxScoreFileSize = 64 * 1024;

// The entries of a score text, in file order, at most TableSize of them.
struct ParsedScores {
  std::vector<ScoreEntry> entries;
  // False when any entry did not read whole (it became an empty slot), held text after its
  // score or a name longer than NameLimit: the file is not as the game writes it.
  bool clean = true;
};

// Reads the entries of a score text. Never throws but for lack of memory. Rules: a UTF-8
// byte-order mark at the start is passed over (an editor's mark, not data); byte 26 ends
// the data; spaces before a field are skipped; a name in double quotes runs to the
// next double quote on the same line, otherwise up to the first comma or line end with
// trailing spaces removed; a comma follows the name; the score runs up to a space, comma
// or line end and is a decimal number (sign, digits, point, exponent "E"); a line ends at
// carriage return, carriage return and line feed, or a lone line feed. An entry that does
// not read whole is an empty slot. Only spaces and line ends left mean no more data.
ParsedScores parseScoreText(std::string_view data);

// Slots 1..10 in the file's own form: ten lines of a quoted name (storableName), a comma
// and the score in the bare number form, each ended by carriage return and line feed.
std::string formatScoreText(const HallOfFame& table);

// What the player is told of the score file: why it could not be read or written (or what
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
// terminating signal): the file is then left as it was.
using LockWaitHook = std::function<void(bool first)>;

// A home of the score file beyond its folder, shared with games elsewhere (the browser's
// storage, which every tab of the page shares): save's locked read, merge and write run
// inside a turn of it. The turn takes the home's own lock (telling `waiting` if it has to
// wait, as save does), puts the file as the home holds it in place, calls
// `readMergeWrite` once, puts the file back into the home and releases the lock. Returns
// "" or why the entry could not be kept there; without calling `readMergeWrite`, the file
// is left as it was.
using SaveTurn = std::function<std::string(const LockWaitHook& waiting,
                                           const std::function<void()>& readMergeWrite)>;

class ScoreFile {
 public:
  // `writable` false (replays) reads the file but never writes, locks or creates anything.
  // With a `turn`, every save runs inside it.
  explicit ScoreFile(std::filesystem::path path, bool writable = true, SaveTurn turn = {});

  const std::filesystem::path& path() const { return path_; }
  bool writable() const { return writable_; }
  // Beside the score file: the lock that writers hold, the copy of a damaged file, and
  // the temporary files that are renamed over them.
  std::filesystem::path lockPath() const;
  std::filesystem::path badCopyPath() const;

  // The table as the file holds it now. Takes no lock; never blocks on a FIFO; never throws
  // but for lack of memory.
  ScoreFileRead read() const;

  // Places `entry` into the file: makes the file's folder when it does not exist yet, takes
  // the lock (waiting a few seconds at most for another
  // game to finish, telling `waiting`), reads the file again, places the entry by the
  // table's rule, keeps a copy of a damaged file as badCopyPath(), writes a temporary file
  // in the same folder, flushes it to disk and renames it over the score file, then
  // releases the lock. Any failure leaves the score file as it was and says why in
  // `problem`, as does an entry that no longer enters because other games saved higher
  // scores meanwhile. A read-only score file (no write permission at all, for root too) is
  // left alone; so is a lock that is not a regular file. A score file that is a symbolic
  // link is a table shared with other folders: the file it leads to is replaced, with the
  // lock and the temporary file beside it, and only when it reads cleanly as a score file,
  // so that a link never turns the game on another file. When not writable, nothing is
  // touched and `problem` is empty. With a turn, all of that happens inside it; what the
  // turn says went wrong becomes `problem` and the entry counts as not written.
  SaveResult save(const ScoreEntry& entry, const LockWaitHook& waiting = {}) const;

 private:
  SaveResult saveHere(const ScoreEntry& entry, const LockWaitHook& waiting) const;

  std::filesystem::path path_;
  bool writable_;
  SaveTurn turn_;
};

}  // namespace tarnwick::halloffame
