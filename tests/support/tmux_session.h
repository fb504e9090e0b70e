// A program (the game, or a probe of its terminal backend) run in a private tmux server at
// 80 x 25: keys typed into its pane, the pane read back cell by cell with or without its
// colours, and how the program left the terminal and its exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/screen.h"

extern char** environ;

namespace tarnwick::testing {

// The characters of a UTF-8 text, one string each.
inline std::vector<std::string> utf8Characters(std::string_view text) {
  std::vector<std::string> characters;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - i);
    characters.emplace_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

// What a pane shows: 25 rows of 80 cells, each one character in UTF-8 (a space when blank).
class PaneText {
 public:
  static constexpr int Rows = 25;
  static constexpr int Columns = 80;

  PaneText() : cells_(Rows * Columns, " ") {}

  // The text of `capture-pane -p`: rows split at line ends, cut or padded to 80 cells.
  static PaneText parse(std::string_view capture) {
    PaneText pane;
    int row = 1;
    std::size_t start = 0;
    while (row <= Rows && start < capture.size()) {
      std::size_t end = capture.find('\n', start);
      if (end == std::string_view::npos) end = capture.size();
      const std::vector<std::string> characters =
          utf8Characters(capture.substr(start, end - start));
      for (std::size_t i = 0; i < characters.size() && i < Columns; ++i) {
        pane.cells_[index(row, static_cast<int>(i) + 1)] = characters[i];
      }
      ++row;
      start = end + 1;
    }
    return pane;
  }

  const std::string& cell(int row, int column) const { return cells_[index(row, column)]; }

  // Puts the characters of `text` into the cells from (row, column) on, as far as the row goes.
  void put(int row, int column, std::string_view text) {
    for (const std::string& character : utf8Characters(text)) {
      if (column > Columns) break;
      cells_[index(row, column++)] = character;
    }
  }

  // The `length` cells from (row, column), joined.
  std::string text(int row, int column, int length) const {
    std::string joined;
    for (int c = column; c < column + length && c <= Columns; ++c) joined += cell(row, c);
    return joined;
  }

  std::string row(int row) const { return text(row, 1, Columns); }

  bool blank() const {
    for (const std::string& character : cells_) {
      if (character != " ") return false;
    }
    return true;
  }

  bool operator==(const PaneText&) const = default;

 private:
  static std::size_t index(int row, int column) { return console::cellIndex(row, column); }

  std::vector<std::string> cells_;
};

// One cell of a pane with its colours as tmux shows them: the character (UTF-8), SGR
// colour numbers (-1: the default) and bold.
struct ColouredCell {
  std::string text;
  int foreground = -1;
  int background = -1;
  bool bold = false;
};

// The rows of `capture-pane -e -p`, parsed into cells.
inline std::vector<std::vector<ColouredCell>> parseColouredCapture(const std::string& capture) {
  std::vector<std::vector<ColouredCell>> rows(1);
  ColouredCell pen;
  std::size_t i = 0;
  while (i < capture.size()) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::vector<int> params;
        std::string number;
        for (std::size_t k = i + 2; k <= end; ++k) {
          if (capture[k] == ';' || capture[k] == ':' || k == end) {
            params.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
          } else {
            number += capture[k];
          }
        }
        for (std::size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0) {
            pen = ColouredCell{};
          } else if (p == 1) {
            pen.bold = true;
          } else if (p == 22) {
            pen.bold = false;
          } else if (p >= 30 && p <= 37) {
            pen.foreground = p - 30;
          } else if (p >= 90 && p <= 97) {
            pen.foreground = p - 90 + 8;
          } else if (p == 39) {
            pen.foreground = -1;
          } else if (p >= 40 && p <= 47) {
            pen.background = p - 40;
          } else if (p >= 100 && p <= 107) {
            pen.background = p - 100 + 8;
          } else if (p == 49) {
            pen.background = -1;
          } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? pen.foreground : pen.background) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ColouredCell cell = pen;
    cell.text = capture.substr(i, length);
    rows.back().push_back(cell);
    i += length;
  }
  return rows;
}

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the command could not run or was killed
  std::string output;
};

// The environment for tmux: the test's own, without a surrounding tmux session, in UTF-8.
inline std::vector<std::string> tmuxEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with("TMUX=") || variable.starts_with("TMUX_PANE=") ||
        variable.starts_with("LC_ALL=")) {
      continue;
    }
    variables.emplace_back(variable);
  }
  variables.emplace_back("LC_ALL=C.UTF-8");
  return variables;
}

// Runs `argv` (found on PATH) with no shell between, and collects its standard output.
inline CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  std::vector<std::string> environment = tmuxEnvironment();
  std::vector<char*> env;
  for (std::string& variable : environment) env.push_back(variable.data());
  env.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(pipeEnds[0]);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

inline bool haveTmux() { return runCommand({"tmux", "-V"}).status == 0; }

// Polls `condition` until it holds or `seconds` pass; returns whether it held.
inline bool pollUntil(const std::function<bool()>& condition, double seconds = 5.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// One run of a program in the single pane of a tmux server of its own (a private socket,
// no configuration file), in a fresh temporary working directory that also holds the
// socket, so that runs side by side never meet and nothing is left behind. A small shell wrapper
// saves the terminal settings before and after the program and its exit status, then
// keeps the pane open, so that what the program left behind can still be read.
class TmuxSession {
 public:
  static constexpr const char* BeforeFile = "stty.before";
  static constexpr const char* AfterFile = "stty.after";
  static constexpr const char* StatusFile = "status";
  static constexpr const char* DoneFile = "done";

  // `environment`: NAME=value settings for the program, after the UTF-8 locale (so
  // "LC_ALL=C" or "TERM=screen" override the defaults).
  TmuxSession(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    // The server's socket lives in the working directory: private, and gone with it.
    socket_ = (directory_ / "tmux.socket").string();

    std::ofstream script(directory_ / "run.sh");
    script << "cd " << quoted(directory_.string()) << " || exit 1\n"
           << "stty -g > " << BeforeFile << "\n"
           << "LC_ALL=C.UTF-8 ";
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      script << setting.substr(0, equals) << "=" << quoted(setting.substr(equals + 1)) << " ";
    }
    script << quoted(program);
    for (const std::string& argument : arguments) script << " " << quoted(argument);
    script << "\necho $? > " << StatusFile << "\n"
           << "stty -g > " << AfterFile << "\n"
           << "echo > " << DoneFile << "\n"
           << "read line\n";
    script.close();

    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-s", SessionName, "-x",
                     std::to_string(PaneText::Columns), "-y", std::to_string(PaneText::Rows), "-c",
                     directory_.string(), "/bin/sh", (directory_ / "run.sh").string()})
                   .status == 0;
  }

  ~TmuxSession() {
    if (started_) tmux({"kill-server"});
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  const std::filesystem::path& directory() const { return directory_; }

  // The pane as it stands, trailing blanks kept.
  PaneText capture() {
    return PaneText::parse(tmux({"capture-pane", "-p", "-N", "-t", SessionName}).output);
  }

  // The pane with its colours, as `capture-pane -e` writes them.
  std::string captureWithEscapes() {
    return tmux({"capture-pane", "-p", "-e", "-N", "-t", SessionName}).output;
  }

  // The pane cell by cell with each cell's colours.
  std::vector<std::vector<ColouredCell>> captureColours() {
    return parseColouredCapture(captureWithEscapes());
  }

  // Polls the pane until it shows `text` somewhere, for up to `seconds`.
  bool waitForText(const std::string& text, double seconds = 5.0) {
    return pollUntil(
        [&] {
          return tmux({"capture-pane", "-p", "-t", SessionName}).output.find(text) !=
                 std::string::npos;
        },
        seconds);
  }

  // Types one key by its tmux name (Escape, Enter, Space, Left, ...).
  void sendKey(const std::string& name) { tmux({"send-keys", "-t", SessionName, name}); }
  // Types `text` as it stands, one character a key.
  void typeText(const std::string& text) { tmux({"send-keys", "-t", SessionName, "-l", text}); }

  // A tmux format expanded for the pane, such as "#{alternate_on}", without its line end.
  std::string paneFormat(const std::string& format) {
    std::string value = tmux({"display-message", "-p", "-t", SessionName, format}).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Polls the pane until it shows what `expectedFor` makes of it, for up to `seconds`.
  // Returns whether it did; `shown` and `expected` hold the last pair compared.
  bool waitForPicture(const std::function<PaneText(const PaneText&)>& expectedFor, PaneText& shown,
                      PaneText& expected, double seconds = 5.0) {
    return pollUntil(
        [&] {
          shown = capture();
          expected = expectedFor(shown);
          return shown == expected;
        },
        seconds);
  }

  // Whether the wrapper has seen the program end and saved what it saves.
  bool programEnded() const { return std::filesystem::exists(directory_ / DoneFile); }

  // The contents of a file of the working directory, without the last line end.
  std::optional<std::string> readFile(const std::string& name) const {
    std::ifstream in(directory_ / name);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    std::string text = contents.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  static constexpr const char* SessionName = "e2e";

  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  CommandResult tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-S", socket_});
    return runCommand(arguments);
  }

  std::string socket_;
  std::filesystem::path directory_;
  bool started_ = false;
};

}  // namespace tarnwick::testing
