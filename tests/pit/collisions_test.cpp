// Tests of the collision effects on prepared screens: walls, ships, geods, black holes.
#include "pit/collisions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/game_types.h"
#include "console/cp437.h"
#include "console/headless_backend.h"
#include "support/scripted_draws.h"

namespace tarnwick::pit {
namespace {

// Keeps every tone the sound service hands over, so a test can see what was played.
class RecordingAudio : public console::AudioOut {
 public:
  void schedule(const console::ToneEntry& entry) override { entries.push_back(entry); }
  std::vector<console::ToneEntry> entries;
};

// The member order matters. Members are built in the order declared, so the backend and audio
// exist before the console that uses them, and the console before the draws that wrap its
// generator. The constructor body then routes the console's random numbers through the draws,
// which pass on to the real generator while no script is set.
struct TestConsole {
  // The time is in seconds since midnight; 45296.78 is 12:34:56.78.
  explicit TestConsole(double timeOfDay = 45296.78) : backend(timeOfDay) {
    console.setRandomSource(&draws);
  }
  console::HeadlessBackend backend;
  RecordingAudio audio;
  console::Console console{backend, audio};
  testing::ScriptedDraws draws{console.random()};
  int code(int row, int column) const { return console.screen().cell(row, column).code; }
};

// Frequency and length of each tone, the part of a tune that a listener hears.
std::vector<std::pair<int, double>> heard(const std::vector<console::ToneEntry>& entries) {
  std::vector<std::pair<int, double>> out;
  for (const console::ToneEntry& e : entries) out.emplace_back(e.frequency, e.duration);
  return out;
}

// What the given strings sound like, played one after another on a fresh console.
std::vector<std::pair<int, double>> tuneOf(const std::vector<std::string>& strings) {
  // A fresh console keeps earlier sounds out of the result. The strings share it, so anything the
  // first leaves set for the second applies here as it does in the tested code.
  TestConsole fresh;
  for (const std::string& s : strings) fresh.console.playMusic(s);
  return heard(fresh.audio.entries);
}

// As a draw it reaches the top of a range: floor(0.99999994 * 21) + 2 is 22, the last black-hole
// row.
constexpr float LastDraw = 0.99999994f;  // the largest float below 1

// A draw that gives black-hole row r (floor(u * 21) + 2).
float rowDrawOf(int row) { return (static_cast<float>(row - 2) + 0.5f) / 21.0f; }

// A screen row from a picture: '#' wall, ' ' open, '.' trail mark, 'o' geod, '*' the ship's
// last image, 's' a scout ship.
void printRow(TestConsole& t, int row, const std::string& picture) {
  // A shorter picture would leave old cells at the end of the row, and a longer one would run on
  // past it. A failed assert leaves this helper only; the calling test carries on.
  ASSERT_EQ(picture.size(), 80u) << picture;
  std::string codes;
  for (char c : picture) {
    switch (c) {
      case '#': codes += console::codeString(glyph::WallGlyph); break;
      case '.': codes += console::codeString(glyph::TrailGlyph); break;
      case 'o': codes += console::codeString(glyph::GeodGlyph); break;
      case '*': codes += console::codeString(glyph::ShipGlyph); break;
      case 's': codes += console::codeString(glyph::ScoutGlyph); break;
      default: codes += ' '; break;
    }
  }
  t.console.moveCursor(row, 1);
  t.console.printText(codes);
}

// A pit row: leftWall wall cells, gapWidth open cells, wall to column 80.
std::string pitRow(int leftWall, int gapWidth) {
  // pitRow(30, 20) is wall in columns 1 to 30, open in 31 to 50 and wall in 51 to 80. The two
  // widths must not add up to more than 80, since the last count would turn negative and convert
  // to a huge size.
  return std::string(static_cast<std::size_t>(leftWall), '#') +
         std::string(static_cast<std::size_t>(gapWidth), ' ') +
         std::string(static_cast<std::size_t>(80 - leftWall - gapWidth), '#');
}

// Rows 1..24 of a full pit of varying channels, a status text on row 25.
void preparePit(TestConsole& t) {
  // The channel moves one column to the right per row: row 1 is open in columns 20 to 39, row 24
  // in columns 43 to 62.
  for (int row = 1; row <= 24; ++row) printRow(t, row, pitRow(18 + row, 20));
  t.console.moveCursor(25, 1);
  t.console.printText("Ships 3  Depth 120  Score 5200  Strength 10");
  // Sets the colors that HitWall expects in the blanked cell, and the foreground it expects
  // afterwards.
  t.console.setColor(7, 0);
}

std::vector<console::Cell> cellsOf(const TestConsole& t) {
  // Row by row, so index i is row i / 80 + 1 and column i % 80 + 1, the order in which cellIndex
  // counts.
  std::vector<console::Cell> cells;
  for (int row = 1; row <= console::ScreenRows; ++row) {
    for (int col = 1; col <= console::ScreenColumns; ++col)
      cells.push_back(t.console.screen().cell(row, col));
  }
  return cells;
}

TEST(HitWall, BlanksTheWallCellAndNothingElse) {
  struct Case {
    std::int16_t row;
    std::int16_t col;
  };
  // The hits cover the screen's first and last columns, a cell inside the left wall and, in row
  // 23, column 62, the first wall cell right of the channel.
  for (const Case& c : {Case{12, 1}, Case{2, 5}, Case{23, 80}, Case{23, 62}}) {
    TestConsole t;
    preparePit(t);
    ASSERT_EQ(t.code(c.row, c.col), glyph::WallGlyph);
    // The expected screen is a snapshot with one cell changed to a blank, so a stray change
    // anywhere, the status row included, is reported with its position.
    std::vector<console::Cell> expected = cellsOf(t);
    expected[console::cellIndex(c.row, c.col)] = console::Cell{32, 7, 0};

    std::int16_t strength = 10;
    hitWall(strength, c.row, c.col, t.console);
    EXPECT_EQ(strength, 9);
    const std::vector<console::Cell> after = cellsOf(t);
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i], expected[i]) << "hit at (" << c.row << ", " << c.col << "): cell ("
                                       << i / 80 + 1 << ", " << i % 80 + 1 << ")";
    }
    EXPECT_EQ(t.console.screen().foreground(), 7);
  }
}

TEST(HitWall, SoundsA60HzToneOf3Ticks) {
  TestConsole t;
  preparePit(t);
  std::int16_t strength = 10;
  hitWall(strength, 12, 1, t.console);
  ASSERT_EQ(t.audio.entries.size(), 1u);
  EXPECT_EQ(t.audio.entries[0].frequency, 60);
  EXPECT_DOUBLE_EQ(t.audio.entries[0].duration, 3 / console::SoundService::TicksPerSecond);
}

TEST(Collisions, StrengthLosses) {
  struct Case {
    const char* name;
    bool scout;
    std::int16_t before;
    std::int16_t after;
  };
  // Strength is not held at 0: a wall hit takes 1 and a scout 10 even from zero or below, so 5
  // becomes -5.
  for (const Case& c : {Case{"wall at 1", false, 1, 0}, Case{"wall at 0", false, 0, -1},
                        Case{"scout at 10", true, 10, 0}, Case{"scout at 5", true, 5, -5},
                        Case{"scout at -5", true, -5, -15}}) {
    TestConsole t;
    preparePit(t);
    std::int16_t strength = c.before;
    if (c.scout) {
      hitScout(strength, t.console);
    } else {
      hitWall(strength, 12, 1, t.console);
    }
    EXPECT_EQ(strength, c.after) << c.name;
  }
}

TEST(HitScout, PlaysItsTuneAndLeavesTheScreen) {
  TestConsole t;
  preparePit(t);
  const std::vector<console::Cell> before = cellsOf(t);
  std::int16_t strength = 10;
  hitScout(strength, t.console);
  // The expected tones come from the same music player, so this checks which tune is played and
  // not how the player turns it into frequencies.
  EXPECT_EQ(heard(t.audio.entries), tuneOf({"MBT120GFE"}));
  EXPECT_FALSE(t.audio.entries.empty());
  EXPECT_EQ(cellsOf(t), before);
}

TEST(HitCruiser, EndsThePit) {
  // Starts from a different reason, so a call that set nothing would be noticed.
  EndReason endReason = EndReason::PitCompleted;
  hitCruiser(endReason);
  EXPECT_EQ(endReason, EndReason::CruiserCollision);
  EXPECT_EQ(static_cast<int>(endReason), 2);
}

TEST(CollectGeod, ReseedsFromTheTimerAndGives200) {
  // The last start value shows the rounding. Floats near 300 million are 32 apart, so adding 200
  // gives 300000192 and not 300000200.
  for (float start : {0.0f, 5200.0f, -150.5f, 300000000.0f}) {
    TestConsole t;
    t.console.random().setState(0xABCDEF);
    console::RandomGenerator reseeded;
    // The second generator starts from the same state before reseeding, so the two agree even if
    // part of the old state survives a reseed.
    reseeded.setState(0xABCDEF);
    reseeded.reseed(t.console.timerSeconds());

    float score = start;
    collectGeod(score, t.console);
    EXPECT_EQ(score, start + 200.0f) << "from " << start;  // single-precision sum
    EXPECT_EQ(t.console.random().state(), reseeded.state()) << "from " << start;
    EXPECT_EQ(heard(t.audio.entries), tuneOf({"MBT120L32N55N57N55"})) << "from " << start;
  }
}

// The whole black-hole jump from the timer's seed: the tune, the row and column draws
// from the reseeded generator, then the closing string.
TEST(EnterBlackHole, DrawsFromTheReseededGenerator) {
  for (double timeOfDay : {0.0, 45296.78, 86399.99}) {
    TestConsole t(timeOfDay);
    t.console.clearScreen();  // blank rows: the column is always 6
    t.console.random().setState(0x13579B);
    console::RandomGenerator expected;
    expected.setState(0x13579B);
    expected.reseed(t.console.timerSeconds());
    const int row = static_cast<int>(expected.uniform() * 21.0) + 2;
    // The value is not needed, but the column draw must be taken here too, or the states compared
    // below would be one draw apart.
    expected.uniform();

    std::int16_t shipRow = 23;
    std::int16_t shipCol = 40;
    enterBlackHole(shipRow, shipCol, t.console);
    EXPECT_EQ(shipRow, row) << "time " << timeOfDay;
    EXPECT_EQ(shipCol, 6) << "time " << timeOfDay;
    EXPECT_EQ(t.console.random().state(), expected.state()) << "time " << timeOfDay;
    EXPECT_EQ(heard(t.audio.entries), tuneOf({"MBT240L64AGBFCEDECFBGA", "MBT120N0"}))
        << "time " << timeOfDay;
  }
}

TEST(EnterBlackHole, LandsOnRows2To22) {
  for (const auto& [draw, row] :
       {std::pair{0.0f, 2}, std::pair{LastDraw, 22}, std::pair{0.5f, 12}}) {
    TestConsole t;
    preparePit(t);
    // The first value is the row draw and the second the column draw. A row draw of 0.5 gives
    // floor(10.5) + 2 = 12.
    t.draws.script({draw, 0.0f});
    std::int16_t shipRow = 23;
    std::int16_t shipCol = 40;
    enterBlackHole(shipRow, shipCol, t.console);
    EXPECT_EQ(shipRow, row) << "draw " << draw;
  }
}

struct JumpCase {
  const char* name;
  std::string picture;
  float columnDraw;
  int column;
};

std::string withCells(std::string row, int from, int to, char c) {
  // Both ends are 1-based screen columns and are included. The row is taken by value, so calls can
  // be nested without changing Ordinary.
  for (int col = from; col <= to; ++col) row[static_cast<std::size_t>(col - 1)] = c;
  return row;
}

// Has to be defined above JumpCases, which builds its pictures from it during initialization.
const std::string Ordinary = pitRow(30, 20);  // channel 31..50

// The landing column is counted from the first open cell of the rightmost opening, with geods,
// trail marks and the ship taken as open. For the channel at 31 to 50 the lowest draw gives 31 + 5
// = 36, and the draws spread over the twelve columns 36 to 47: 0.5 gives 36 + 6 = 42. The narrow
// openings, and those that run to column 80, give the sixth cell whatever the draw.
const JumpCase JumpCases[] = {
    {"ordinary row, lowest draw", Ordinary, 0.0f, 36},
    {"ordinary row, middle draw", Ordinary, 0.5f, 42},
    {"ordinary row, last draw", Ordinary, LastDraw, 47},
    {"openings in the left wall do not matter",
     withCells(withCells(Ordinary, 10, 10, '.'), 20, 22, ' '), LastDraw, 47},
    {"objects and trail in the channel do not matter",
     withCells(withCells(withCells(Ordinary, 33, 33, 'o'), 40, 40, '.'), 45, 45, '*'), 0.0f, 36},
    {"9 wide: the sixth cell, lowest draw", pitRow(30, 9), 0.0f, 36},
    {"9 wide: the sixth cell, last draw", pitRow(30, 9), LastDraw, 36},
    {"5 wide: the first wall cell", pitRow(30, 5), LastDraw, 36},
    {"blank row, lowest draw", std::string(80, ' '), 0.0f, 6},
    {"blank row, last draw", std::string(80, ' '), LastDraw, 6},
    {"a lone trail mark in the right wall", withCells(Ordinary, 60, 60, '.'), LastDraw, 65},
    {"an 8-cell cut in the right wall", withCells(Ordinary, 55, 62, '.'), LastDraw, 60},
    {"a cut running on to column 80", withCells(Ordinary, 70, 80, '.'), LastDraw, 75},
    {"a cut from column 75 lands in column 80", withCells(Ordinary, 75, 80, '.'), LastDraw, 80},
    // Past the row's end the ship is kept in the last column.
    {"a cut from column 76 (81) stays in column 80", withCells(Ordinary, 76, 80, '.'), 0.0f, 80},
    {"a cut from column 78 (83) stays in column 80", withCells(Ordinary, 78, 80, ' '), LastDraw,
     80},
    {"a trail mark in column 80 (85) stays in column 80", withCells(Ordinary, 80, 80, '.'), 0.5f,
     80},
    {"a row of wall only (never in play) gives column 1", std::string(80, '#'), LastDraw, 1},
};

TEST(EnterBlackHole, ScansTheRowForTheChannel) {
  constexpr int Row = 12;
  for (const JumpCase& c : JumpCases) {
    TestConsole t;
    preparePit(t);
    printRow(t, Row, c.picture);
    // Taken after the test row is printed, so the comparison at the end covers the jump alone.
    const std::vector<console::Cell> before = cellsOf(t);
    // For row 12 the helper gives 10.5 / 21 = 0.5. Aiming at the middle of the row's share keeps
    // rounding from tipping the draw into a neighboring row.
    t.draws.script({rowDrawOf(Row), c.columnDraw});
    std::int16_t shipRow = 23;
    std::int16_t shipCol = 40;
    enterBlackHole(shipRow, shipCol, t.console);
    EXPECT_EQ(shipRow, Row) << c.name;
    EXPECT_EQ(shipCol, c.column) << c.name;
    // Both draws must be used up even where the column is fixed, as in the 9-wide channel, so the
    // random sequence moves on by the same amount in each case.
    EXPECT_EQ(t.draws.left(), 0u) << c.name;
    EXPECT_EQ(cellsOf(t), before) << c.name << ": the jump prints nothing";
  }
}

}  // namespace
}  // namespace tarnwick::pit
