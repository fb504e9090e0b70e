// Tests of the object spawner: thresholds, draw order, landing columns and odds.
#include "pit/object_spawner.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/game_types.h"
#include "console/cp437.h"
#include "support/headless_console.h"

namespace tarnwick::pit {
namespace {

using testing::HeadlessConsole;

// A draw that gives roll r (floor(u * 1000) + 1) with no float rounding near the edge.
float rollOf(int r) { return (static_cast<float>(r) - 0.5f) / 1000.0f; }
// A draw that gives column pick c (floor(u * (gapWidth - 1)) + 1).
float pickOf(int c, int gapWidth) {
  return (static_cast<float>(c) - 0.5f) / static_cast<float>(gapWidth - 1);
}
constexpr float LastDraw = 0.99999994f;  // the largest float below 1

constexpr std::int16_t Left = 18;
constexpr std::int16_t Wide = 45;  // 44 column picks

// Prints a pit row on row 23 (wall, channel, wall) and leaves colour 7, as drawPitRow does.
void preparePitRow(HeadlessConsole& h, int leftWall, int gapWidth) {
  h.console.setColor(5, 0);
  h.console.moveCursor(23, 1);
  std::string row = console::codeString(glyph::WallGlyph, static_cast<std::size_t>(leftWall));
  row += std::string(static_cast<std::size_t>(gapWidth), ' ');
  row += console::codeString(
      glyph::WallGlyph, static_cast<std::size_t>(console::ScreenColumns - leftWall - gapWidth));
  h.console.printText(row);
  h.console.setColor(7, 0);
}

int countOnRow23(const HeadlessConsole& h, int code) {
  int n = 0;
  for (int col = 1; col <= console::ScreenColumns; ++col) n += h.code(23, col) == code ? 1 : 0;
  return n;
}

enum class Kind { Hostile, Geod, BlackHole };

struct CountCase {
  const char* name;
  Kind kind;
  std::int16_t spawnBias;
  int roll;
  int count;
};

constexpr CountCase CountCases[] = {
    {"pit 1 hostile 925: none", Kind::Hostile, 0, 925, 0},
    {"pit 1 hostile 926: one", Kind::Hostile, 0, 926, 1},
    {"pit 1 hostile 990: one", Kind::Hostile, 0, 990, 1},
    {"pit 1 hostile 991: two", Kind::Hostile, 0, 991, 2},
    {"pit 1 hostile 998: two", Kind::Hostile, 0, 998, 2},
    {"pit 1 hostile 999: three", Kind::Hostile, 0, 999, 3},
    {"pit 1 hostile 1: none", Kind::Hostile, 0, 1, 0},
    {"pit 2 hostile 908: none", Kind::Hostile, 17, 908, 0},
    {"pit 2 hostile 909: one", Kind::Hostile, 17, 909, 1},
    {"pit 2 hostile 986: one (17 / 4 is 4)", Kind::Hostile, 17, 986, 1},
    {"pit 2 hostile 987: two", Kind::Hostile, 17, 987, 2},
    {"pit 2 hostile 997: two (17 / 10 is 1)", Kind::Hostile, 17, 997, 2},
    {"pit 2 hostile 998: three", Kind::Hostile, 17, 998, 3},
    {"pit 10 hostile 772: none", Kind::Hostile, 153, 772, 0},
    {"pit 10 hostile 773: one", Kind::Hostile, 153, 773, 1},
    {"pit 10 hostile 952: one", Kind::Hostile, 153, 952, 1},
    {"pit 10 hostile 953: two", Kind::Hostile, 153, 953, 2},
    {"pit 10 hostile 983: two", Kind::Hostile, 153, 983, 2},
    {"pit 10 hostile 984: three", Kind::Hostile, 153, 984, 3},
    {"threshold below 1 always holds", Kind::Hostile, 1000, 1, 1},
    {"geod 850: none", Kind::Geod, 0, 850, 0},
    {"geod 851: one", Kind::Geod, 0, 851, 1},
    {"geod 950: one", Kind::Geod, 0, 950, 1},
    {"geod 951: two", Kind::Geod, 0, 951, 2},
    {"geod 990: two", Kind::Geod, 0, 990, 2},
    {"geod 991: three", Kind::Geod, 0, 991, 3},
    {"geod thresholds ignore spawnBias: 850", Kind::Geod, 153, 850, 0},
    {"geod thresholds ignore spawnBias: 991", Kind::Geod, 153, 991, 3},
    {"pit 1 black hole 980: none", Kind::BlackHole, 0, 980, 0},
    {"pit 1 black hole 981: one", Kind::BlackHole, 0, 981, 1},
    {"pit 1 black hole 994: one", Kind::BlackHole, 0, 994, 1},
    {"pit 1 black hole 995: two", Kind::BlackHole, 0, 995, 2},
    {"pit 1 black hole 998: two", Kind::BlackHole, 0, 998, 2},
    {"pit 1 black hole 999: three", Kind::BlackHole, 0, 999, 3},
    {"pit 2 black hole 972: none (17 / 2 is 8)", Kind::BlackHole, 17, 972, 0},
    {"pit 2 black hole 973: one", Kind::BlackHole, 17, 973, 1},
    {"pit 2 black hole 991: one (17 / 5 is 3)", Kind::BlackHole, 17, 991, 1},
    {"pit 2 black hole 992: two", Kind::BlackHole, 17, 992, 2},
    {"pit 2 black hole 996: two (17 / 8 is 2)", Kind::BlackHole, 17, 996, 2},
    {"pit 2 black hole 997: three", Kind::BlackHole, 17, 997, 3},
    {"pit 10 black hole 904: none", Kind::BlackHole, 153, 904, 0},
    {"pit 10 black hole 905: one", Kind::BlackHole, 153, 905, 1},
    {"pit 10 black hole 964: one", Kind::BlackHole, 153, 964, 1},
    {"pit 10 black hole 965: two", Kind::BlackHole, 153, 965, 2},
    {"pit 10 black hole 979: two", Kind::BlackHole, 153, 979, 2},
    {"pit 10 black hole 980: three", Kind::BlackHole, 153, 980, 3},
};

// The script for one count roll: the other two count rolls give nothing, the column picks
// are 1, 2, 3 (distinct cells) and the kind rolls give scout ships. The picks and kind
// rolls are small as rolls too, so draws left over by a smaller count place nothing.
std::vector<float> countScript(const CountCase& c) {
  const float none = rollOf(1);
  const float scout = rollOf(300);
  switch (c.kind) {
    case Kind::Hostile:
      return {rollOf(c.roll),
              pickOf(1, Wide),
              scout,
              pickOf(2, Wide),
              scout,
              pickOf(3, Wide),
              scout,
              none,
              none};
    case Kind::Geod:
      return {none, rollOf(c.roll), pickOf(1, Wide), pickOf(2, Wide), pickOf(3, Wide), none};
    case Kind::BlackHole:
      return {none, none, rollOf(c.roll), pickOf(1, Wide), pickOf(2, Wide), pickOf(3, Wide)};
  }
  return {};
}

int kindCode(Kind kind) {
  switch (kind) {
    case Kind::Hostile: return glyph::ScoutGlyph;
    case Kind::Geod: return glyph::GeodGlyph;
    case Kind::BlackHole: return glyph::BlackHoleGlyph;
  }
  return 0;
}

TEST(SpawnObjects, CountRollsAtTheirThresholds) {
  for (const CountCase& c : CountCases) {
    HeadlessConsole h;
    preparePitRow(h, Left, Wide);
    h.draws.script(countScript(c));
    spawnObjects(Left, Wide, c.spawnBias, h.console);
    EXPECT_EQ(countOnRow23(h, kindCode(c.kind)), c.count) << c.name;
    // Every object placed, of any kind, is the one under test.
    const int all = countOnRow23(h, glyph::ScoutGlyph) + countOnRow23(h, glyph::CruiserGlyph) +
                    countOnRow23(h, glyph::GeodGlyph) + countOnRow23(h, glyph::BlackHoleGlyph);
    EXPECT_EQ(all, c.count) << c.name;
  }
}

TEST(SpawnObjects, KindRollAbove670IsABlinkingCruiser) {
  struct KindCase {
    int roll;
    int code;
    int foreground;
  };
  for (const KindCase& k :
       {KindCase{670, glyph::ScoutGlyph, 7}, KindCase{671, glyph::CruiserGlyph, 23},
        KindCase{1, glyph::ScoutGlyph, 7}, KindCase{1000, glyph::CruiserGlyph, 23}}) {
    HeadlessConsole h;
    preparePitRow(h, Left, Wide);
    h.draws.script({rollOf(926), pickOf(10, Wide), rollOf(k.roll), 0.0f, 0.0f});
    spawnObjects(Left, Wide, 0, h.console);
    const console::Cell& cell = h.console.screen().cell(23, Left + 10 + 1);
    EXPECT_EQ(cell.code, k.code) << "kind roll " << k.roll;
    EXPECT_EQ(cell.foreground, k.foreground) << "kind roll " << k.roll;
    EXPECT_EQ(cell.background, 0) << "kind roll " << k.roll;
    EXPECT_EQ(h.console.screen().foreground(), 7) << "kind roll " << k.roll;
    EXPECT_EQ(h.console.screen().background(), 0) << "kind roll " << k.roll;
  }
}

// Hostile count, then per ship its column and its kind; geod count and columns; black-hole
// count and columns. The picture shows each object where its own draws put it.
TEST(SpawnObjects, DrawsComeInTheirOrder) {
  HeadlessConsole h;
  preparePitRow(h, Left, Wide);
  const float sentinel = 0.123f;
  h.draws.script({
      rollOf(991),  // two hostile ships
      pickOf(4, Wide),
      rollOf(671),  // a cruiser at Left + 5
      pickOf(9, Wide),
      rollOf(670),  // a scout ship at Left + 10
      rollOf(951),  // two geods
      pickOf(20, Wide),
      pickOf(30, Wide),  // at Left + 20 and Left + 30
      rollOf(981),       // one black hole
      pickOf(40, Wide),  // at Left + 41
      sentinel,
  });
  spawnObjects(Left, Wide, 0, h.console);
  EXPECT_EQ(h.draws.left(), 1u) << "ten draws";

  std::string expected = std::string(Left + Wide, ' ');
  std::vector<std::pair<int, int>> placed = {{Left + 5, glyph::CruiserGlyph},
                                             {Left + 10, glyph::ScoutGlyph},
                                             {Left + 20, glyph::GeodGlyph},
                                             {Left + 30, glyph::GeodGlyph},
                                             {Left + 41, glyph::BlackHoleGlyph}};
  for (int col = Left + 1; col <= Left + Wide; ++col) {
    int code = 32;
    for (const auto& [at, glyphCode] : placed) {
      if (at == col) code = glyphCode;
    }
    EXPECT_EQ(h.code(23, col), code) << "column " << col;
  }
}

TEST(SpawnObjects, FifteenDrawsAtMost) {
  HeadlessConsole h;
  preparePitRow(h, Left, Wide);
  h.draws.script({rollOf(1000), pickOf(1, Wide), rollOf(1), pickOf(2, Wide), rollOf(1),
                  pickOf(3, Wide), rollOf(1000), rollOf(1000), pickOf(10, Wide), pickOf(11, Wide),
                  pickOf(12, Wide), rollOf(1000), pickOf(20, Wide), pickOf(21, Wide),
                  pickOf(22, Wide), 0.5f});
  spawnObjects(Left, Wide, 0, h.console);
  EXPECT_EQ(h.draws.left(), 1u);
  EXPECT_EQ(countOnRow23(h, glyph::ScoutGlyph), 2);
  EXPECT_EQ(countOnRow23(h, glyph::CruiserGlyph), 1);
  EXPECT_EQ(countOnRow23(h, glyph::GeodGlyph), 3);
  EXPECT_EQ(countOnRow23(h, glyph::BlackHoleGlyph), 3);
}

TEST(SpawnObjects, LaterObjectsCoverEarlierOnes) {
  HeadlessConsole h;
  preparePitRow(h, Left, Wide);
  // A cruiser at Left + 6 (pick 5), a geod there (pick 6), a black hole there (pick 5).
  h.draws.script({rollOf(926), pickOf(5, Wide), rollOf(1000), rollOf(851), pickOf(6, Wide),
                  rollOf(981), pickOf(5, Wide)});
  spawnObjects(Left, Wide, 0, h.console);
  const console::Cell& cell = h.console.screen().cell(23, Left + 6);
  EXPECT_EQ(cell.code, glyph::BlackHoleGlyph);
  EXPECT_EQ(cell.foreground, 7);
  EXPECT_EQ(countOnRow23(h, glyph::CruiserGlyph) + countOnRow23(h, glyph::GeodGlyph), 0);
}

// The narrowest channel of play: hostile ships and black holes in leftWall+2..leftWall+4,
// geods in leftWall+1..leftWall+3, whatever the draws.
TEST(SpawnObjects, LandingColumnsInTheNarrowestChannel) {
  constexpr std::int16_t Narrow = 4;
  struct PickCase {
    float draw;
    int hostileCol;
    int geodCol;
  };
  for (const PickCase& p :
       {PickCase{0.0f, Left + 2, Left + 1}, PickCase{LastDraw, Left + 4, Left + 3}}) {
    for (Kind kind : {Kind::Hostile, Kind::Geod, Kind::BlackHole}) {
      HeadlessConsole h;
      preparePitRow(h, Left, Narrow);
      const float none = rollOf(1);
      std::vector<float> script;
      if (kind == Kind::Hostile) script = {rollOf(926), p.draw, rollOf(1), none, none};
      if (kind == Kind::Geod) script = {none, rollOf(851), p.draw, none};
      if (kind == Kind::BlackHole) script = {none, none, rollOf(981), p.draw};
      h.draws.script(script);
      spawnObjects(Left, Narrow, 0, h.console);
      const int col = kind == Kind::Geod ? p.geodCol : p.hostileCol;
      EXPECT_EQ(h.code(23, col), kindCode(kind))
          << "draw " << p.draw << ", kind " << static_cast<int>(kind);
    }
  }
}

// Many rows from the game's generator on a prepared screen, narrow and wide channels,
// a high spawnBias: objects land only in the channel of row 23, never on a wall, never in
// column 80, and nothing scrolls.
TEST(SpawnObjects, ObjectsStayInTheChannelOfRow23) {
  struct Channel {
    std::int16_t leftWall;
    std::int16_t gapWidth;
  };
  for (const Channel& ch : {Channel{18, 4}, Channel{44, 4}, Channel{18, 45}, Channel{30, 20}}) {
    HeadlessConsole h;
    h.console.random().setState(0x123456);
    for (int row = 1; row <= console::ScreenRows; ++row) {
      h.console.moveCursor(row, 1);
      h.console.printText(std::string(80, static_cast<char>('a' + row - 1)));
    }
    for (int i = 0; i < 20000; ++i) {
      preparePitRow(h, ch.leftWall, ch.gapWidth);
      spawnObjects(ch.leftWall, ch.gapWidth, 153, h.console);
      for (int col = 1; col <= console::ScreenColumns; ++col) {
        if (col > ch.leftWall && col <= ch.leftWall + ch.gapWidth) continue;
        ASSERT_EQ(h.code(23, col), glyph::WallGlyph)
            << "channel " << ch.leftWall << "+" << ch.gapWidth << ", column " << col << ", row "
            << i;
      }
      ASSERT_EQ(h.console.screen().foreground(), 7);
    }
    for (int row = 1; row <= console::ScreenRows; ++row) {
      if (row == 23) continue;
      EXPECT_EQ(h.row(row), std::string(80, static_cast<char>('a' + row - 1)))
          << "channel " << ch.leftWall << "+" << ch.gapWidth << ", row " << row;
    }
  }
}

// The odds over many rows of the game's generator, against the shares the thresholds give
// for a uniform roll. What is counted is what the row shows, so objects that land on the
// same cell as another count once: the lower bound allows for that (at most about 2 %, 6 %
// and 12 % of the rows with at least one, two or three objects of a kind, in a 45-wide
// channel), both bounds for five standard deviations of the share.
struct Odds {
  std::array<double, 3> hostile;
  std::array<double, 3> geod;
  std::array<double, 3> blackHole;
};

void expectShare(int rows, int hits, double expected, double hiddenShare, const std::string& what) {
  const double share = static_cast<double>(hits) / rows;
  const double sigma = std::sqrt(expected * (1 - expected) / rows);
  EXPECT_GE(share, expected * (1 - hiddenShare) - 5 * sigma) << what;
  EXPECT_LE(share, expected + 5 * sigma) << what;
}

void checkOdds(std::int16_t spawnBias, const Odds& odds) {
  constexpr int Rows = 200000;
  constexpr std::array<double, 3> Hidden = {0.02, 0.06, 0.12};
  std::array<int, 3> hostile{};
  std::array<int, 3> geod{};
  std::array<int, 3> blackHole{};
  int cruisers = 0;
  int scouts = 0;
  HeadlessConsole h;
  for (std::uint32_t seed : {327680u, 0x0F0F0Fu, 0x777777u, 0xFEDCBAu}) {
    h.console.random().setState(seed);
    for (int i = 0; i < Rows / 4; ++i) {
      preparePitRow(h, Left, Wide);
      spawnObjects(Left, Wide, spawnBias, h.console);
      const int s = countOnRow23(h, glyph::ScoutGlyph);
      const int c = countOnRow23(h, glyph::CruiserGlyph);
      const int g = countOnRow23(h, glyph::GeodGlyph);
      const int b = countOnRow23(h, glyph::BlackHoleGlyph);
      scouts += s;
      cruisers += c;
      for (int k = 0; k < 3; ++k) {
        hostile[k] += s + c > k ? 1 : 0;
        geod[k] += g > k ? 1 : 0;
        blackHole[k] += b > k ? 1 : 0;
      }
    }
  }
  const std::string pit = "spawnBias " + std::to_string(spawnBias) + ": ";
  for (int k = 0; k < 3; ++k) {
    const std::string atLeast = " at least " + std::to_string(k + 1);
    expectShare(Rows, hostile[k], odds.hostile[k], Hidden[k], pit + "hostile" + atLeast);
    expectShare(Rows, geod[k], odds.geod[k], Hidden[k], pit + "geod" + atLeast);
    expectShare(Rows, blackHole[k], odds.blackHole[k], Hidden[k], pit + "black hole" + atLeast);
  }
  // Covering does not favour either kind, so the visible ships show the kind odds.
  expectShare(scouts + cruisers, cruisers, 0.330, 0.0, pit + "cruiser share");
}

TEST(SpawnObjects, OddsOfPit1) {
  checkOdds(0, {{0.075, 0.010, 0.002}, {0.150, 0.050, 0.010}, {0.020, 0.006, 0.002}});
}

TEST(SpawnObjects, OddsOfPit10) {
  checkOdds(153, {{0.228, 0.048, 0.017}, {0.150, 0.050, 0.010}, {0.096, 0.036, 0.021}});
}

}  // namespace
}  // namespace tarnwick::pit
