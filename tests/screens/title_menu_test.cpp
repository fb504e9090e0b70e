// Tests of the title menu and the speed setting screen on the headless console.
#include "screens/title_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screen_test_support.h"

namespace tarnwick::screens {
namespace {

using console::Key;
using testing::ArrowDown;
using testing::ArrowLeft;
using testing::ArrowRight;
using testing::ArrowUp;
using testing::Enter;
using testing::Escape;
using testing::HeadlessConsole;
using testing::keyName;
using testing::Outcome;
using testing::outcomeName;
using testing::picture;
using testing::runScreen;
using testing::Space;

// This covers rows 5 to 16. The line break that opens the literal is the blank row 5, so the title
// is in row 6 and the choices are in rows 11 to 15. Unlike the rules picture, it is compared
// without an extra line break in front.
constexpr const char* MenuPicture = R"(
                        TARNWICK, an update of Dravelt.
                        Programmed by the Tarnwick crew


                                  Choose one:
                                   Start game
                                   P.C. speed
                                   Game Rules
                                   About game
                                   Quit  game

)";

// This covers rows 9 to 17, with row 9 again being the opening line break. The 5 at the end of row
// 16 is not part of the prompt but the echo of the key the test presses.
constexpr const char* SpeedPicture = R"(
                             You  may adjust  the  speed
                             of this  game to  allow for
                             the speed of your computer.
                             Choose an integer 0  to  9.
                             Where  0  is for slow (PC),
                             and 9  is for fast (80386).
                             Please choose now: 5

)";

// The console and both speed values live here, outside the screen functions, so a test can still
// inspect them after a run that ended by an exception. A fresh MenuRun for every key keeps one
// case from affecting the next.
struct MenuRun {
  HeadlessConsole hc;
  std::int16_t speedDelay = 0;
  std::int16_t speedStep = 0;

  Outcome menu() {
    return runScreen([&] { showTitleMenu(speedDelay, speedStep, hc.console); });
  }
  Outcome speed() {
    return runScreen([&] { chooseSpeed(speedDelay, speedStep, hc.console); });
  }
};

TEST(TitleMenu, DrawsTheMenuAtItsPlacesAndSetsTheDefaultDelay) {
  MenuRun run;
  // 7 is a marker: it differs from the initial 0, so the check below would notice a menu that
  // resets the step.
  run.speedStep = 7;
  ASSERT_EQ(run.menu(), Outcome::WaitingForKey);
  EXPECT_EQ(picture(run.hc, 5, 16), MenuPicture);
  EXPECT_EQ(run.hc.text(7, 25, 31), "Programmed by the Tarnwick crew");
  // The choice letters stand in column 36.
  for (int row = 11; row <= 15; ++row) EXPECT_NE(run.hc.code(row, 36), ' ') << "row " << row;
  // The run never received a key, so the default of 100 must have been stored before the menu's
  // first wait, not on leaving it.
  EXPECT_EQ(run.speedDelay, 100);
  EXPECT_EQ(run.speedStep, 7) << "the menu leaves the step alone";
}

TEST(TitleMenu, StartKeyInEitherCaseReturnsWithDefaultSpeed) {
  for (const Key& key : {Key("s"), Key("S")}) {
    MenuRun run;
    run.hc.backend.pushKey(key);
    EXPECT_EQ(run.menu(), Outcome::Returned) << keyName(key);
    EXPECT_EQ(run.speedDelay, 100) << keyName(key);
    EXPECT_EQ(run.speedStep, 0) << keyName(key);
    EXPECT_EQ(picture(run.hc, 5, 16), MenuPicture) << keyName(key);
  }
}

TEST(TitleMenu, QuitKeyInEitherCaseSaysGoodbyeAndEndsTheProgram) {
  for (const Key& key : {Key("q"), Key("Q")}) {
    MenuRun run;
    run.hc.backend.pushKey(key);
    EXPECT_EQ(run.menu(), Outcome::ProgramEnded) << keyName(key);
    // The string accounts for all 25 rows: 11 blank ones, the farewell in row 12 from column 36,
    // then 13 blank ones. The menu must therefore have been cleared before the farewell was
    // printed.
    EXPECT_EQ(picture(run.hc, 1, 25),
              std::string(11, '\n') + std::string(35, ' ') + "Goodbye!\n" + std::string(13, '\n'))
        << keyName(key);
    EXPECT_EQ(run.hc.console.screen().cursorRow(), 13) << "a line end follows the farewell";
    EXPECT_EQ(run.hc.console.screen().cursorColumn(), 1);
  }
}

// Keys the menu has no use for: it keeps polling and never draws itself again.
TEST(TitleMenu, UnusedKeysAreIgnoredWithoutARedraw) {
  // Some of these keys mean something on the speed screen, where digits choose and Escape ends the
  // program. On the menu they must do nothing. Alt-S and Ctrl+S must not pass for the start letter
  // either.
  const std::vector<Key> unused = {"0",
                                   "1",
                                   "5",
                                   "9",
                                   Space,
                                   Enter,
                                   Escape,
                                   ArrowUp,
                                   ArrowDown,
                                   ArrowLeft,
                                   ArrowRight,
                                   "x",
                                   "Z",
                                   "?",
                                   console::extendedKey(31),  // Alt-S: scan code of "s"
                                   console::extendedKey(console::scan::F1),
                                   console::extendedKey(console::scan::Insert),
                                   console::extendedKey(141),  // Ctrl+Up
                                   "\x13"};                    // Ctrl+S
  for (const Key& key : unused) {
    MenuRun run;
    // The keys come after the menu has been drawn and has waited once; at that first wait
    // a mark goes onto the screen, which a redraw would wipe out.
    run.hc.backend.pushKeyAt(1.0, key);
    run.hc.backend.pushKeyAt(1.0, key);
    run.hc.backend.pushKeyAt(2.0, "s");
    int waits = 0;
    run.hc.backend.onWait = [&](console::HeadlessBackend&, double) {
      if (waits++ == 0) {
        // The mark goes to row 1, column 1, which the menu itself leaves blank. A '#' still there
        // at the end can only mean that the screen was not cleared in between.
        run.hc.console.moveCursor(1, 1);
        run.hc.console.printText("#");
      }
    };
    EXPECT_EQ(run.menu(), Outcome::Returned) << keyName(key);
    EXPECT_EQ(run.hc.code(1, 1), '#') << keyName(key) << " redrew the menu";
    // The first wait lasts until the two unused keys arrive together at 1.0, the second until "s"
    // at 2.0. An unused key that opened a screen or ended the wait loop would break this sequence.
    EXPECT_EQ(waits, 2) << keyName(key);
    EXPECT_EQ(run.speedDelay, 100) << keyName(key);
    EXPECT_EQ(run.hc.backend.pendingKeys(), 0u) << keyName(key);
  }
}

TEST(TitleMenu, WaitsForAKeyWithoutSpinning) {
  MenuRun run;
  run.hc.backend.pushKeyAt(60.0, "s");  // a minute alone on the menu
  int waits = 0;
  run.hc.backend.onWait = [&](console::HeadlessBackend&, double) { ++waits; };
  EXPECT_EQ(run.menu(), Outcome::Returned);
  // A menu that slept in short steps would count many waits here; with steps of a tenth of a
  // second it would be about 600.
  EXPECT_EQ(waits, 1) << "one blocking wait, however long the menu is left alone";
}

// Each sub-screen, opened by either case of its letter, returns to a menu drawn anew.
TEST(TitleMenu, SubScreensReturnToARedrawnMenu) {
  struct Case {
    const char* name;
    Key open;
    Key close;
    int row;  // where the sub-screen shows
    int column;
    const char* shows;  // this text
  };
  const std::vector<Case> cases = {
      {"rules, g", "g", ArrowUp, 1, 1, "The object"},
      {"rules, G", "G", "x", 1, 1, "The object"},
      {"About, a", "a", Enter, 25, 53, "(Press any key to go on)"},
      {"About, A", "A", ArrowDown, 25, 53, "(Press any key to go on)"},
      {"speed, p", "p", "3", 16, 30, "Please choose now:"},
      {"speed, P", "P", "3", 16, 30, "Please choose now:"},
  };
  for (const Case& c : cases) {
    MenuRun run;
    run.hc.backend.pushKey(c.open);
    // The closing key comes late so that the sub-screen really has to wait. That wait is the
    // moment at which onWait can read its text; a key already queued would let the screen pass
    // unseen.
    run.hc.backend.pushKeyAt(1.0, c.close);
    std::string seen;  // the sub-screen's text at its wait for a key
    run.hc.backend.onWait = [&](console::HeadlessBackend&, double) {
      // The opening key is there at once, so the first wait belongs to the sub-screen. The empty
      // check keeps a later wait, on the redrawn menu, from replacing what was seen.
      if (seen.empty())
        seen = run.hc.text(c.row, c.column, static_cast<int>(std::string(c.shows).size()));
    };
    ASSERT_EQ(run.menu(), Outcome::WaitingForKey) << c.name;
    EXPECT_EQ(seen, c.shows) << c.name;
    // Rows 1 to 4, the menu's 12 rows and the 9 below it make up the full 25. Anything the
    // sub-screen left behind outside the menu's own area would show up here.
    EXPECT_EQ(picture(run.hc, 1, 25), "\n\n\n\n" + std::string(MenuPicture) + std::string(9, '\n'))
        << c.name;
    EXPECT_EQ(run.hc.backend.pendingKeys(), 0u) << c.name;
  }
}

TEST(TitleMenu, SpeedChosenOnTheSpeedScreenIsKeptAfterTheMenuRedraws) {
  MenuRun run;
  run.hc.backend.pushKeys({"p", "9", "s"});
  EXPECT_EQ(run.menu(), Outcome::Returned);
  // The default of 100 must be stored once on entry and not with every drawing, or the redraw
  // after the speed screen would overwrite the chosen 1000.
  EXPECT_EQ(run.speedDelay, 1000);
  EXPECT_EQ(run.speedStep, 200);
}

TEST(TitleMenu, SecondVisitToTheSpeedScreenReplacesBothValues) {
  MenuRun run;
  run.hc.backend.pushKeys({"p", "2", "P", "7", "s"});
  EXPECT_EQ(run.menu(), Outcome::Returned);
  // The first visit stored 60 and 10, the second stores 500 and 100. The new values replace the
  // old ones; adding them up would give 560 and 110.
  EXPECT_EQ(run.speedDelay, 500);
  EXPECT_EQ(run.speedStep, 100);
}

TEST(TitleMenu, RulesOpenedAndLeftAtOnceByTwoQuickKeys) {
  MenuRun run;
  // All three keys are queued from the start: "g" opens the rules, "k" closes them and "s" leaves
  // the menu. If a screen emptied the queue before waiting, "s" would be lost and the run would
  // end in WaitingForKey.
  run.hc.backend.pushKeys({"g", "k", "s"});
  EXPECT_EQ(run.menu(), Outcome::Returned);
  EXPECT_EQ(picture(run.hc, 5, 16), MenuPicture);
}

TEST(TitleMenu, EscapeOnTheSpeedScreenEndsTheProgramFromTheMenu) {
  MenuRun run;
  run.hc.backend.pushKeys({"p", "4", "p", Escape, "s"});
  // The speed screen ends the program by an exception that has to pass through the menu uncaught.
  // Were it stopped there, the "s" still queued would make the run end as Returned.
  EXPECT_EQ(run.menu(), Outcome::ProgramEnded);
  EXPECT_EQ(run.hc.text(1, 1, 18), "Have a nice day! ☺");
  EXPECT_EQ(run.speedDelay, 150) << "the earlier choice stands";
}

TEST(ChooseSpeed, DrawsItsTextsAndEchoesTheDigitBehindThePrompt) {
  MenuRun run;
  run.hc.backend.pushKey("5");
  EXPECT_EQ(run.speed(), Outcome::Returned);
  EXPECT_EQ(picture(run.hc, 9, 17), SpeedPicture);
  EXPECT_EQ(run.hc.text(16, 49, 1), "5");
  // The echo fills column 49 and the cursor stops right behind it, so no line end follows the
  // digit.
  EXPECT_EQ(run.hc.console.screen().cursorColumn(), 50);
}

TEST(ChooseSpeed, EachDigitStoresItsRowOfTheTable) {
  struct Row {
    const char* key;
    std::int16_t delay;
    std::int16_t step;
  };
  // The values do not grow evenly, so they cannot be computed from the digit: 3 to 4 adds 50 to
  // the delay, 8 to 9 adds 300. Digit 3 has the same delay as the menu's default but also stores a
  // step of 15.
  const Row table[] = {{"0", 0, 0},     {"1", 30, 5},    {"2", 60, 10},  {"3", 100, 15},
                       {"4", 150, 25},  {"5", 200, 35},  {"6", 300, 50}, {"7", 500, 100},
                       {"8", 700, 150}, {"9", 1000, 200}};
  for (const Row& row : table) {
    MenuRun run;
    // -1 occurs nowhere in the table. With the usual initial 0, the row for "0" would pass even if
    // nothing had been stored.
    run.speedDelay = -1;
    run.speedStep = -1;
    run.hc.backend.pushKey(row.key);
    EXPECT_EQ(run.speed(), Outcome::Returned) << row.key;
    EXPECT_EQ(run.speedDelay, row.delay) << row.key;
    EXPECT_EQ(run.speedStep, row.step) << row.key;
    EXPECT_EQ(run.hc.text(16, 49, 1), row.key);
  }
}

TEST(ChooseSpeed, KeysOtherThanDigitsAndEscapeAreIgnored) {
  const std::vector<Key> ignored = {"a",
                                    "A",
                                    "z",
                                    "Z",
                                    "!",
                                    ".",
                                    "-",
                                    Enter,
                                    Space,
                                    ArrowUp,
                                    ArrowLeft,
                                    console::extendedKey(0x47),
                                    console::extendedKey(console::scan::F1),
                                    console::extendedKey(console::scan::Delete),
                                    console::extendedKey(123),  // Alt+4
                                    "\n",                       // Ctrl+J
                                    "\x01"};
  for (const Key& key : ignored) {
    MenuRun run;
    run.hc.backend.pushKey(key);
    // The later "4" gives the run a proper end and shows that the screen still accepts a digit
    // after the ignored key.
    run.hc.backend.pushKeyAt(1.0, "4");
    EXPECT_EQ(run.speed(), Outcome::Returned) << keyName(key);
    EXPECT_EQ(run.speedDelay, 150) << keyName(key);
    EXPECT_EQ(run.speedStep, 25) << keyName(key);
    // Two cells are read: the digit must be in column 49 and column 50 must be blank. An echoed
    // "a" would have taken column 49 and pushed the 4 along, giving "a4".
    EXPECT_EQ(run.hc.text(16, 49, 2), "4 ") << keyName(key) << " was echoed";
  }
}

TEST(ChooseSpeed, NoKeyLeavesItWaiting) {
  MenuRun run;
  run.speedDelay = 100;
  EXPECT_EQ(run.speed(), Outcome::WaitingForKey);
  // Unlike the menu, this screen stores no default on entry; the caller's value stays until a
  // digit is pressed.
  EXPECT_EQ(run.speedDelay, 100);
  EXPECT_EQ(run.hc.text(16, 49, 1), " ");
}

TEST(ChooseSpeed, EscapeSaysFarewellOnRowOneAndEndsTheProgram) {
  MenuRun run;
  run.speedDelay = 700;
  run.hc.backend.pushKeys({"x", Escape, "5"});
  EXPECT_EQ(run.speed(), Outcome::ProgramEnded);
  EXPECT_EQ(run.hc.text(1, 1, 17), "Have a nice day! ");
  // The face is checked by its cell code here, while the menu's Escape test reads the same cell
  // back as the character ☺.
  EXPECT_EQ(run.hc.code(1, 18), 1) << "the smiling face";
  EXPECT_EQ(picture(run.hc, 2, 25), std::string(24, '\n'));
  // The farewell takes 18 cells, so the other 62 of the 80 in row 1 must be blank. Together with
  // rows 2 to 25 above, this shows that the speed screen was cleared first.
  EXPECT_EQ(run.hc.text(1, 19, 62), std::string(62, ' '));
  EXPECT_EQ(run.speedDelay, 700);
  // "x" is ignored and Escape ends the run, which leaves the "5" unread. Had it been read, the
  // delay would be 200 instead of 700.
  EXPECT_EQ(run.hc.backend.pendingKeys(), 1u) << "the program ends at once";
}

}  // namespace
}  // namespace tarnwick::screens
