// The score file: parsing and formatting its text, and the locked, atomic rewrite.
#include "halloffame/score_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

#include "console/cp437.h"
#include "console/decimal_text.h"
#include "console/number_format.h"
#include "console/quoted_text.h"

namespace tarnwick::halloffame {

namespace {

using console::isLineEnd;

inline constexpr char Quote = '"';
inline constexpr char Comma = ',';
inline constexpr char Space = ' ';
inline constexpr char Return = 13;
inline constexpr char LineFeed = 10;
inline constexpr char EndOfFile = 26;
inline constexpr std::string_view LineEnd = "\r\n";
inline constexpr std::string_view ByteOrderMark = "\xef\xbb\xbf";
inline constexpr mode_t AnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// How long a writer waits for another game to finish with the file.
inline constexpr int LockAttempts = 500;
inline constexpr std::chrono::milliseconds LockRetryPause{10};  // so 5 s in all

// A cursor over the score text.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool atEnd() const { return pos_ >= data_.size(); }
  char peek() const { return data_[pos_]; }
  void skipSpaces() {
    while (!atEnd() && peek() == Space) ++pos_;
  }
  // Nothing but spaces and line ends remains.
  bool onlyBlankLeft() const {
    for (std::size_t p = pos_; p < data_.size(); ++p) {
      if (data_[p] != Space && !isLineEnd(data_[p])) return false;
    }
    return true;
  }
  // Characters up to (not including) the first of `stops`, or to the end.
  std::string_view takeUntil(std::string_view stops) {
    std::size_t end = data_.find_first_of(stops, pos_);
    if (end == std::string_view::npos) end = data_.size();
    std::string_view taken = data_.substr(pos_, end - pos_);
    pos_ = end;
    return taken;
  }
  // Consumes the rest of the line and its line end; true when only spaces were on it.
  bool finishLine() {
    bool blank = true;
    while (!atEnd() && !isLineEnd(peek())) {
      if (peek() != Space) blank = false;
      ++pos_;
    }
    if (!atEnd() && peek() == Return) ++pos_;
    if (!atEnd() && peek() == LineFeed) ++pos_;
    return blank;
  }
  void advance() { ++pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// A decimal number: sign, digits, point, exponent "E" (or "e") with its own sign. Only the
// whole field, and only a finite single-precision value, counts.
bool readScoreNumber(std::string_view field, float& value) {
  std::size_t p = 0;
  auto digits = [&] {
    std::size_t start = p;
    while (p < field.size() && field[p] >= '0' && field[p] <= '9') ++p;
    return p - start;
  };
  bool negative = false;
  if (p < field.size() && (field[p] == '+' || field[p] == '-')) negative = field[p++] == '-';
  std::size_t mantissaStart = p;
  std::size_t mantissaDigits = digits();
  if (p < field.size() && field[p] == '.') {
    ++p;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return false;
  if (p < field.size() && (field[p] == 'E' || field[p] == 'e')) {
    ++p;
    if (p < field.size() && (field[p] == '+' || field[p] == '-')) ++p;
    if (digits() == 0) return false;
  }
  if (p != field.size()) return false;

  // Read without its sign, which may be a '+'.
  const std::optional<float> magnitude = console::readFloat(field.substr(mantissaStart));
  if (!magnitude) return false;
  // -0 reads as 0, so that it is written back as "0".
  value = *magnitude == 0 ? 0.0f : (negative ? -*magnitude : *magnitude);
  return true;
}

enum class EntryRead { Whole, WholeWithFault, Unreadable };

EntryRead readEntry(Reader& in, ScoreEntry& entry) {
  in.skipSpaces();
  std::string_view name;
  if (!in.atEnd() && in.peek() == Quote) {
    in.advance();
    name = in.takeUntil("\"\r\n");
    if (in.atEnd() || in.peek() != Quote) {  // no closing quote on this line
      in.finishLine();
      return EntryRead::Unreadable;
    }
    in.advance();
    in.skipSpaces();
  } else {
    name = in.takeUntil(",\r\n");
    while (!name.empty() && name.back() == Space) name.remove_suffix(1);
  }
  if (in.atEnd() || in.peek() != Comma) {  // a name without a score
    in.finishLine();
    return EntryRead::Unreadable;
  }
  in.advance();
  in.skipSpaces();
  float score = 0;
  if (!readScoreNumber(in.takeUntil(" ,\r\n"), score)) {
    in.finishLine();
    return EntryRead::Unreadable;
  }
  bool fault = !in.finishLine();  // text after the score
  if (name.size() > NameLimit) {
    name = name.substr(0, NameLimit);
    fault = true;
  }
  entry = ScoreEntry{std::string(name), score};
  return fault ? EntryRead::WholeWithFault : EntryRead::Whole;
}

std::string errorText(int error) { return std::generic_category().message(error); }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error close gives (a delayed write error shows up here).
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A file-size limit must end a write with an error, not the process: SIGXFSZ is ignored
// while the file is written, and the old handling restored after.
class FileSizeSignalGuard {
 public:
  FileSizeSignalGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    active_ = ::sigaction(SIGXFSZ, &ignore, &saved_) == 0;
  }
  FileSizeSignalGuard(const FileSizeSignalGuard&) = delete;
  FileSizeSignalGuard& operator=(const FileSizeSignalGuard&) = delete;
  ~FileSizeSignalGuard() {
    if (active_) ::sigaction(SIGXFSZ, &saved_, nullptr);
  }

 private:
  struct sigaction saved_ {};
  bool active_ = false;
};

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Writes `bytes` to `temporary`, flushes it to disk, and renames it over `target`; then
// flushes the folder so that the rename itself lasts. `mode` (when not 0) is given to the
// new file. Returns "" or why the step that failed did; `target` is then untouched.
std::string replaceFile(const std::filesystem::path& target, const std::filesystem::path& temporary,
                        std::string_view bytes, mode_t mode) {
  ::unlink(temporary.c_str());  // a leftover of a writer that was killed
  FileDescriptor out(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (out.get() < 0) {
    // What unlink left is no plain file (a folder): say what is in the way.
    if (errno == EEXIST)
      return "its temporary file " + console::quoteName(temporary.filename()) + " is in the way";
    return errorText(errno);
  }
  auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return errorText(error);
  };
  if (mode != 0 && ::fchmod(out.get(), mode) != 0) return fail(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(out.get()) != 0) return fail(errno);
  if (int error = out.close(); error != 0) return fail(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  // The rename is done; a folder that cannot be flushed does not undo it.
  FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return {};
}

// Takes the exclusive lock on `fd`, retrying for a few seconds and telling `waiting`.
int lockFile(int fd, const LockWaitHook& waiting) {
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (waiting) waiting(attempt == 0);
    std::this_thread::sleep_for(LockRetryPause);
  }
  return EWOULDBLOCK;
}

}  // namespace

ParsedScores parseScoreText(std::string_view data) {
  if (data.starts_with(ByteOrderMark)) data.remove_prefix(ByteOrderMark.size());
  if (std::size_t end = data.find(EndOfFile); end != std::string_view::npos) {
    data = data.substr(0, end);
  }
  ParsedScores parsed;
  Reader in(data);
  while (parsed.entries.size() < static_cast<std::size_t>(TableSize) && !in.onlyBlankLeft()) {
    ScoreEntry entry;
    switch (readEntry(in, entry)) {
      case EntryRead::Whole: parsed.entries.push_back(std::move(entry)); break;
      case EntryRead::WholeWithFault:
        parsed.entries.push_back(std::move(entry));
        parsed.clean = false;
        break;
      case EntryRead::Unreadable:
        parsed.entries.push_back(ScoreEntry{});
        parsed.clean = false;
        break;
    }
  }
  return parsed;
}

std::string formatScoreText(const HallOfFame& table) {
  std::string text;
  for (int i = 1; i <= TableSize; ++i) {
    text += Quote;
    text += storableName(table[i].name);
    text += Quote;
    text += Comma;
    text += console::formatBareNumber(table[i].score);
    text += LineEnd;
  }
  return text;
}

ScoreFileRead readScoreText(std::string bytes) {
  ScoreFileRead result;
  ParsedScores parsed = parseScoreText(bytes);
  result.status = parsed.clean ? ReadStatus::Clean : ReadStatus::Damaged;
  result.entries = std::move(parsed.entries);
  result.bytes = std::move(bytes);
  return result;
}

ScoreFile::ScoreFile(std::filesystem::path path, bool writable)
    : path_(std::move(path)), writable_(writable) {}

std::filesystem::path ScoreFile::lockPath() const { return withSuffix(path_, ".lock"); }

std::filesystem::path ScoreFile::badCopyPath() const { return withSuffix(path_, BadCopySuffix); }

ScoreFileRead ScoreFile::read() const {
  ScoreFileRead result;
  auto refuse = [&](FileNotice problem) {
    result = ScoreFileRead{};
    result.status = ReadStatus::Unreadable;
    result.problem = std::move(problem);
    return result;
  };
  auto unreadable = [&](std::string reason) {
    return refuse(FileNotice{std::move(reason), path_});
  };
  // Non-blocking, so that a FIFO in the file's place cannot hold the game.
  FileDescriptor in(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) {
    if (errno == ENOENT) return result;  // Missing
    return unreadable("cannot open it (" + errorText(errno) + ")");
  }
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return unreadable("cannot read it (" + errorText(errno) + ")");
  if (!S_ISREG(info.st_mode)) return unreadable("not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > MaxScoreFileSize) {
    return refuse(tooLargeProblem(path_));
  }
  // Read one byte past the limit, in case the file grew since fstat.
  std::string bytes(MaxScoreFileSize + 1, '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    ssize_t n = ::read(in.get(), bytes.data() + size, bytes.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable("cannot read it (" + errorText(errno) + ")");
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > MaxScoreFileSize) return refuse(tooLargeProblem(path_));
  bytes.resize(size);
  return readScoreText(std::move(bytes));
}

SaveResult ScoreFile::save(const ScoreEntry& entry, const LockWaitHook& waiting) const {
  SaveResult result;
  // Where no locked read is possible, the table shown is the one read without the lock.
  auto withoutLock = [&](std::string reason, std::filesystem::path file) {
    result.slot = mergeEntry(result.table, read().entries, entry);
    result.problem = FileNotice{std::move(reason), std::move(file)};
    return result;
  };
  auto failed = [&](std::string reason) {
    result.problem = FileNotice{std::move(reason), path_};
    return result;
  };
  if (!writable_) return withoutLock("", {});
  FileSizeSignalGuard signalGuard;

  // A link stands for the file it leads to: that one is locked, read and replaced.
  std::error_code linkError;
  const bool linked = std::filesystem::is_symlink(path_, linkError);
  const ScoreFile target(linked ? std::filesystem::canonical(path_, linkError) : path_);
  if (linked && linkError) return withoutLock("a link that leads nowhere", path_);

  // A folder of its own (the player's data folder) is made when the first score is saved.
  if (const std::filesystem::path folder = target.path().parent_path(); !folder.empty()) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return withoutLock("cannot make the folder (" + made.message() + ")", folder);
  }

  // A lock file that only allows reading still locks: flock needs no write access. A link
  // or a FIFO in its place is refused (O_NONBLOCK: opening a FIFO must not wait).
  const std::filesystem::path lock = target.lockPath();
  FileDescriptor lockFd(::open(
      lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (lockFd.get() < 0) {
    if (errno == ELOOP || errno == EISDIR)
      return withoutLock("the lock is not a regular file", lock);
    return withoutLock("cannot open the lock (" + errorText(errno) + ")", lock);
  }
  struct stat lockInfo {};
  if (::fstat(lockFd.get(), &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode))
    return withoutLock("the lock is not a regular file", lock);
  if (int error = lockFile(lockFd.get(), waiting); error != 0) {
    return withoutLock(
        error == EWOULDBLOCK ? "busy in another game" : "cannot lock it (" + errorText(error) + ")",
        path_);
  }
  // The lock lasts until lockFd closes, after the rename.

  const ScoreFileRead now = target.read();
  result = placeIntoRead(now, entry);
  if (now.status == ReadStatus::Unreadable) {
    if (linked) result.problem.file = path_;  // named as the player gave it
    return result;
  }
  if (linked && now.status != ReadStatus::Clean)
    return failed("a link to a file that is not a clean score file");
  if (!result.problem.empty()) return result;

  mode_t mode = 0;
  if (now.status != ReadStatus::Missing) {
    struct stat info {};
    if (::stat(target.path().c_str(), &info) == 0) mode = info.st_mode & 07777;
    if (::access(target.path().c_str(), W_OK) != 0)
      return failed("cannot write it (" + errorText(errno) + ")");
    // Root passes access() whatever the mode: a file nobody may write stays read-only.
    if ((mode & AnyWrite) == 0) return failed("cannot write it (" + errorText(EACCES) + ")");
  }
  if (now.status == ReadStatus::Damaged) {
    const std::filesystem::path bad = target.badCopyPath();
    if (std::string why = replaceFile(bad, withSuffix(bad, ".tmp"), now.bytes, mode);
        !why.empty()) {
      return failed("cannot keep a copy of the damaged file (" + why + ")");
    }
    result.note = keptCopyNote(bad);
  }
  const std::string text = formatScoreText(result.table);
  if (std::string why = replaceFile(target.path(), withSuffix(target.path(), ".tmp"), text, mode);
      !why.empty()) {
    result.note = {};
    return failed("cannot write it (" + why + ")");
  }
  result.written = true;
  return result;
}

}  // namespace tarnwick::halloffame
