// The score file: its text form, and reading and writing it safely beside other games.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "halloffame/score_store.h"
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

// The table a score text gives: Clean or Damaged, its entries, and the bytes kept for a copy.
ScoreFileRead readScoreText(std::string bytes);

// The file store: the score file in its folder, beside other games on the same machine.
class ScoreFile : public ScoreStore {
 public:
  // `writable` false (replays) reads the file but never writes, locks or creates anything.
  explicit ScoreFile(std::filesystem::path path, bool writable = true);

  const std::filesystem::path& path() const { return path_; }
  bool writable() const { return writable_; }
  // Beside the score file: the lock that writers hold, the copy of a damaged file, and
  // the temporary files that are renamed over them.
  std::filesystem::path lockPath() const;
  std::filesystem::path badCopyPath() const;

  // The table as the file holds it now. Takes no lock; never blocks on a FIFO; never throws
  // but for lack of memory.
  ScoreFileRead read() const override;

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
  // touched and `problem` is empty.
  SaveResult save(const ScoreEntry& entry, const LockWaitHook& waiting = {}) const override;

 private:
  std::filesystem::path path_;
  bool writable_;
};

}  // namespace tarnwick::halloffame
