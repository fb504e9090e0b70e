// The real program in tmux at 80 x 25: the title menu, the rules, the About page and the
// speed screen as a player sees them, the ways out ("q", Escape twice from a game), and
// the terminal as the program leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "screens/about_screen.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

const std::string Binary = TARNWICK_BINARY;

struct Placed {
  int row;
  int column;
  std::string text;
};

PaneText picture(const std::vector<Placed>& texts) {
  PaneText pane;
  for (const Placed& placed : texts) pane.put(placed.row, placed.column, placed.text);
  return pane;
}

// Where the credit line stands: row 7 from column 25, 31 characters.
constexpr int CreditRow = 7, CreditColumn = 25, CreditLength = 31;

// The title menu. The credit line's wording is the game's own: what is shown there counts
// when it fills exactly its 31 columns.
PaneText menuPicture(const PaneText& shown) {
  PaneText pane = picture({
      {6, 25, "TARNWICK, an update of Dravelt."},
      {10, 35, "Choose one:"},
      {11, 35, " Start game"},
      {12, 35, " P.C. speed"},
      {13, 35, " Game Rules"},
      {14, 35, " About game"},
      {15, 35, " Quit  game"},
  });
  const int lastColumn = CreditColumn + CreditLength - 1;
  if (shown.cell(CreditRow, CreditColumn) != " " && shown.cell(CreditRow, lastColumn) != " ") {
    pane.put(CreditRow, CreditColumn, shown.text(CreditRow, CreditColumn, CreditLength));
  } else {
    pane.put(CreditRow, CreditColumn, "<a credit line of 31 columns>");
  }
  return pane;
}

PaneText rulesPicture() {
  std::vector<Placed> texts = {
      {1, 1, "The object of the game is to travel"},
      {2, 1, "down the perilous pits of planet PC."},
      {5, 2, "Use the cursor pad to move:"},
      {6, 2, "          \\7   ^8   /9           "},
      {7, 2, "          <4   (5)  >6           "},
      {8, 2, "          /1   v2   \\3           "},
      {10, 2, "Note:  Because you are constantly"},
      {11, 2, "dropping down the pit, the upward"},
      {12, 2, "moving keys  (7, 8, 9)  only keep"},
      {13, 2, "you stationary on a given line.  "},
      {14, 2, "If you press the left/right arrow"},
      {15, 2, "keys (4, 6) you will still drop a"},
      {16, 2, "row,  and if you press a downward"},
      {17, 2, "key (1,2,3), you will drop 2 rows"},
      {19, 2, "Special:   Holding down the shift"},
      {20, 2, "key while pressing the cursor key"},
      {21, 2, "will move you twice the distance."},
      {22, 2, "(At a cost of 100 pts each time.)"},
      {5, 45, "Objects of concern (friend & foe):"},
      {6, 45, "----------------------------------"},
      {15, 45, "Bonuses:                          "},
      {16, 46, "Bonus points for completing a pit."},
      {17, 46, "Bonus ships for high scores.      "},
      {19, 45, "Other points of interest:   "},
      {20, 46, "Hit the ESCape to quit game."},
      {21, 46, "Hit the P key to Pause game."},
      {25, 26, "Press any key to continue..."},
  };
  // The legend: each glyph in column 47, its text right behind it; 250 for the trail.
  const std::vector<std::pair<std::uint8_t, std::string>> legend = {
      {177, " |     Pit Walls    | Weakens  "}, {1, " | Alien scout ship | Damages   "},
      {2, " |   Alien cruiser  | Kills     "},  {248, " |    Black Hole    | Transports"},
      {15, " |    Power Geods   | Energizes "}, {250, " |    Ship trail    | Tracks  "},
      {157, " |     Your ship    | Flies  "},
  };
  int row = 7;
  for (const auto& [glyph, text] : legend) {
    texts.push_back({row++, 47, console::cp437ToUtf8(glyph) + text});
  }
  return picture(texts);
}

PaneText aboutPicture() {
  PaneText pane;
  int row = 1;
  for (std::string_view line : screens::aboutPageLines()) pane.put(row++, 1, line);
  return pane;
}

PaneText speedPicture() {
  return picture({
      {10, 30, "You  may adjust  the  speed"},
      {11, 30, "of this  game to  allow for"},
      {12, 30, "the speed of your computer."},
      {13, 30, "Choose an integer 0  to  9."},
      {14, 30, "Where  0  is for slow (PC),"},
      {15, 30, "and 9  is for fast (80386)."},
      {16, 30, "Please choose now: "},
  });
}

// Spaces, then an optional minus sign and at least one digit up to the end.
bool isRightAlignedNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i != std::string::npos && text[i] == '-') ++i;
  if (i == std::string::npos || i == text.size()) return false;
  return text.find_first_not_of("0123456789", i) == std::string::npos;
}

// The escape summary, its numbers in their fields: a right-aligned whole number fills the
// field, or the field is marked wrong.
PaneText escapeSummaryPicture(const PaneText& shown) {
  PaneText pane = picture({
      {10, 10, "You were in pit number 1"},
      {11, 19, "with a score of "},
      {12, 19, "and with "},
      {12, 31, " hits left."},
      {14, 10, "However, you cannot be considered for any"},
      {15, 10, "awards because there is no honor in quitting."},
      {20, 10, "Press escape again to leave game, any other key to play again."},
  });
  auto field = [&](int row, int column, int width) {
    const std::string text = shown.text(row, column, width);
    pane.put(row, column, isRightAlignedNumber(text) ? text : std::string(width, '?'));
  };
  field(11, 35, 4);  // score, "####"
  field(12, 28, 3);  // strength, "###"
  return pane;
}

// Waits for `expectedFor` to show in the pane; on a timeout reports every row that differs.
void expectPicture(TmuxSession& tmux, const std::string& what,
                   const std::function<PaneText(const PaneText&)>& expectedFor) {
  PaneText shown, expected;
  if (tmux.waitForPicture(expectedFor, shown, expected)) return;
  ADD_FAILURE() << what << ": the pane never showed the expected picture";
  for (int row = 1; row <= PaneText::Rows; ++row) {
    EXPECT_EQ(shown.row(row), expected.row(row)) << what << ", row " << row;
  }
}

void expectPicture(TmuxSession& tmux, const std::string& what, const PaneText& expected) {
  expectPicture(tmux, what, [&](const PaneText&) { return expected; });
}

// The SGR parameters of a `capture-pane -e` text are all white or default on black or
// default: the screens print in the colours in force, 7 on 0.
void expectWhiteOnBlack(const std::string& capture, const std::string& what) {
  for (std::size_t start = capture.find("\x1b["); start != std::string::npos;
       start = capture.find("\x1b[", start + 1)) {
    const std::size_t end = capture.find_first_not_of("0123456789;:", start + 2);
    if (end == std::string::npos || capture[end] != 'm') continue;
    const std::string list = capture.substr(start + 2, end - start - 2);
    std::vector<int> parameters;
    std::stringstream items(list);
    std::string number;
    while (std::getline(items, number, ';')) {
      parameters.push_back(number.empty() ? 0 : std::stoi(number));
    }
    if (parameters.empty()) parameters.push_back(0);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      const int p = parameters[k];
      if ((p == 38 || p == 48) && k + 2 < parameters.size() && parameters[k + 1] == 5) {
        EXPECT_EQ(parameters[k + 2], p == 38 ? 7 : 0) << what << ": colour " << list;
        k += 2;
        continue;
      }
      EXPECT_TRUE(p == 0 || p == 22 || p == 37 || p == 39 || p == 40 || p == 49)
          << what << ": attribute " << p << " in " << list;
    }
  }
}

// After the program has ended: its exit status, the terminal settings as the shell had
// them before, the normal screen back with the cursor shown and no keypad mode.
void expectCleanEnd(TmuxSession& tmux, int expectedStatus) {
  ASSERT_TRUE(pollUntil([&] { return tmux.programEnded(); })) << "the program did not end";
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), std::to_string(expectedStatus))
      << "exit status";
  const std::optional<std::string> before = tmux.readFile(TmuxSession::BeforeFile);
  ASSERT_TRUE(before.has_value() && !before->empty())
      << "no terminal settings saved before the run";
  EXPECT_EQ(tmux.readFile(TmuxSession::AfterFile), before) << "terminal settings after the run";
  // alternate screen, cursor shown, keypad application modes, mouse reporting
  const std::string modes =
      "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag}";
  std::string shown;
  const bool restored = pollUntil([&] { return (shown = tmux.paneFormat(modes)) == "0 1 0 0 0"; });
  EXPECT_TRUE(restored) << "terminal modes (alternate screen, cursor, keypad, keypad, mouse): "
                        << shown;
}

class MenuOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_ = std::make_unique<TmuxSession>(Binary, std::vector<std::string>{"--mute"});
    ASSERT_TRUE(tmux_->started()) << "tmux could not start " << Binary;
    expectPicture(*tmux_, "the title menu", menuPicture);
  }

  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(MenuOnTerminal, EveryScreenStandsInPlaceAndQLeavesTheTerminalSane) {
  TmuxSession& tmux = *tmux_;
  expectWhiteOnBlack(tmux.captureWithEscapes(), "the title menu");

  // Keys the menu does not use change nothing; an upper-case letter works as its lower case.
  tmux.sendKey("Space");
  tmux.sendKey("Enter");
  tmux.typeText("5");
  tmux.sendKey("Left");
  tmux.typeText("G");
  expectPicture(tmux, "the rules", rulesPicture());
  expectWhiteOnBlack(tmux.captureWithEscapes(), "the rules");

  // An arrow key ends the rules; the menu comes back on a cleared screen.
  tmux.sendKey("Left");
  expectPicture(tmux, "the title menu after the rules", menuPicture);

  tmux.typeText("a");
  expectPicture(tmux, "the About page", aboutPicture());
  expectWhiteOnBlack(tmux.captureWithEscapes(), "the About page");
  const PaneText about = tmux.capture();
  EXPECT_EQ(about.text(25, 53, 24), "(Press any key to go on)");
  tmux.sendKey("Enter");
  expectPicture(tmux, "the title menu after the About page", menuPicture);

  tmux.typeText("P");
  expectPicture(tmux, "the speed screen", speedPicture());
  expectWhiteOnBlack(tmux.captureWithEscapes(), "the speed screen");
  // Letters and Space are no speed; a digit is, and the menu is drawn again.
  tmux.typeText("x");
  tmux.sendKey("Space");
  tmux.typeText("7");
  expectPicture(tmux, "the title menu after the speed screen", menuPicture);

  tmux.typeText("q");
  ASSERT_NO_FATAL_FAILURE(expectCleanEnd(tmux, 0));
  // The farewell is still readable on the normal screen once the program has gone.
  expectPicture(tmux, "the pane after q", picture({{12, 36, "Goodbye!"}}));
}

TEST_F(MenuOnTerminal, EscapeFromAGameShowsTheSummaryAndEscapeAgainEndsWithStatusZero) {
  TmuxSession& tmux = *tmux_;
  // The slowest pace (speed 9) leaves the ship many turns before anything can reach it, so
  // that the Escape ends the pit on any machine.
  tmux.typeText("p");
  expectPicture(tmux, "the speed screen", speedPicture());
  tmux.typeText("9");
  expectPicture(tmux, "the title menu after the speed screen", menuPicture);

  tmux.typeText("s");
  ASSERT_TRUE(pollUntil([&] { return tmux.capture().row(25).find("SCORE") != std::string::npos; }))
      << "no status line on row 25 after s; row 25: " << tmux.capture().row(25);
  tmux.sendKey("Escape");
  expectPicture(tmux, "the escape summary", escapeSummaryPicture);

  tmux.sendKey("Escape");
  ASSERT_NO_FATAL_FAILURE(expectCleanEnd(tmux, 0));
  // The program cleared the summary before it ended: the pane is blank.
  expectPicture(tmux, "the pane after the second Escape", PaneText());
  // Quitting earns no place in the hall of fame: no score file is written.
  EXPECT_FALSE(std::filesystem::exists(tmux.directory() / "tarnwick.sco"));
}

}  // namespace
}  // namespace tarnwick::testing
