// Tests of the rule book and the About page on the headless console.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/game_types.h"
#include "screen_test_support.h"
#include "screens/about_screen.h"
#include "screens/rules_screen.h"

namespace tarnwick::screens {
namespace {

using testing::ArrowLeft;
using testing::HeadlessConsole;
using testing::keyName;
using testing::Outcome;
using testing::picture;
using testing::runScreen;

// The literal opens with a line break, so the tests put one in front of the picture they compare
// with it. Its 25 rows carry no trailing blanks because picture() cuts them; a blank left at a
// row's end here would fail the comparison.
constexpr const char* RulesPicture = R"(
The object of the game is to travel
down the perilous pits of planet PC.


 Use the cursor pad to move:                Objects of concern (friend & foe):
           \7   ^8   /9                     ----------------------------------
           <4   (5)  >6                       ▒ |     Pit Walls    | Weakens
           /1   v2   \3                       ☺ | Alien scout ship | Damages
                                              ☻ |   Alien cruiser  | Kills
 Note:  Because you are constantly            ° |    Black Hole    | Transports
 dropping down the pit, the upward            ☼ |    Power Geods   | Energizes
 moving keys  (7, 8, 9)  only keep            · |    Ship trail    | Tracks
 you stationary on a given line.              ¥ |     Your ship    | Flies
 If you press the left/right arrow
 keys (4, 6) you will still drop a          Bonuses:
 row,  and if you press a downward           Bonus points for completing a pit.
 key (1,2,3), you will drop 2 rows           Bonus ships for high scores.

 Special:   Holding down the shift          Other points of interest:
 key while pressing the cursor key           Hit the ESCape to quit game.
 will move you twice the distance.           Hit the P key to Pause game.
 (At a cost of 100 pts each time.)


                         Press any key to continue...
)";

TEST(Rules, DrawsTheRuleBookAtItsPlacesWithoutScrolling) {
  HeadlessConsole hc;
  // No key is scripted, so the screen's wait throws ScriptExhausted, which runScreen turns into
  // WaitingForKey. By then the drawing is complete and can be read back.
  ASSERT_EQ(runScreen([&] { showRules(hc.console); }), Outcome::WaitingForKey);
  // Comparing all 25 rows also proves that nothing scrolled: one line end too many would push the
  // first row off the top and move the rest up.
  EXPECT_EQ("\n" + picture(hc, 1, 25), RulesPicture);
  // The prompt ends in column 53 of the status row, the cursor right behind it.
  EXPECT_EQ(hc.text(25, 26, 28), "Press any key to continue...");
  EXPECT_EQ(hc.console.screen().cursorRow(), 25);
  EXPECT_EQ(hc.console.screen().cursorColumn(), 54);
}

TEST(Rules, LegendShowsEachGlyphInColumn47) {
  HeadlessConsole hc;
  ASSERT_EQ(runScreen([&] { showRules(hc.console); }), Outcome::WaitingForKey);
  // The order is that of the legend, from the wall in row 7 down to the ship in row 13. The trail
  // entry is a plain 250 because the legend draws another dot than glyph::TrailGlyph.
  const int glyphs[] = {glyph::WallGlyph,      glyph::ScoutGlyph, glyph::CruiserGlyph,
                        glyph::BlackHoleGlyph, glyph::GeodGlyph,  250,
                        glyph::ShipGlyph};
  int row = 7;
  for (int code : glyphs) {
    EXPECT_EQ(hc.code(row, 47), code) << "row " << row;
    EXPECT_EQ(hc.code(row, 48), ' ') << "row " << row;
    EXPECT_EQ(hc.code(row, 49), '|') << "row " << row;
    ++row;
  }
  // Row 12 is 7 + 5, the place of the sixth entry. If TrailGlyph ever became 250, this check would
  // fail although the loop above still passed.
  EXPECT_NE(hc.code(12, 47), glyph::TrailGlyph) << "the legend's trail is the small dot";
}

TEST(Rules, AnyKeyEndsTheScreenAndLeavesItStanding) {
  // Plain and extended keys are mixed on purpose. An extended key is a NUL followed by a scan
  // code, and the screen must accept it as one key press like any letter.
  for (const console::Key& key :
       {console::Key("x"), testing::Escape, ArrowLeft, console::extendedKey(console::scan::F1),
        console::extendedKey(console::scan::F12), console::extendedKey(console::scan::Insert)}) {
    HeadlessConsole hc;
    hc.backend.pushKey(key);
    EXPECT_EQ(runScreen([&] { showRules(hc.console); }), Outcome::Returned) << keyName(key);
    EXPECT_EQ("\n" + picture(hc, 1, 25), RulesPicture) << keyName(key);
    // The key must be taken out of the queue; left there, it would act on whichever screen reads
    // next, such as the title menu.
    EXPECT_EQ(hc.backend.pendingKeys(), 0u) << keyName(key);
  }
}

constexpr std::string_view AboutPrompt = "(Press any key to go on)";

TEST(About, PageHas25FullLinesEndingInThePrompt) {
  const auto& lines = aboutPageLines();
  ASSERT_EQ(lines.size(), 25u);
  int hyphenated = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // size() counts bytes. It equals the width in columns because the character check below admits
    // nothing but printable ASCII, one byte to a column.
    EXPECT_EQ(line.size(), 76u) << "line " << i + 1;
    // Filled out to the margin on both sides.
    EXPECT_NE(line.front(), ' ') << "line " << i + 1;
    EXPECT_NE(line.back(), ' ') << "line " << i + 1;
    for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << i + 1;
    if (line.back() == '-') ++hyphenated;
  }
  EXPECT_GT(hyphenated, 0) << "some words are broken at line ends";
  // substr counts from 0, so 52 means screen column 53. The remaining 76 - 52 = 24 characters are
  // exactly the prompt, with nothing behind it.
  EXPECT_EQ(lines.back().substr(52), AboutPrompt);
  EXPECT_NE(lines.front().find("Dravelt"), std::string_view::npos);
}

TEST(About, FillsAllRowsWithoutScrollingAndWaitsForAKey) {
  HeadlessConsole hc;
  ASSERT_EQ(runScreen([&] { showAbout(hc.console); }), Outcome::WaitingForKey);
  const auto& lines = aboutPageLines();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(hc.text(row, 1, 76), lines[static_cast<std::size_t>(row - 1)]) << "row " << row;
    // The text stops at column 76, so columns 77 to 80 must stay blank.
    EXPECT_EQ(hc.text(row, 77, 4), "    ") << "row " << row;
  }
  EXPECT_EQ(hc.text(25, 53, 24), AboutPrompt);
  EXPECT_EQ(hc.console.screen().cursorRow(), 25);
  // The prompt starts in column 53 and is 24 long, so the cursor rests at 53 + 24 = 77. A line end
  // after it would have moved the cursor off this place.
  EXPECT_EQ(hc.console.screen().cursorColumn(), 77);
}

TEST(About, AnyKeyEndsThePageAndLeavesItStanding) {
  for (const console::Key& key : {console::Key("a"), testing::Enter, testing::ArrowDown}) {
    HeadlessConsole hc;
    hc.backend.pushKey(key);
    EXPECT_EQ(runScreen([&] { showAbout(hc.console); }), Outcome::Returned) << keyName(key);
    // The first and last rows stand for the whole page: clearing the screen would blank both, and
    // scrolling would displace them.
    EXPECT_EQ(hc.text(1, 1, 76), aboutPageLines().front()) << keyName(key);
    EXPECT_EQ(hc.text(25, 53, 24), AboutPrompt) << keyName(key);
  }
}

}  // namespace
}  // namespace tarnwick::screens
