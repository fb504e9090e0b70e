// The hall of fame at the end of a game: the name entry, the table and its file.
#include "halloffame/hall_of_fame.h"

#include <algorithm>
#include <string_view>

#include "console/quoted_text.h"

namespace tarnwick::halloffame {

namespace {

inline constexpr int HeadingRow = 5;
inline constexpr int ScoreColumn = 37;
inline constexpr int RankColumn = 33;
inline constexpr int NameColumn = 45;
inline constexpr int FirstTableRow = 8;  // slot i on row i + 7
inline constexpr int PromptRow = 20;
inline constexpr int PromptColumn = 30;
inline constexpr int MessageRow = 22;
inline constexpr int LastMessageRow = 24;
inline constexpr std::size_t MessageWidth = console::ScreenColumns - 1;
inline constexpr std::string_view Ellipsis = "...";
inline constexpr std::string_view NotSavedText = "Score not saved: ";
inline constexpr std::string_view WaitingText = "waiting for another game to save...";

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void showTable(const HallOfFame& table, console::Console& console) {
  console.clearScreen();
  console.moveCursor(HeadingRow, ScoreColumn);
  console.printText("SCORE");
  console.moveCursor(HeadingRow, NameColumn);
  console.printText("NAME");
  for (int i = 1; i <= TableSize; ++i) {
    const int row = FirstTableRow + i - 1;
    console.moveCursor(row, RankColumn);
    console.printFormatted("##", static_cast<float>(i));
    console.printText(". ");
    console.printNumber(table[i].score);
    console.moveCursor(row, NameColumn);
    console.printGlyphs(table[i].name);  // control codes show as glyphs
  }
}

// One line on the message row, cut to fit it.
void showMessage(std::string_view message, console::Console& console) {
  console.moveCursor(MessageRow, 1);
  console.printText(message.substr(0, MessageWidth));
}

// `text` broken at spaces into rows of MessageWidth; a word longer than a row is split.
std::vector<std::string> wrapRows(std::string_view text) {
  std::vector<std::string> rows;
  while (text.size() > MessageWidth) {
    std::size_t cut = text.rfind(' ', MessageWidth);
    if (cut == std::string_view::npos || cut == 0) cut = MessageWidth;
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty() || rows.empty()) rows.emplace_back(text);
  return rows;
}

// `name` quoted with only `kept` of its bytes, the first half and the last half, "..." between.
std::string quoteMiddleCut(std::string_view name, std::size_t kept) {
  if (kept >= name.size()) return console::quoteBytes(name);
  const std::string head = console::quoteBytes(name.substr(0, (kept + 1) / 2));
  const std::string tail = console::quoteBytes(name.substr(name.size() - kept / 2));
  return head.substr(0, head.size() - 1) + std::string(Ellipsis) + tail.substr(1);
}

}  // namespace

std::vector<std::string> noticeRows(std::string_view lead, const std::filesystem::path& file) {
  constexpr std::size_t MostRows = LastMessageRow - MessageRow + 1;
  const std::string_view name = file.native();
  std::vector<std::string> rows = wrapRows(lead);
  if (!name.empty()) {
    // The most of the name that still fits: each byte kept costs one to four columns.
    for (std::size_t kept = std::min(name.size(), MostRows * MessageWidth);; --kept) {
      rows = wrapRows(std::string(lead) + ": " + quoteMiddleCut(name, kept));
      if (rows.size() <= MostRows || kept == 0) break;
    }
  }
  if (rows.size() > MostRows) rows.resize(MostRows);
  return rows;
}

std::optional<std::string> readTypedName(std::string_view line) {
  line = trimSpaces(line);
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    std::size_t close = line.find('"');
    if (close == std::string_view::npos) return std::string(line);
    if (!trimSpaces(line.substr(close + 1)).empty()) return std::nullopt;
    return std::string(line.substr(0, close));
  }
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line);
}

void askPlayerName(std::string& name, console::Console& console) {
  console.clearScreen();
  console.printText("You have qualified for the hall of fame.", true);
  // Keys typed while the loss tune held the game (steering keys, mostly) are not the name.
  console.discardKeys();
  for (;;) {
    std::optional<std::string> typed = readTypedName(console.inputLine("What is your name"));
    if (typed) {
      name = std::move(*typed);
      return;
    }
    console.printText("", true);
    console.printText("Redo from start", true);
  }
}

void showHallOfFame(float& score, console::Console& console, const ScoreStore& store) {
  ScoreFileRead read = store.read();
  HallOfFame table;
  const float playerScore = score;
  const int slot = fillHallOfFame(table, read.entries, score, [&console] {
    std::string name;
    askPlayerName(name, console);
    return storableName(name);
  });

  std::vector<std::string> message;
  if (slot != 0) {
    // The table shown is the file's as saved, other games' entries included. While another
    // game holds the file the player is told so, and the front end still acts on a signal.
    SaveResult saved =
        store.save(ScoreEntry{table[slot].name, playerScore}, [&console](bool first) {
          if (first) {
            showMessage(WaitingText, console);
            console.present();
          }
          console.backend().sleepUntil(console.backend().now());
        });
    table = saved.table;
    if (!saved.problem.empty()) {
      message = noticeRows(std::string(NotSavedText) + saved.problem.reason, saved.problem.file);
    } else if (!saved.note.empty()) {
      message = noticeRows(saved.note.reason, saved.note.file);
    }
  }

  showTable(table, console);
  for (std::size_t i = 0; i < message.size(); ++i) {
    console.moveCursor(MessageRow + static_cast<int>(i), 1);
    console.printText(message[i]);
  }
  console.moveCursor(PromptRow, PromptColumn);
  console.printText("Press any key to continue...", true);
  // Only a key typed once the table is up closes it; one typed before was meant for the pit.
  console.discardKeys();
  console.waitForKey();
}

}  // namespace tarnwick::halloffame
