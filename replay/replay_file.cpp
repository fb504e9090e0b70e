// Recorded runs on disk: writing a recording as it goes and reading it back whole.
#include "replay/replay_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "console/backend.h"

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
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char LastPrintable = 0x7e;
// Why a recording of version 1 is refused.
constexpr const char* OlderVersionNote =
    ", whose hall of fame drops the keys typed before its prompts, so the run would not "
    "play the same: record it again";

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

// A key as the file writes it, with the extended key's name after `nameOpen` (a comment in
// the file, parentheses in a message).
std::string keyLine(const Key& key, std::string_view nameOpen, std::string_view nameClose) {
  std::string line = "key " + formatReplayKey(key);
  if (key.size() == ExtendedKeyLength && key[0] == ExtendedPrefix) {
    const std::string_view name = scanName(static_cast<std::uint8_t>(key[1]));
    if (!name.empty()) line += std::string(nameOpen) + std::string(name) + std::string(nameClose);
  }
  return line;
}

std::string hexByte(unsigned char byte) {
  constexpr char Digits[] = "0123456789abcdef";
  return {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xf]};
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
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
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
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '\\' && quoted) ++i;  // an escape never ends the quotes
    if (line[i] == '#' && !quoted) return line.substr(0, i);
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
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
      !(value >= 0 && value < SecondsPerDay)) {
    return std::nullopt;
  }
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

}  // namespace

std::string quoteReplayBytes(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= FirstPrintable && byte <= LastPrintable && c != '"' && c != '\\') {
      out += c;
    } else {
      out += hexByte(byte);
    }
  }
  return out + "\"";
}

std::string formatReplayKey(const Key& key) {
  if (key.size() == 1) {
    for (const NamedKey& named : NamedKeys) {
      if (key[0] == named.code) return std::string(named.name);
    }
  }
  if (key.size() == ExtendedKeyLength && key[0] == ExtendedPrefix) {
    return "ext " + std::to_string(static_cast<unsigned char>(key[1]));
  }
  return quoteReplayBytes(key);
}

// --- ReplayRecorder

ReplayRecorder::ReplayRecorder(const std::filesystem::path& path,
                               const std::optional<std::string>& scoreFileBytes)
    : path_(path) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    throw std::runtime_error("cannot write the recording " + path.string() + ": " +
                             std::strerror(errno));
  }
  writeLine(std::string(Magic) + " " + std::to_string(FormatVersion));
  writeLine(scoreFileBytes ? "scores " + quoteReplayBytes(*scoreFileBytes)
                           : std::string("scores none"));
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
  const long polls = emptyPolls_;
  emptyPolls_ = 0;
  writeLine("idle " + std::to_string(polls));
}

void ReplayRecorder::recordKey(const Key& key) {
  if (key.empty()) {
    ++emptyPolls_;
    return;
  }
  flushEmptyPolls();
  writeLine(keyLine(key, "  # ", ""));
}

void ReplayRecorder::recordTimer(double seconds) {
  flushEmptyPolls();
  writeLine("timer " + formatTimer(seconds));
}

void ReplayRecorder::recordQueueCount(int count) {
  flushEmptyPolls();
  writeLine("queue " + std::to_string(count));
}

// --- ReplayPlayer

ReplayPlayer::ReplayPlayer(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read the replay " + path.string() + ": " +
                             std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read the replay " + path.string());
  parse(text.str(), path.string());
}

ReplayPlayer ReplayPlayer::fromText(std::string_view text, const std::string& name) {
  ReplayPlayer player;
  player.parse(text, name);
  return player;
}

void ReplayPlayer::parse(std::string_view text, const std::string& name) {
  int lineNumber = 0;
  bool sawHeader = false;
  bool sawScores = false;
  auto fail = [&](const std::string& why) {
    throw ReplayFormatError(name + " line " + std::to_string(lineNumber) + ": " + why);
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    if (!sawHeader) {
      // The first line says what the file is, before anything else is trusted.
      const std::string_view header = trim(raw);
      if (header.substr(0, Magic.size()) != Magic ||
          (header.size() > Magic.size() && header[Magic.size()] != ' ')) {
        throw ReplayFormatError(name + " is not a Tarnwick replay");
      }
      const std::optional<int> version = parseWhole<int>(trim(header.substr(Magic.size())));
      if (!version) throw ReplayFormatError(name + " is not a Tarnwick replay (no format version)");
      if (*version != ReplayRecorder::FormatVersion) {
        throw ReplayFormatError(name + " is a replay of format version " +
                                std::to_string(*version) + "; this Tarnwick plays version " +
                                std::to_string(ReplayRecorder::FormatVersion) +
                                (*version == 1 ? OlderVersionNote : ""));
      }
      sawHeader = true;
      continue;
    }

    const std::string_view line = trim(stripComment(raw));
    if (line.empty()) continue;
    const auto space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));

    if (!sawScores) {
      if (word != "scores") fail("the score file's snapshot (scores) must come first");
      if (rest == "none") {
        scoreFileBytes_.reset();
      } else if (std::optional<std::string> bytes = unquote(rest)) {
        scoreFileBytes_ = std::move(*bytes);
      } else {
        fail("cannot read the scores");
      }
      sawScores = true;
      continue;
    }

    Entry entry{Kind::Key, lineNumber, {}, 0.0, 0};
    if (word == "key") {
      std::optional<Key> key = parseKey(rest);
      if (!key) fail("cannot read the key '" + std::string(rest) + "'");
      entry.key = std::move(*key);
    } else if (word == "idle") {
      const std::optional<long> polls = parseWhole<long>(rest);
      if (!polls || *polls < 1) fail("cannot read the idle count '" + std::string(rest) + "'");
      entry.kind = Kind::Idle;
      entry.count = *polls;
    } else if (word == "timer") {
      const std::optional<double> seconds = parseTimer(rest);
      if (!seconds) fail("cannot read the timer value '" + std::string(rest) + "'");
      entry.kind = Kind::Timer;
      entry.timer = *seconds;
    } else if (word == "queue") {
      const std::optional<int> count = parseWhole<int>(rest);
      if (!count || *count < 0) fail("cannot read the queue count '" + std::string(rest) + "'");
      entry.kind = Kind::Queue;
      entry.count = *count;
    } else {
      fail("unknown item '" + std::string(word) + "'");
    }
    entries_.push_back(std::move(entry));
  }
  if (!sawHeader) throw ReplayFormatError(name + " is empty, not a Tarnwick replay");
  if (!sawScores) throw ReplayFormatError(name + " has no scores line");
}

bool ReplayPlayer::atEnd() const { return next_ >= entries_.size(); }

const ReplayPlayer::Entry& ReplayPlayer::take(Kind kind, const char* asked) {
  if (atEnd()) throw console::ReplayEnded();
  const Entry& entry = entries_[next_];
  const Kind held = entry.kind == Kind::Idle ? Kind::Key : entry.kind;
  if (held != kind) {
    std::string holds;
    switch (entry.kind) {
      case Kind::Key: holds = keyLine(entry.key, " (", ")"); break;
      case Kind::Idle: holds = "idle " + std::to_string(entry.count - idleUsed_); break;
      case Kind::Timer: holds = "timer " + formatTimer(entry.timer); break;
      case Kind::Queue: holds = "queue " + std::to_string(entry.count); break;
    }
    throw console::ReplayMismatch("line " + std::to_string(entry.line) + " holds " + holds +
                                  ", but the program asked for " + asked);
  }
  if (entry.kind == Kind::Idle) {
    if (++idleUsed_ == entry.count) {
      idleUsed_ = 0;
      ++next_;
    }
  } else {
    ++next_;
  }
  return entry;
}

Key ReplayPlayer::nextKey() {
  const Entry& entry = take(Kind::Key, "a key poll");
  return entry.kind == Kind::Idle ? Key{} : entry.key;
}

double ReplayPlayer::nextTimer() { return take(Kind::Timer, "the timer").timer; }

int ReplayPlayer::nextQueueCount() {
  return static_cast<int>(take(Kind::Queue, "the sound queue's count").count);
}

}  // namespace tarnwick::replay
