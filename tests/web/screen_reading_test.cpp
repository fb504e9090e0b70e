// What a screen reader is given of the game's own screens, drawn by the game's routines on
// the headless console: the text screens row by row, tidied of their aligning spaces, and
// nothing of a pit in play.
#include "frontends/web/screen_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "game/status_line.h"
#include "halloffame/hall_of_fame.h"
#include "screens/intermissions.h"
#include "screens/title_menu.h"
#include "support/headless_console.h"

namespace tarnwick::web {
namespace {

using testing::HeadlessConsole;

// The rows (1..25) of a spoken text: rowsOf(...)[0] is row 1.
std::vector<std::string> rowsOf(const std::string& spoken) {
  std::vector<std::string> rows(1);
  for (char c : spoken) {
    if (c == '\n')
      rows.emplace_back();
    else
      rows.back() += c;
  }
  return rows;
}

// Runs a screen until it waits for a key it is not given; the screen is then as the player
// sees it while the game waits.
void showUntilItWaits(HeadlessConsole& hc, const std::function<void(console::Console&)>& show) {
  try {
    show(hc.console);
    ADD_FAILURE() << "the screen returned without waiting for a key";
  } catch (const console::ScriptExhausted&) {
  }
}

struct TextScreen {
  const char* name;
  std::function<void(console::Console&)> show;
  std::vector<std::pair<int, std::string>> rows;  // a row number and its spoken text
};

TEST(ScreenReading, TextScreensAreReadRowByRowWithoutTheirAligningSpaces) {
  std::int16_t delay = 0, step = 0, playAgain = 0;
  std::string answer, name;
  const TextScreen screens[] = {
      {"title menu",
       [&](console::Console& console) { screens::showTitleMenu(delay, step, console); },
       {{1, ""},
        {6, "TARNWICK, an update of Dravelt."},
        {10, "Choose one:"},
        {11, "Start game"},
        {15, "Quit game"},
        {25, ""}}},
      {"speed setting",
       [&](console::Console& console) { screens::chooseSpeed(delay, step, console); },
       {{10, "You may adjust the speed"}, {16, "Please choose now:"}}},
      {"pit completed",
       [](console::Console& console) { screens::showPitCompleted(3, console); },
       {{10, "CONGRATULATIONS COMMANDER!!"},
        {12, "You have successfully navigated pit number 3."},
        {14, "Press any key to continue."}}},
      {"ship lost",
       [](console::Console& console) { screens::showShipLost(console); },
       {{12, "You have lost your ship!"}, {15, "Press any key to meet your maker..."}}},
      {"escape summary",
       [&](console::Console& console) {
         screens::showEscapeSummary(2, 1234.0f, 7, playAgain, console);
       },
       {{10, "You were in pit number 2"},
        {11, "with a score of 1234"},
        {12, "and with 7 hits left."},
        {20, "Press escape again to leave game, any other key to play again."}}},
      {"name question",
       [&](console::Console& console) { halloffame::askPlayerName(name, console); },
       {{1, "You have qualified for the hall of fame."}, {2, "What is your name?"}}},
      {"play-again question",
       [&](console::Console& console) { screens::askPlayAgain(answer, console); },
       {{20, "Do you wish to play again? (Y/N)"}}},
  };
  for (const TextScreen& screen : screens) {
    SCOPED_TRACE(screen.name);
    HeadlessConsole hc;
    showUntilItWaits(hc, screen.show);
    EXPECT_FALSE(showsPit(hc.console.screen()));
    const std::vector<std::string> rows = rowsOf(spokenText(hc.console.screen()));
    ASSERT_EQ(rows.size(), 25u);
    for (const auto& [row, text] : screen.rows) EXPECT_EQ(rows[row - 1], text) << "row " << row;
  }
}

// A pit as each turn leaves it: walls, the ship, and the status line on row 25.
TEST(ScreenReading, APitInPlayIsNotReadWhateverItsStatusLineHolds) {
  struct Status {
    std::int16_t depth;
    float score;
    std::int16_t strength, ships;
  };
  const Status statuses[] = {
      {1, 0.0f, 10, 1}, {499, -95.0f, 9, 3}, {501, 12345678.0f, -3, 2}, {100, 0.5f, 1000, 3}};
  for (const Status& status : statuses) {
    SCOPED_TRACE(status.depth);
    HeadlessConsole hc;
    for (int row = 1; row <= console::ScrollRows; ++row) {
      hc.console.moveCursor(row, 1);
      hc.console.printText(console::codeString(177, 20));
      hc.console.moveCursor(row, 61);
      hc.console.printText(console::codeString(177, 20));
    }
    game::showStatusLine(status.depth, status.score, status.strength, status.ships, hc.console);
    EXPECT_TRUE(showsPit(hc.console.screen()));
    EXPECT_EQ(spokenText(hc.console.screen()), "");
  }
}

// Row 25 counts as a status line only with all three labels at their places: a text that
// happens to hold one of them, or all of them elsewhere, is read.
TEST(ScreenReading, OnlyTheWholeStatusLineAtItsPlacesMarksAPit) {
  const std::vector<std::pair<int, std::string>> rows[] = {
      {{20, "level"}},
      {{20, "level"}, {40, "SCORE"}},
      {{21, "level"}, {40, "SCORE"}, {60, "strength"}},
      {{20, "Level"}, {40, "SCORE"}, {60, "strength"}},
  };
  for (const auto& labels : rows) {
    HeadlessConsole hc;
    for (const auto& [column, text] : labels) {
      hc.console.moveCursor(25, column);
      hc.console.printText(text);
    }
    SCOPED_TRACE(hc.console.screen().rowText(25));
    EXPECT_FALSE(showsPit(hc.console.screen()));
    EXPECT_NE(rowsOf(spokenText(hc.console.screen()))[24], "");
  }
}

TEST(ScreenReading, GlyphsAreReadAsTheirCharactersAndBlankCodesAsSpaces) {
  HeadlessConsole hc;
  hc.console.moveCursor(3, 4);
  // A glyph, blanks of the three kinds between words, and blanks after the last word.
  hc.console.printText(console::codeString(177) + " is" + console::codeString(0, 3) + "a" +
                       console::codeString(255) + " wall" + console::codeString(255, 4));
  const std::vector<std::string> rows = rowsOf(spokenText(hc.console.screen()));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[2], console::cp437ToUtf8(177) + " is a wall");
  for (int row : {1, 2, 4, 25}) EXPECT_EQ(rows[row - 1], "") << "row " << row;
}

}  // namespace
}  // namespace tarnwick::web
