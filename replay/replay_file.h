// Recorded runs on disk: a small, versioned, line-based text file of every outside input.
//
// The file, one item a line ("#" starts a comment outside quotes; blank lines are skipped):
//   tarnwick-replay 2               the format and its version
//   scores none | scores "..."      the score file's bytes as the run found them
//   key "s" | key esc | key enter | key backspace | key ext 80
//                                   a key poll that gave a key (other bytes in quotes: \xNN)
//   idle 120                        that many key polls in a row that gave nothing
//   timer 43200.25                  a timerSeconds result
//   queue 5                         a queuedNotes result
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_log.h"

namespace tarnwick::replay {

using console::Key;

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
  static constexpr int FormatVersion = 2;

  // Creates `path` and writes the header, with the score file's bytes as the run found
  // them (nothing: there was none). Throws std::runtime_error saying why it cannot.
  ReplayRecorder(const std::filesystem::path& path,
                 const std::optional<std::string>& scoreFileBytes);
  ~ReplayRecorder() override;

  void recordKey(const Key& key) override;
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
  long emptyPolls_ = 0;
};

// Reads a whole recording and hands its inputs back in order.
class ReplayPlayer : public console::InputSource {
 public:
  // Reads the file at `path`. Throws ReplayFormatError for a file that is not a replay of
  // this version or holds a line it cannot read (naming the line), std::runtime_error for
  // a file it cannot open.
  explicit ReplayPlayer(const std::filesystem::path& path);
  // The same from the file's text; `name` stands for the file in messages.
  static ReplayPlayer fromText(std::string_view text, const std::string& name = "replay");

  const std::optional<std::string>& scoreFileBytes() const { return scoreFileBytes_; }

  // The next recorded input of that kind. Throws ReplayMismatch, naming the line and what
  // it holds, when the next input is of another kind; ReplayEnded after the last one.
  Key nextKey() override;
  double nextTimer() override;
  int nextQueueCount() override;

  // True once every recorded input has been handed back.
  bool atEnd() const;

 private:
  enum class Kind { Key, Idle, Timer, Queue };
  struct Entry {
    Kind kind;
    int line;      // in the file, from 1
    Key key;       // Kind::Key
    double timer;  // Kind::Timer
    long count;    // Kind::Idle: empty polls; Kind::Queue: the count
  };

  ReplayPlayer() = default;
  void parse(std::string_view text, const std::string& name);
  // The next entry, which must be of `kind` (an idle run stands for empty keys).
  const Entry& take(Kind kind, const char* asked);

  std::optional<std::string> scoreFileBytes_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
  long idleUsed_ = 0;  // empty polls already handed out of entries_[next_]
};

// The text of a key or byte string in the file's quoted form ("s", "\x1b").
std::string quoteReplayBytes(std::string_view bytes);
// A recorded key in the file's form: esc, enter, backspace, ext 80, or a quoted string.
std::string formatReplayKey(const Key& key);

}  // namespace tarnwick::replay
