// The rule book: controls, the legend of the glyphs, the bonuses.
#include "screens/rules_screen.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "common/game_types.h"
#include "console/cp437.h"
#include "screens/placed_text.h"

namespace tarnwick::screens {

namespace {

using console::Console;

// The controls; the keypad of rows 6 to 8 shows each digit behind the sign of its move.
constexpr std::array<PlacedText, 18> LeftColumn{{
    {1, 1, "The object of the game is to travel", false},
    {2, 1, "down the perilous pits of planet PC.", false},
    {5, 2, "Use the cursor pad to move:", false},
    {6, 2, "          \\7   ^8   /9           ", false},
    {7, 2, "          <4   (5)  >6           ", false},
    {8, 2, "          /1   v2   \\3           ", false},
    {10, 2, "Note:  Because you are constantly", false},
    {11, 2, "dropping down the pit, the upward", false},
    {12, 2, "moving keys  (7, 8, 9)  only keep", false},
    {13, 2, "you stationary on a given line.  ", true},
    {14, 2, "If you press the left/right arrow", false},
    {15, 2, "keys (4, 6) you will still drop a", false},
    {16, 2, "row,  and if you press a downward", false},
    {17, 2, "key (1,2,3), you will drop 2 rows", false},
    {19, 2, "Special:   Holding down the shift", false},
    {20, 2, "key while pressing the cursor key", false},
    {21, 2, "will move you twice the distance.", false},
    {22, 2, "(At a cost of 100 pts each time.)", false},
}};

constexpr std::array<PlacedText, 2> ObjectsHeading{{
    {5, 45, "Objects of concern (friend & foe):", false},
    {6, 45, "----------------------------------", false},
}};

// The legend shows a small dot for the trail, lighter than the mark the game leaves.
constexpr std::uint8_t LegendTrailGlyph = 250;
// The seven entries fill rows 7 to 13, between the dashes on row 6 and the bonuses on row 15.
// There is room for one more; a ninth would land on row 15 and be overprinted by OtherPoints.
constexpr int LegendFirstRow = 7;
constexpr int LegendGlyphColumn = 47;

// The glyph is kept as a character code, apart from the text, and becomes a string when it is
// printed.
struct LegendEntry {
  std::uint8_t glyph;
  std::string_view text;
};
// Each text opens with a space, which keeps the bar off the glyph printed just before it.
constexpr std::array<LegendEntry, 7> Legend{{
    {glyph::WallGlyph, " |     Pit Walls    | Weakens  "},
    {glyph::ScoutGlyph, " | Alien scout ship | Damages   "},
    {glyph::CruiserGlyph, " |   Alien cruiser  | Kills     "},
    {glyph::BlackHoleGlyph, " |    Black Hole    | Transports"},
    {glyph::GeodGlyph, " |    Power Geods   | Energizes "},
    {LegendTrailGlyph, " |    Ship trail    | Tracks  "},
    {glyph::ShipGlyph, " |     Your ship    | Flies  "},
}};

constexpr std::array<PlacedText, 6> OtherPoints{{
    {15, 45, "Bonuses:                          ", false},
    {16, 46, "Bonus points for completing a pit.", false},
    {17, 46, "Bonus ships for high scores.      ", false},
    {19, 45, "Other points of interest:   ", false},
    {20, 46, "Hit the ESCape to quit game.", false},
    {21, 46, "Hit the P key to Pause game.", false},
}};

// This goes on the bottom row, so it has no line end: one there could scroll the page up and lose
// its first row.
constexpr PlacedText ClosingPrompt{25, 26, "Press any key to continue...", false};

}  // namespace

void showRules(Console& console) {
  console.clearScreen();
  // The first text starts where the clearing left the cursor, at the top left corner.
  console.printText(LeftColumn.front().text, LeftColumn.front().lineEnd);
  // Skips the text printed above and places the other 17, each by its own row and column.
  printPlaced(std::span(LeftColumn).subspan(1), console);
  printPlaced(ObjectsHeading, console);
  int row = LegendFirstRow;
  for (const LegendEntry& entry : Legend) {
    // The row is used first and stepped afterwards: the first entry goes to row 7 and the seventh
    // to row 13.
    console.moveCursor(row++, LegendGlyphColumn);
    // Printing the glyph leaves the cursor right behind it, so the entry's text follows in column
    // 48 without another move.
    console.printText(console::codeString(entry.glyph));
    console.printText(entry.text);
  }
  printPlaced(OtherPoints, console);
  // The prompt comes last, so the whole page is up before the player is asked for a key.
  printPlaced(ClosingPrompt, console);
  console.waitForKey();
}

}  // namespace tarnwick::screens
