// The screens between pits and games: pit completed, ship lost, escape summary, play again.
#include "screens/intermissions.h"

#include <string_view>

#include "console/keys.h"
#include "screens/placed_text.h"

namespace tarnwick::screens {

namespace {

using console::Console;
using console::Key;

constexpr std::string_view PitCompletedTune = "L8MBT120CDECEDFFAGBBDACDABBDACBBAFGGGCDCBAA";
// The prompt comes once the tune has at most this many notes left to begin.
constexpr int TuneTailNotes = 1;

constexpr std::string_view PitDigitFormat = "#";
constexpr std::string_view ScoreFormat = "####";
constexpr std::string_view StrengthFormat = "###";

constexpr int QuestionRow = 20;
constexpr int QuestionColumn = 28;
constexpr std::string_view Question = "Do you wish to play again? (Y/N) ";

void printAt(int row, int column, std::string_view text, Console& console, bool lineEnd = false) {
  printPlaced(PlacedText{row, column, text, lineEnd}, console);
}

}  // namespace

void showPitCompleted(const std::int16_t& pitNumber, Console& console) {
  console.playMusic(PitCompletedTune);
  console.discardKeys();
  console.clearScreen();
  printAt(10, 27, "CONGRATULATIONS COMMANDER!!", console);
  printAt(12, 19, "You have successfully navigated pit number ", console);
  console.printFormatted(PitDigitFormat, pitNumber);
  console.printText(".");
  printAt(13, 19, "So now prepare to traverse an even worse pit!", console);
  while (console.queuedNotes() > TuneTailNotes) console.waitForNextNote();
  printAt(14, 19, "Press any key to continue.", console, true);
  // A key typed while the tune played is still waiting and ends this at once.
  console.waitForKey();
  console.clearScreen();
}

void showShipLost(Console& console) {
  console.clearScreen();
  printAt(12, 21, "You have lost your ship!", console);
  // Keys typed before the news are thrown away; one typed after it ends the screen.
  console.discardKeys();
  printAt(13, 21, "Fortunately, you were rescued by your backup.", console);
  printAt(14, 21, "Prepare to attempt this pit again.", console);
  printAt(15, 21, "Press any key to meet your maker...", console);
  console.waitForKey();
  console.clearScreen();
}

void showEscapeSummary(const std::int16_t& pitNumber, const float& score,
                       const std::int16_t& strength, std::int16_t& playAgain, Console& console) {
  console.clearScreen();
  // A second Escape typed with the one that ended the pit must not leave the program.
  console.discardKeys();
  printAt(10, 10, "You were in pit number ", console);
  console.printFormatted(PitDigitFormat, pitNumber);
  printAt(11, 19, "with a score of ", console);
  console.printFormatted(ScoreFormat, score);
  printAt(12, 19, "and with ", console);
  console.printFormatted(StrengthFormat, strength);
  console.printText(" hits left.", true);
  printAt(14, 10, "However, you cannot be considered for any", console);
  printAt(15, 10, "awards because there is no honor in quitting.", console);
  printAt(20, 10, "Press escape again to leave game, any other key to play again.", console, true);
  const Key key = console.waitForKey();
  playAgain = key == Key(1, console::EscapeChar) ? 0 : 1;
  // The summary stays on the screen; the game loop clears it.
}

void askPlayAgain(std::string& againAnswer, Console& console) {
  printAt(QuestionRow, QuestionColumn, Question, console);
  againAnswer = console::upperCase(console.pollKey());
  while (againAnswer != "Y" && againAnswer != "N") {
    if (againAnswer.empty()) console.waitForInput();
    againAnswer = console::upperCase(console.pollKey());
  }
  // The answer stands right behind the question, at column 61.
  console.printText(againAnswer);
}

}  // namespace tarnwick::screens
