// The Console on the headless backend: checked positions, keys, the input line, the
// clocks, pacing and the error report.
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/headless_backend.h"
#include "support/headless_console.h"

namespace tarnwick::console {
namespace {

using testing::HeadlessConsole;

// Drives a Console over a headless backend: keys are queued beforehand, and the clock is
// simulated, so waiting for a later key or pacing a turn moves it on without real time passing.
// Tests that need a screen build their own HeadlessConsole, so keys, screen and time do not carry
// over. Results are read from the console's screen, or from the backend's last frame where it
// matters that the screen was handed over.
TEST(ConsoleChecks, PositionsOffTheScreenAreIllegalFunctionCalls) {
  HeadlessConsole h;
  // The first four miss the 25 rows by 80 columns by one; the last is negative both ways.
  const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  for (auto [row, column] : bad) {
    try {
      h.console.moveCursor(row, column);
      ADD_FAILURE() << "moveCursor(" << row << ", " << column << ") passed";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.message(), "Illegal function call");
      // The error also names the call that failed, which EXPECT_THROW could not look at.
      EXPECT_NE(stop.place().find("moveCursor"), std::string::npos);
    }
    EXPECT_THROW(h.console.readCell(row, column), ErrorStop) << row << ", " << column;
  }
  EXPECT_NO_THROW(h.console.moveCursor(25, 80));
  // Each refused colour is one past its own limit (31 and 7) while the other argument is in range.
  EXPECT_THROW(h.console.setColor(32, 0), ErrorStop);
  EXPECT_THROW(h.console.setColor(7, 8), ErrorStop);
  EXPECT_NO_THROW(h.console.setColor(31, 7));
}

TEST(ConsolePrint, TextNumbersAndReadBack) {
  HeadlessConsole h;
  h.console.moveCursor(25, 20);
  h.console.printText("level");
  h.console.printNumber(499);
  // printText adds no space, so the one before 499 comes from printNumber.
  EXPECT_EQ(h.text(25, 20, 10), "level 499 ");
  h.console.moveCursor(25, 40);
  h.console.printText("SCORE");
  // Seven places: -95 gets four spaces in front. SCORE fills columns 40 to 44 and the number 45 to
  // 51, which leaves the cursor at 52.
  h.console.printFormatted("#######", -95);
  EXPECT_EQ(h.text(25, 40, 12), "SCORE    -95");
  EXPECT_EQ(h.console.readCell(25, 40), 'S');
  EXPECT_EQ(h.console.screen().cursorColumn(), 52);
}

TEST(ConsoleKeys, PollDiscardAndWait) {
  HeadlessConsole h;
  EXPECT_EQ(h.console.pollKey(), "");
  h.backend.pushKeys({"a", extendedKey(scan::Down)});
  h.backend.pushKeyAt(5.0, "late");
  EXPECT_EQ(h.console.pollKey(), "a");
  h.console.discardKeys();  // drops the arrow, not the key typed later
  EXPECT_EQ(h.console.pollKey(), "");
  EXPECT_EQ(h.console.waitForKey(), "late");
  // Waiting moved the clock to the time the key was due.
  EXPECT_DOUBLE_EQ(h.backend.now(), 5.0);
  // With no key left to come, the wait throws instead of hanging the test.
  EXPECT_THROW(h.console.waitForKey(), ScriptExhausted);
}

TEST(ConsoleKeys, ExtendedKeysAreCharacterZeroAndTheScanCode) {
  const Key down = extendedKey(scan::Down);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0], '\0');
  EXPECT_EQ(down[1], 80);
  EXPECT_EQ(upperCase("yes, No 1"), "YES, NO 1");
  // Letters beyond ASCII keep their case: 0x80 is a capital C with cedilla, and stays as it is.
  EXPECT_EQ(lowerCase("S\x80Q"), "s\x80q");
}

// The PC numbered its keys along the rows: Alt with a key gave that key's number.
TEST(ConsoleKeys, AltWithALetterOrDigitIsItsKeysScanCode) {
  // `first` is the code of the row's leftmost key and the rest count up from it: 'e', third in its
  // row, is 16 + 2 = 18.
  const struct {
    const char* row;
    int first;
  } rows[] = {{"1234567890", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  int letters = 0;
  for (const auto& row : rows) {
    for (int i = 0; row.row[i] != '\0'; ++i) {
      const char c = row.row[i];
      const Key want = extendedKey(static_cast<std::uint8_t>(row.first + i));
      EXPECT_EQ(altKey(c), want) << c;
      // Digits sort below 'a', so just the letters are tried again as capitals.
      if (c >= 'a') {
        EXPECT_EQ(altKey(static_cast<char>(c - 'a' + 'A')), want) << c << " with Shift";
        ++letters;
      }
    }
  }
  // Guards the table above: a letter missing from its rows would otherwise go untested.
  EXPECT_EQ(letters, 26);
  // '@', '[', '`' and '{' stand right beside the letter ranges in ASCII, where a wrong bound would
  // show.
  for (const char c : {' ', '-', '=', '[', '@', '`', '{', '\x1b', '\r', '\0', '\x82'})
    EXPECT_EQ(altKey(c), std::nullopt) << static_cast<int>(c);
}

TEST(ConsoleInputLine, EditingEchoAndLimit) {
  HeadlessConsole h;
  h.console.moveCursor(2, 1);
  // Backspace takes back the x; Left and Escape must neither edit the line nor join it.
  h.backend.pushKeys({"J", "o", "x", plainKey(BackspaceChar), extendedKey(scan::Left),
                      plainKey(EscapeChar), "e", plainKey(EnterChar)});
  EXPECT_EQ(h.console.inputLine("What is your name"), "Joe");
  EXPECT_EQ(h.text(2, 1, 23), "What is your name? Joe ");
  EXPECT_EQ(h.console.screen().cursorRow(), 2) << "no line end is printed";

  // Backspace on an empty line has nothing to take back, so the line begins with the a.
  h.backend.pushKeys({plainKey(BackspaceChar), "a"});
  for (int i = 0; i < 300; ++i) h.backend.pushKey("z");
  h.backend.pushKey(plainKey(EnterChar));
  h.console.clearScreen();
  const std::string line = h.console.inputLine("Name");
  EXPECT_EQ(line.size(), Console::InputLineLimit);
  EXPECT_EQ(line.substr(0, 2), "az");
}

TEST(ConsoleInputLine, BackspaceAcrossTheRowsEnd) {
  HeadlessConsole h;
  h.console.moveCursor(3, 75);
  // 1, 2 and 3 fill columns 78 to 80 and 4 wraps to row 4. The Backspaces erase 4, then 3 back up
  // on row 3, and x takes column 80.
  h.backend.pushKeys({"1", "2", "3", "4", plainKey(BackspaceChar), plainKey(BackspaceChar), "x",
                      plainKey(EnterChar)});
  EXPECT_EQ(h.console.inputLine("A"), "12x");  // "A? " ends at column 77
  EXPECT_EQ(h.text(3, 75, 6), "A? 12x");
  EXPECT_EQ(h.code(4, 1), ' ');
}

TEST(ConsoleInputLine, BackspaceAfterTheEchoScrolledTheScreen) {
  HeadlessConsole h;
  h.console.moveCursor(24, 1);
  for (int i = 0; i < 90; ++i) h.backend.pushKey("x");  // "A? " and 77 fill row 24; 13 wrap
  // The first 13 take back what wrapped; the other 7 go on in the prompt's row. The prompt's 3
  // characters and the 70 left end at column 73, so the cursor stands at 74.
  for (int i = 0; i < 20; ++i) h.backend.pushKey(plainKey(BackspaceChar));
  h.backend.pushKey(plainKey(EnterChar));
  EXPECT_EQ(h.console.inputLine("A").size(), 70u);
  EXPECT_EQ(h.text(23, 1, 4), "A? x") << "the wrap scrolled the prompt up a row";
  EXPECT_EQ(h.text(23, 70, 11), "xxxx       ") << "columns 74..80 erased";
  EXPECT_EQ(h.text(24, 1, 13), std::string(13, ' ')) << "what wrapped onto row 24 is erased";
  EXPECT_EQ(h.console.screen().cursorRow(), 23);
  EXPECT_EQ(h.console.screen().cursorColumn(), 74);
}

TEST(ConsoleInputLine, ControlCharactersAreKeptAsGlyphs) {
  HeadlessConsole h;
  // Ctrl+J (10) is a line end but not Enter: it neither ends the line nor joins it, nor
  // does an Alt key (extended).
  h.backend.pushKeys({"\x0c", "\n", extendedKey(45), "\x01", plainKey(EnterChar)});
  EXPECT_EQ(h.console.inputLine("N"), "\x0c\x01");
  EXPECT_EQ(h.code(1, 4), 12);  // shown, not acted on: the screen was not cleared
  EXPECT_EQ(h.code(1, 1), 'N');
}

TEST(ConsoleClocks, TimerCountsHundredthsSinceMidnight) {
  HeadlessConsole h;
  EXPECT_EQ(h.console.timerSeconds(), 43200.0);
  h.backend.sleepUntil(1.23456);
  EXPECT_EQ(h.console.timerSeconds(), 4320123 / 100.0);
}

// The headless clock reads a time of day given in hundredths as exactly that many, though
// most such times have no exact binary form (0.29 is 0.28999999999999998).
TEST(ConsoleClocks, HeadlessTimesOfDayReadToTheirHundredth) {
  struct Case {
    double startTimeOfDay, after;
    std::int32_t hundredths;
  };
  // Time is cut to the hundredth, not rounded: 0.009999 is still 0. Yet 0.29 * 100 comes out just
  // below 29 in binary, and must not be cut to 28. 86399.99 + 0.01 is midnight, where the count
  // starts again at 0.
  const Case cases[] = {
      {0.29, 0, 29},          {0.0, 0.29, 29},
      {43200.29, 0, 4320029}, {0.57, 0, 57},
      {1.15, 0, 115},         {86399.99, 0, 8639999},
      {86399.99, 0.01, 0},    {86399.99, 0.02, 1},
      {0.0, 0.009999, 0},     {43200.0, 0.05 * 3, 4320015},
  };
  for (const Case& c : cases) {
    HeadlessConsole h(c.startTimeOfDay);
    h.backend.sleepUntil(c.after);
    EXPECT_EQ(h.backend.hundredthsSinceMidnight(), c.hundredths)
        << c.startTimeOfDay << " + " << c.after;
    EXPECT_EQ(h.console.timerSeconds(), c.hundredths / 100.0)
        << c.startTimeOfDay << " + " << c.after;
  }
}

TEST(ConsolePace, TurnsFollowDeadlinesWithoutDrift) {
  HeadlessConsole h;
  for (int turn = 0; turn < 10; ++turn) h.console.delayTurn(100);
  EXPECT_NEAR(h.backend.now(), 10 * 0.050, 1e-9);
  h.backend.sleepUntil(h.backend.now() + 5.0);  // a long stop: the pace starts again from now
  // Were the old deadline kept, it would be long past and the next turn would not wait at all.
  const double resumed = h.backend.now();
  h.console.delayTurn(1);
  EXPECT_NEAR(h.backend.now() - resumed, Console::TurnBaseSeconds + Console::PassSeconds, 1e-9);
}

TEST(ConsolePace, TheScreenIsShownBeforeEveryWait) {
  HeadlessConsole h;
  h.console.printText("hello");
  h.console.delayTurn(1);
  // The frame is what the backend was given, so this fails if the text reached just the console's
  // own screen.
  EXPECT_EQ(h.backend.lastFrame().cell(1, 1).code, 'h');
  const int shown = h.backend.presentCount();
  h.console.delayTurn(1);
  EXPECT_EQ(h.backend.presentCount(), shown) << "an unchanged screen is not handed over again";
}

TEST(ConsoleEnd, EndProgramThrowsProgramEndAndKeepsTheScreen) {
  HeadlessConsole h;
  h.console.printText("Goodbye!");
  EXPECT_THROW(h.console.endProgram(), ProgramEnd);
  // The text must be handed over before ProgramEnd is thrown, or the player would never see it.
  EXPECT_EQ(h.backend.lastFrame().cell(1, 1).code, 'G');
}

TEST(ConsoleEnd, ErrorReportOnANewLineThenAKey) {
  HeadlessConsole h;
  // Leaves the cursor in the middle of row 1, so the report has to move to row 2 by itself.
  h.console.printText("partial");
  h.backend.pushKey("k");
  h.console.showErrorStop(ErrorStop("Illegal function call", "moveCursor(26, 1)"));
  // Reading 40 columns stops inside the place, just before its "1)".
  EXPECT_EQ(h.text(2, 1, 40), "Illegal function call in moveCursor(26, ");
  EXPECT_EQ(h.text(3, 1, 5), "     ");
  EXPECT_EQ(h.text(4, 1, 31), "Hit any key to return to system");
  // The report waits for the key and uses it up.
  EXPECT_EQ(h.backend.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tarnwick::console
