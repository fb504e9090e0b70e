// Recorded runs on disk: a small, versioned, line-based text file of every outside input.
//
// The file, one item a line ("#" starts a comment outside quotes; blank lines are skipped):
//   tarnwick-replay 3               the format and its version (2 is read too)
//   session 3f2a...                 the world server's session the run began with (from 3;
//                                   at most one, before the scores)
//   scores none | scores "..."      the score file's bytes as the run found them
//   key "s" | key esc | key enter | key backspace | key ext 80
//                                   a key poll that gave a key (other bytes in quotes: \xNN)
//   idle 120                        that many key polls in a row that gave nothing
//   timer 43200.25                  a timerSeconds result
//   queue 5                         a queuedNotes result
// A replay comes from outside (a file a player was sent), so the player trusts none of it:
// it reads the file a line at a time as the run asks (memory stays small whatever its
// length), refuses a line longer than LongestLine and a snapshot over LargestScoreSnapshot,
// and quotes the file's bytes in every message (quoteForMessage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/input_log.h"
#include "console/quoted_text.h"

namespace tarnwick::replay {

using console::Key;

// The most of a score file the game reads (the hall of fame's MaxScoreFileSize): a replay's
// snapshot holds no more.
inline constexpr std::size_t LargestScoreSnapshot = 64 * 1024;
// The longest line a replay may hold: the scores line of the largest snapshot with every
// byte escaped, and room for a comment.
inline constexpr std::size_t LongestLine = 4 * LargestScoreSnapshot + 4096;
// The most bytes of a file a message shows.
using console::QuotedBytesShown;

// A file that is not a replay, is of another version, or is damaged.
class ReplayFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a recording as the run goes, so a run that is killed keeps what it had: every line
// but a run of empty polls is flushed as it is written; that run is written when the next
// other input comes, and by the destructor.
class ReplayRecorder : public console::InputRecorder {
 public:
  // 2: the hall of fame drops the keys typed before its name question and its table, so
  // a run of version 1 with keys typed ahead there would play differently.
  // 3: the session line. A run of version 2 plays as it did.
  static constexpr int FormatVersion = 3;
  static constexpr int OldestFormatVersion = 2;

  // Creates `path` and writes the header, with the world server's session the run begins
  // with (if any; it must be a valid session token) and the score file's bytes as the run
  // found them (nothing: there was none). Throws std::runtime_error saying why it cannot,
  // before writing anything, also when `path` is something other than a replay (a score
  // file, a folder, a device): a recording only ever replaces an older recording.
  ReplayRecorder(const std::filesystem::path& path,
                 const std::optional<std::string>& scoreFileBytes,
                 const std::optional<std::string>& session = std::nullopt);
  ~ReplayRecorder() override;

  // The constructor's refusal alone, with nothing opened or written: throws
  // std::runtime_error when `path` is something a recording may not replace.
  static void checkTarget(const std::filesystem::path& path);

  void recordKey(const Key& key) override;
  void recordEmptyPolls(std::uint64_t count) override;
  void recordTimer(double seconds) override;
  void recordQueueCount(int count) override;

  // Writes what is still held back and tells whether every line reached the file (a full
  // disk makes the recording incomplete).
  bool finish();

 private:
  void flushEmptyPolls();
  void writeLine(const std::string& line);

  std::ofstream out_;
  std::filesystem::path path_;
  std::uint64_t emptyPolls_ = 0;
};

// Reads a recording as the run asks for its inputs and hands them back in order.
class ReplayPlayer : public console::InputSource {
 public:
  // Opens the file at `path` and reads its format line and its scores. A regular file is
  // also read through once, so that a damaged line is refused before the run plays; from a
  // pipe the lines are read only as the run asks. Throws ReplayFormatError for a file that
  // is not a replay of this version or holds a line it cannot read (naming the line), and
  // std::runtime_error for a file it cannot open.
  explicit ReplayPlayer(const std::filesystem::path& path);
  // The same from the file's text (copied); `name` stands for the file in messages.
  static ReplayPlayer fromText(std::string_view text, const std::string& name = "replay");
  ReplayPlayer(ReplayPlayer&&) noexcept;
  ReplayPlayer& operator=(ReplayPlayer&&) noexcept;
  ~ReplayPlayer() override;

  const std::optional<std::string>& scoreFileBytes() const { return scoreFileBytes_; }
  // The world server's session the run began with, if its file names one.
  const std::optional<std::string>& session() const { return session_; }
  int formatVersion() const { return version_; }

  // The next recorded input of that kind. Throws ReplayMismatch, naming the line and what
  // it holds, when the next input is of another kind; ReplayEnded after the last one;
  // ReplayFormatError for a damaged line met on the way (only a pipe gets that far).
  Key nextKey() override;
  double nextTimer() override;
  int nextQueueCount() override;
  // Drops the empty polls that come next, up to the end of the run of idle lines or of a
  // stretch of at most SkipStretchLines lines, and says how many it dropped.
  std::uint64_t skipEmptyPolls() override;

  // True once every recorded input has been handed back (it may read ahead to tell).
  bool atEnd();

  // The lines a skip reads at most before it gives the caller its turn.
  static constexpr int SkipStretchLines = 4096;

  // Where the lines come from: a file or pipe, or a text held whole.
  class Lines;

 private:
  enum class Kind { Key, Idle, Timer, Queue };
  struct Entry {
    Kind kind;
    std::uint64_t line;   // in the file, from 1
    Key key;              // Kind::Key
    double timer;         // Kind::Timer
    std::uint64_t count;  // Kind::Idle: the empty polls still to give; Kind::Queue: the count
  };

  ReplayPlayer(std::unique_ptr<Lines> lines, std::string name);
  [[noreturn]] void fail(const std::string& why) const;
  // The next line, without its line end (or the next one that is not empty); false at the
  // end of the file.
  bool readLine(std::string_view& line, bool passEmptyLines = false);
  void readHeader();
  // The next input line read into held_, unless one is held already; false at the end.
  bool fetch();
  // Reads every line that is left, to refuse a damaged one.
  void checkToTheEnd();
  // The entry held next, which must be of `kind` (an idle run stands for empty keys).
  Entry& expect(Kind kind, const char* asked);

  std::unique_ptr<Lines> lines_;
  std::string name_;
  std::uint64_t lineNumber_ = 0;
  std::optional<std::string> scoreFileBytes_;
  std::optional<std::string> session_;
  int version_ = 0;
  std::optional<Entry> held_;
  bool ended_ = false;
};

// A world server's session token: 16 to 64 characters of 0-9, a-z, A-Z, "-" and "_".
bool isSessionToken(std::string_view text);

// The text of a key or byte string in the file's quoted form ("s", "\x1b").
inline std::string quoteReplayBytes(std::string_view bytes) { return console::quoteBytes(bytes); }
// Bytes from a file for a message: quoted as the file quotes them (printable ASCII only,
// every other byte as \xNN) and cut after QuotedBytesShown bytes, saying how many there were.
using console::quoteForMessage;
// A recorded key in the file's form: esc, enter, backspace, ext 80, or a quoted string.
std::string formatReplayKey(const Key& key);

}  // namespace tarnwick::replay
