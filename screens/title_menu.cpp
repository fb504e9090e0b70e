// The title menu and the speed setting screen.
#include "screens/title_menu.h"

#include <array>
#include <string_view>

#include "console/cp437.h"
#include "console/keys.h"
#include "screens/about_screen.h"
#include "screens/placed_text.h"
#include "screens/rules_screen.h"

namespace tarnwick::screens {

namespace {

using console::Console;
using console::Key;

// The pace a player gets who never opens the speed screen.
constexpr std::int16_t DefaultSpeedDelay = 100;

constexpr std::array<PlacedText, 8> MenuTexts{{
    {6, 25, "TARNWICK, an update of Dravelt.", true},
    {7, 25, "Programmed by the Tarnwick crew", true},
    {10, 35, "Choose one:", false},
    {11, 35, " Start game", false},
    {12, 35, " P.C. speed", false},
    {13, 35, " Game Rules", false},
    {14, 35, " About game", false},
    {15, 35, " Quit  game", false},
}};

constexpr std::array<PlacedText, 7> SpeedTexts{{
    {10, 30, "You  may adjust  the  speed", false},
    {11, 30, "of this  game to  allow for", false},
    {12, 30, "the speed of your computer.", false},
    {13, 30, "Choose an integer 0  to  9.", false},
    {14, 30, "Where  0  is for slow (PC),", false},
    {15, 30, "and 9  is for fast (80386).", false},
    {16, 30, "Please choose now: ", false},
}};

// The delay and its shrink per pit for each digit key, "0" to "9".
struct SpeedSetting {
  std::int16_t delay;
  std::int16_t step;
};
constexpr std::array<SpeedSetting, 10> SpeedTable{{
    {0, 0},
    {30, 5},
    {60, 10},
    {100, 15},
    {150, 25},
    {200, 35},
    {300, 50},
    {500, 100},
    {700, 150},
    {1000, 200},
}};

// The menu's key string when a poll brought no usable choice.
const Key NoChoice = " ";

constexpr int GoodbyeRow = 12;
constexpr int GoodbyeColumn = 36;
constexpr std::string_view Goodbye = "Goodbye!";
constexpr std::string_view Farewell = "Have a nice day! ";
constexpr std::uint8_t SmilingFace = 1;

bool isDigitKey(const Key& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }

}  // namespace

void showTitleMenu(std::int16_t& speedDelay, std::int16_t& speedStep, Console& console) {
  speedDelay = DefaultSpeedDelay;
  Key key;
  do {
    console.clearScreen();
    printPlaced(MenuTexts, console);
    do {
      key = console::lowerCase(console.pollKey());
      if (key == "p") {
        chooseSpeed(speedDelay, speedStep, console);
      } else if (key == "g") {
        showRules(console);
      } else if (key == "a") {
        showAbout(console);
      } else if (key == "q") {
        console.clearScreen();
        console.moveCursor(GoodbyeRow, GoodbyeColumn);
        console.printText(Goodbye, true);
        console.endProgram();
      } else if (key != "s") {
        // Nothing usable: block until a key is typed rather than polling in a spin.
        if (key.empty()) console.waitForInput();
        key = NoChoice;
      }
    } while (key == NoChoice);
  } while (key != "s");
}

void chooseSpeed(std::int16_t& speedDelay, std::int16_t& speedStep, Console& console) {
  console.clearScreen();
  printPlaced(SpeedTexts, console);
  Key key = console.pollKey();
  while (!isDigitKey(key)) {
    if (key == Key(1, console::EscapeChar)) {
      console.clearScreen();
      console.printText(Farewell);
      console.printText(console::codeString(SmilingFace));
      console.endProgram();
    }
    if (key.empty()) console.waitForInput();
    key = console.pollKey();
  }
  const SpeedSetting& chosen = SpeedTable[static_cast<std::size_t>(key[0] - '0')];
  speedDelay = chosen.delay;
  speedStep = chosen.step;
  // The digit stands right behind the prompt until the menu redraws.
  console.printText(key);
}

}  // namespace tarnwick::screens
