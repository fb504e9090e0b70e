// Recorded runs on disk: writing a recording as it goes and reading it back as the run asks.
#include "replay/replay_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "console/backend.h"
#include "console/decimal_text.h"

namespace tarnwick::replay {

using console::BackspaceChar;
using console::EnterChar;
using console::EscapeChar;
using console::extendedKey;
using console::HundredthsPerSecond;
namespace scan = console::scan;

namespace {

constexpr std::string_view Magic = "tarnwick-replay";
constexpr double SecondsPerDay = 86400.0;  // a timer value is a time of day
constexpr char ExtendedPrefix = 0;
constexpr std::size_t ExtendedKeyLength = 2;
constexpr int LargestScanCode = 255;
// Why a recording of version 1 is refused.
constexpr const char* OlderVersionNote =
    ", whose hall of fame drops the keys typed before its prompts, so the run would not "
    "play the same: record it again";
// The largest idle count the reader takes, so the recorder writes no larger one.
constexpr std::uint64_t LargestIdleCount = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t ReadPiece = 64 * 1024;

struct NamedKey {
  std::string_view name;
  char code;
};
constexpr NamedKey NamedKeys[] = {
    {"esc", EscapeChar}, {"enter", EnterChar}, {"backspace", BackspaceChar}};

// The names of the extended keys the game knows, for the reader of a recording.
std::string_view scanName(std::uint8_t code) {
  switch (code) {
    case scan::Home: return "home";
    case scan::Up: return "up";
    case scan::PageUp: return "page up";
    case scan::Left: return "left";
    case scan::Centre: return "centre";
    case scan::Right: return "right";
    case scan::End: return "end";
    case scan::Down: return "down";
    case scan::PageDown: return "page down";
    default: return {};
  }
}

bool isExtended(const Key& key) {
  return key.size() == ExtendedKeyLength && key[0] == ExtendedPrefix;
}

// A key line, the extended key's name after `nameOpen` (a comment in the file, parentheses
// in a message); a message cuts a long string.
std::string keyLine(const Key& key, std::string_view nameOpen, std::string_view nameClose,
                    bool forMessage = false) {
  if (forMessage && key.size() > 1 && !isExtended(key)) return "key " + quoteForMessage(key);
  std::string line = "key " + formatReplayKey(key);
  if (isExtended(key)) {
    const std::string_view name = scanName(static_cast<std::uint8_t>(key[1]));
    if (!name.empty()) line += std::string(nameOpen) + std::string(name) + std::string(nameClose);
  }
  return line;
}

// A timer value: two decimals when it is a whole number of hundredths (the console's own
// values always are), else the shortest text that reads back to the same double.
std::string formatTimer(double seconds) {
  const double hundredths = std::round(seconds * HundredthsPerSecond);
  char buffer[64];
  if (std::isfinite(seconds) && hundredths / HundredthsPerSecond == seconds &&
      std::fabs(hundredths) < 1e15) {
    const auto whole = static_cast<long long>(hundredths);
    const long long magnitude = whole < 0 ? -whole : whole;
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", whole < 0 ? "-" : "", magnitude / 100,
                  magnitude % 100);
    return buffer;
  }
  return console::shortestText(seconds);
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Drops a "#" comment that stands outside quotes.
std::string_view stripComment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted) {
      ++i;  // the escaped byte never ends the quotes (a backslash may also end the line)
    } else if (c == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a quoted string that makes up all of `text`; nothing when it is not one.
std::optional<std::string> unquote(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string bytes;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
    const int high = hexDigit(text[i + 2]);
    const int low = hexDigit(text[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return bytes;
}

template <typename Number>
std::optional<Number> parseWhole(std::string_view text) {
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseTimer(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  const std::optional<double> value = console::readDouble(text);
  if (!value || !(*value >= 0 && *value < SecondsPerDay)) return std::nullopt;
  return value;
}

std::optional<Key> parseKey(std::string_view text) {
  for (const NamedKey& named : NamedKeys) {
    if (text == named.name) return Key(1, named.code);
  }
  if (text.substr(0, 4) == "ext ") {
    const std::optional<int> code = parseWhole<int>(trim(text.substr(4)));
    if (!code || *code < 0 || *code > LargestScanCode) return std::nullopt;
    return extendedKey(static_cast<std::uint8_t>(*code));
  }
  std::optional<std::string> bytes = unquote(text);
  if (!bytes || bytes->empty()) return std::nullopt;  // an empty poll is written as idle
  return bytes;
}

// What a format line says.
struct Header {
  bool isReplay = false;
  std::optional<int> version;
};

Header readFormatLine(std::string_view raw) {
  const std::string_view header = trim(raw);
  if (header.substr(0, Magic.size()) != Magic ||
      (header.size() > Magic.size() && header[Magic.size()] != ' ')) {
    return {};
  }
  return {true, parseWhole<int>(trim(header.substr(Magic.size())))};
}

// Whether the file at `path` may be replaced by a recording: nothing is there, or an older
// recording (of any version) is.
bool mayRecordOver(const std::filesystem::path& path, std::string& whyNot) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (error) return true;  // opening it says what is wrong
  if (status.type() != std::filesystem::file_type::regular) {
    whyNot = "it is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  char start[64] = {};
  in.read(start, sizeof start);
  const std::string_view head(start, static_cast<std::size_t>(in.gcount()));
  if (!readFormatLine(head.substr(0, head.find('\n'))).isReplay) {
    whyNot = "it is not a replay";
    return false;
  }
  return true;
}

}  // namespace

bool isSessionToken(std::string_view text) {
  if (text.size() < 16 || text.size() > 64) return false;
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::string formatReplayKey(const Key& key) {
  if (key.size() == 1) {
    for (const NamedKey& named : NamedKeys) {
      if (key[0] == named.code) return std::string(named.name);
    }
  }
  if (isExtended(key)) return "ext " + std::to_string(static_cast<unsigned char>(key[1]));
  return quoteReplayBytes(key);
}

// --- ReplayRecorder

ReplayRecorder::ReplayRecorder(const std::filesystem::path& path,
                               const std::optional<std::string>& scoreFileBytes,
                               const std::optional<std::string>& session)
    : path_(path) {
  if (session && !isSessionToken(*session))
    throw std::runtime_error("the session " + quoteForMessage(*session) + " is not a session");
  checkTarget(path);
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    throw std::runtime_error("cannot write the recording " + console::quoteName(path) + ": " +
                             std::strerror(errno));
  }
  writeLine(std::string(Magic) + " " + std::to_string(FormatVersion));
  if (session) writeLine("session " + *session);
  writeLine(scoreFileBytes ? "scores " + quoteReplayBytes(*scoreFileBytes)
                           : std::string("scores none"));
}

void ReplayRecorder::checkTarget(const std::filesystem::path& path) {
  if (std::string whyNot; !mayRecordOver(path, whyNot)) {
    throw std::runtime_error("will not record over " + console::quoteName(path) + ": " + whyNot);
  }
}

ReplayRecorder::~ReplayRecorder() { finish(); }

bool ReplayRecorder::finish() {
  flushEmptyPolls();
  out_.flush();
  return static_cast<bool>(out_);
}

void ReplayRecorder::writeLine(const std::string& line) {
  out_ << line << '\n';
  out_.flush();
}

void ReplayRecorder::flushEmptyPolls() {
  if (emptyPolls_ == 0) return;
  const std::uint64_t polls = emptyPolls_;
  emptyPolls_ = 0;
  writeLine("idle " + std::to_string(polls));
}

void ReplayRecorder::recordKey(const Key& key) {
  if (key.empty()) {
    recordEmptyPolls(1);
    return;
  }
  flushEmptyPolls();
  writeLine(keyLine(key, "  # ", ""));
}

void ReplayRecorder::recordEmptyPolls(std::uint64_t count) {
  while (count > 0) {
    // A run longer than an idle line may say is written as several lines.
    if (emptyPolls_ == LargestIdleCount) flushEmptyPolls();
    const std::uint64_t taken = std::min(count, LargestIdleCount - emptyPolls_);
    emptyPolls_ += taken;
    count -= taken;
  }
}

void ReplayRecorder::recordTimer(double seconds) {
  flushEmptyPolls();
  writeLine("timer " + formatTimer(seconds));
}

void ReplayRecorder::recordQueueCount(int count) {
  flushEmptyPolls();
  writeLine("queue " + std::to_string(count));
}

// --- ReplayPlayer: where its lines come from

class ReplayPlayer::Lines {
 public:
  enum class Got { Line, End, TooLong, Failed };
  virtual ~Lines() = default;
  // The next line without its "\n" (in storage kept until the next call); End when nothing
  // is left; TooLong for a line over LongestLine and a CR; Failed (with `problem`) for a read
  // error.
  // With `emptyLines`, empty lines are passed over and counted there.
  virtual Got next(std::string_view& line, std::string& problem, std::uint64_t* emptyLines) = 0;
};

namespace {

using Lines = ReplayPlayer::Lines;

// A line as read, before its line end is taken off: a CR before the LF does not count
// against the limit, so CR LF files take the same lines as LF ones.
constexpr std::size_t LongestRawLine = LongestLine + 1;

// 64 empty lines.
constexpr std::string_view EmptyBlock =
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
static_assert(EmptyBlock.size() == 64);

// A file or a pipe, read a piece at a time as its lines are asked for.
class StreamLines final : public Lines {
 public:
  explicit StreamLines(const std::filesystem::path& path) {
    in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    in_.open(path, std::ios::binary);
    if (!in_) {
      throw std::runtime_error("cannot read the replay " + console::quoteName(path) + ": " +
                               std::strerror(errno));
    }
  }

  Got next(std::string_view& line, std::string& problem, std::uint64_t* emptyLines) override {
    line_.clear();
    bool started = false;  // part of the line is in line_
    for (;;) {
      if (at_ == size_ && !fill(problem)) {
        if (!problem.empty()) return Got::Failed;
        if (!started) return Got::End;
        line = line_;  // the last line had no line end
        return Got::Line;
      }
      if (emptyLines && !started) {
        // A long run of empty lines passes a block at a time.
        while (size_ - at_ >= EmptyBlock.size() &&
               std::memcmp(piece_.data() + at_, EmptyBlock.data(), EmptyBlock.size()) == 0) {
          at_ += EmptyBlock.size();
          *emptyLines += EmptyBlock.size();
        }
        while (at_ < size_ && piece_[at_] == '\n') {
          ++at_;
          ++*emptyLines;
        }
        if (at_ == size_) continue;
      }
      const char* from = piece_.data() + at_;
      const auto* newline = static_cast<const char*>(std::memchr(from, '\n', size_ - at_));
      const std::size_t length = newline ? static_cast<std::size_t>(newline - from) : size_ - at_;
      if (line_.size() + length > LongestRawLine) return Got::TooLong;
      at_ += length;
      if (newline) ++at_;
      if (newline && !started) {  // the whole line lies in this piece
        line = std::string_view(from, length);
        return Got::Line;
      }
      line_.append(from, length);
      started = true;
      if (newline) {
        line = line_;
        return Got::Line;
      }
    }
  }

 private:
  // The next piece of the file: what has come so far, waiting only when nothing has.
  bool fill(std::string& problem) {
    at_ = size_ = 0;
    try {
      std::streambuf& source = *in_.rdbuf();
      if (source.sgetc() == std::char_traits<char>::eof()) return false;
      const std::streamsize ready =
          std::min<std::streamsize>(std::max<std::streamsize>(source.in_avail(), 1),
                                    static_cast<std::streamsize>(piece_.size()));
      size_ = static_cast<std::size_t>(source.sgetn(piece_.data(), ready));
    } catch (const std::ios_base::failure&) {
      problem = std::strerror(errno);
      return false;
    }
    return size_ > 0;
  }

  std::vector<char> buffer_ = std::vector<char>(ReadPiece);  // the stream's own buffer
  std::ifstream in_;
  std::vector<char> piece_ = std::vector<char>(ReadPiece);
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  std::string line_;  // a line that runs over the end of a piece
};

// A text held whole, in storage of exactly its size.
class TextLines final : public Lines {
 public:
  explicit TextLines(std::string_view text)
      : text_(std::make_unique<char[]>(text.size())), size_(text.size()) {
    std::memcpy(text_.get(), text.data(), text.size());
  }

  Got next(std::string_view& line, std::string&, std::uint64_t* emptyLines) override {
    if (emptyLines) {
      while (at_ < size_ && text_[at_] == '\n') {
        ++at_;
        ++*emptyLines;
      }
    }
    if (at_ == size_) return Got::End;
    const char* from = text_.get() + at_;
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', size_ - at_));
    const std::size_t length = newline ? static_cast<std::size_t>(newline - from) : size_ - at_;
    if (length > LongestRawLine) return Got::TooLong;
    line = std::string_view(from, length);
    at_ += length + (newline ? 1 : 0);
    return Got::Line;
  }

 private:
  std::unique_ptr<char[]> text_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

// --- ReplayPlayer

ReplayPlayer::ReplayPlayer(std::unique_ptr<Lines> lines, std::string name)
    : lines_(std::move(lines)), name_(std::move(name)) {
  readHeader();
}

ReplayPlayer::ReplayPlayer(const std::filesystem::path& path)
    : ReplayPlayer(std::make_unique<StreamLines>(path), console::quoteName(path)) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    ReplayPlayer(std::make_unique<StreamLines>(path), name_).checkToTheEnd();
  }
}

ReplayPlayer ReplayPlayer::fromText(std::string_view text, const std::string& name) {
  ReplayPlayer(std::make_unique<TextLines>(text), name).checkToTheEnd();
  return ReplayPlayer(std::make_unique<TextLines>(text), name);
}

ReplayPlayer::ReplayPlayer(ReplayPlayer&&) noexcept = default;
ReplayPlayer& ReplayPlayer::operator=(ReplayPlayer&&) noexcept = default;
ReplayPlayer::~ReplayPlayer() = default;

void ReplayPlayer::fail(const std::string& why) const {
  throw ReplayFormatError(name_ + " line " + std::to_string(lineNumber_) + ": " + why);
}

bool ReplayPlayer::readLine(std::string_view& line, bool passEmptyLines) {
  std::string problem;
  std::uint64_t emptyLines = 0;
  const auto tooLong = [this] {
    fail("the line is longer than " + std::to_string(LongestLine) + " bytes");
  };
  const Lines::Got got = lines_->next(line, problem, passEmptyLines ? &emptyLines : nullptr);
  lineNumber_ += emptyLines;
  switch (got) {
    case Lines::Got::End: return false;
    case Lines::Got::Failed:
      throw ReplayFormatError("cannot read the replay " + name_ + ": " + problem);
    case Lines::Got::TooLong:
      ++lineNumber_;
      tooLong();
      [[fallthrough]];  // never: tooLong throws
    case Lines::Got::Line: break;
  }
  ++lineNumber_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > LongestLine) tooLong();
  return true;
}

void ReplayPlayer::readHeader() {
  // The first line says what the file is, before anything else is trusted.
  std::string_view raw;
  if (!readLine(raw)) throw ReplayFormatError(name_ + " is empty, not a Tarnwick replay");
  const Header header = readFormatLine(raw);
  if (!header.isReplay) throw ReplayFormatError(name_ + " is not a Tarnwick replay");
  if (!header.version)
    throw ReplayFormatError(name_ + " is not a Tarnwick replay (no format version)");
  if (*header.version < ReplayRecorder::OldestFormatVersion ||
      *header.version > ReplayRecorder::FormatVersion) {
    throw ReplayFormatError(name_ + " is a replay of format version " +
                            std::to_string(*header.version) + "; this Tarnwick plays versions " +
                            std::to_string(ReplayRecorder::OldestFormatVersion) + " to " +
                            std::to_string(ReplayRecorder::FormatVersion) +
                            (*header.version == 1 ? OlderVersionNote : ""));
  }
  version_ = *header.version;
  for (;;) {
    if (!readLine(raw, true)) throw ReplayFormatError(name_ + " has no scores line");
    const std::string_view line = trim(stripComment(raw));
    if (line.empty()) continue;
    const auto space = line.find(' ');
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));
    if (line.substr(0, space) == "session" && version_ >= 3) {
      if (session_) fail("a second session line");
      if (!isSessionToken(rest)) fail("cannot read the session " + quoteForMessage(rest));
      session_ = std::string(rest);
      continue;
    }
    if (line.substr(0, space) != "scores")
      fail("the score file's snapshot (scores) must come first");
    if (rest == "none") return;
    std::optional<std::string> bytes = unquote(rest);
    if (!bytes) fail("cannot read the scores");
    if (bytes->size() > LargestScoreSnapshot) {
      fail("the score file in the replay is larger than " +
           std::to_string(LargestScoreSnapshot / 1024) + " KiB");
    }
    scoreFileBytes_ = std::move(*bytes);
    return;
  }
}

bool ReplayPlayer::fetch() {
  if (held_) return true;
  if (ended_) return false;
  std::string_view line;
  while (line.empty()) {
    if (!readLine(line, true)) {
      ended_ = true;
      return false;
    }
    line = trim(stripComment(line));
  }
  const auto space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  const std::string_view rest =
      space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));

  Entry entry{Kind::Key, lineNumber_, {}, 0.0, 0};
  if (word == "key") {
    std::optional<Key> key = parseKey(rest);
    if (!key) fail("cannot read the key " + quoteForMessage(rest));
    entry.key = std::move(*key);
  } else if (word == "idle") {
    const std::optional<std::int64_t> polls = parseWhole<std::int64_t>(rest);
    if (!polls || *polls < 1) fail("cannot read the idle count " + quoteForMessage(rest));
    entry.kind = Kind::Idle;
    entry.count = static_cast<std::uint64_t>(*polls);
  } else if (word == "timer") {
    const std::optional<double> seconds = parseTimer(rest);
    if (!seconds) fail("cannot read the timer value " + quoteForMessage(rest));
    entry.kind = Kind::Timer;
    entry.timer = *seconds;
  } else if (word == "queue") {
    const std::optional<int> count = parseWhole<int>(rest);
    if (!count || *count < 0) fail("cannot read the queue count " + quoteForMessage(rest));
    entry.kind = Kind::Queue;
    entry.count = static_cast<std::uint64_t>(*count);
  } else {
    fail("unknown item " + quoteForMessage(word));
  }
  held_ = std::move(entry);
  return true;
}

void ReplayPlayer::checkToTheEnd() {
  while (fetch()) held_.reset();
}

bool ReplayPlayer::atEnd() { return !fetch(); }

ReplayPlayer::Entry& ReplayPlayer::expect(Kind kind, const char* asked) {
  if (!fetch()) throw console::ReplayEnded();
  Entry& entry = *held_;
  const Kind held = entry.kind == Kind::Idle ? Kind::Key : entry.kind;
  if (held != kind) {
    std::string holds;
    switch (entry.kind) {
      case Kind::Key: holds = keyLine(entry.key, " (", ")", true); break;
      case Kind::Idle: holds = "idle " + std::to_string(entry.count); break;
      case Kind::Timer: holds = "timer " + formatTimer(entry.timer); break;
      case Kind::Queue: holds = "queue " + std::to_string(entry.count); break;
    }
    throw console::ReplayMismatch("line " + std::to_string(entry.line) + " holds " + holds +
                                  ", but the program asked for " + asked);
  }
  return entry;
}

Key ReplayPlayer::nextKey() {
  Entry& entry = expect(Kind::Key, "a key poll");
  if (entry.kind == Kind::Idle) {
    if (--entry.count == 0) held_.reset();
    return Key{};
  }
  Key key = std::move(entry.key);
  held_.reset();
  return key;
}

double ReplayPlayer::nextTimer() {
  const double seconds = expect(Kind::Timer, "the timer").timer;
  held_.reset();
  return seconds;
}

int ReplayPlayer::nextQueueCount() {
  const auto count = static_cast<int>(expect(Kind::Queue, "the sound queue's count").count);
  held_.reset();
  return count;
}

std::uint64_t ReplayPlayer::skipEmptyPolls() {
  std::uint64_t skipped = 0;
  for (int line = 0; line < SkipStretchLines && fetch() && held_->kind == Kind::Idle; ++line) {
    if (held_->count > std::numeric_limits<std::uint64_t>::max() - skipped) break;
    skipped += held_->count;
    held_.reset();
  }
  return skipped;
}

}  // namespace tarnwick::replay
