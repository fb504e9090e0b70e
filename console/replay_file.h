// Recorded runs on disk: a small, versioned, line-based text file of every outside input.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/input_log.h"

namespace tarnwick::console {

// A file that is not a replay, is of another version, or is damaged.
class ReplayFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a recording as the run goes, so a run that is killed keeps what it had.
class ReplayRecorder : public InputRecorder {
 public:
  static constexpr int FormatVersion = 1;

  // Creates `path` and writes the header, with the score file's bytes as the run found
  // them (nothing: there was none). Throws std::runtime_error saying why it cannot.
  ReplayRecorder(const std::filesystem::path& path, const std::optional<std::string>& scoreFileBytes);
  ~ReplayRecorder() override;

  void recordKey(const Key& key) override;
  void recordTimer(double seconds) override;
  void recordQueueCount(int count) override;

 private:
  void flushEmptyPolls();

  std::ofstream out_;
  std::filesystem::path path_;
  long emptyPolls_ = 0;
};

// Reads a whole recording and hands its inputs back in order.
class ReplayPlayer : public InputSource {
 public:
  // Throws ReplayFormatError for a file that is not a replay of this version.
  explicit ReplayPlayer(const std::filesystem::path& path);

  const std::optional<std::string>& scoreFileBytes() const { return scoreFileBytes_; }

  Key nextKey() override;
  double nextTimer() override;
  int nextQueueCount() override;

 private:
  struct Entry;
  // ...
};

}  // namespace tarnwick::console
