// The table rules: where a score goes, what moves down and what falls out.
#include "halloffame/score_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarnwick::halloffame {
namespace {

// Entries named "E1", "E2", ... with the given scores.
std::vector<ScoreEntry> entriesWithScores(const std::vector<float>& scores) {
  std::vector<ScoreEntry> entries;
  // Names count from 1 while the index counts from 0, so file[0] is "E1", the entry that belongs
  // in slot 1 when nothing goes in above it.
  for (std::size_t i = 0; i < scores.size(); ++i) {
    entries.push_back({"E" + std::to_string(i + 1), scores[i]});
  }
  return entries;
}

std::vector<float> tableScores(const HallOfFame& table) {
  std::vector<float> scores;
  // Slot i lands at index i - 1 of the result, the same layout as InsertionCase::scores.
  for (int i = 1; i <= TableSize; ++i) scores.push_back(table[i].score);
  return scores;
}

// Steps of 100 make a slot easy to work out: 550 stays below the five entries from 1000 to 600 and
// takes slot 6. This must stay defined above InsertionCases, which copies it while the file's
// constants are initialized in order.
const std::vector<float> FullTable = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

struct InsertionCase {
  const char* name;
  std::vector<float> file;
  float score;
  int slot;                   // expected slot, 0 for none
  std::vector<float> scores;  // expected slots 1..10
};

// A score enters at the first slot whose entry is strictly lower. With 500 against the full table,
// slot 6 holds an equal 500 and is passed, slot 7 holds 400, so the entry goes to 7. Empty slots
// count as 0, which is why 5 can take one while 0 and -50 cannot.
const InsertionCase InsertionCases[] = {
    {"slot 1 drops the old tenth",
     FullTable,
     2000,
     1,
     {2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
    {"slot 10 drops the old tenth",
     FullTable,
     150,
     10,
     {1000, 900, 800, 700, 600, 500, 400, 300, 200, 150}},
    {"between", FullTable, 550, 6, {1000, 900, 800, 700, 600, 550, 500, 400, 300, 200}},
    {"equal goes below", FullTable, 500, 7, {1000, 900, 800, 700, 600, 500, 500, 400, 300, 200}},
    {"one above the last", FullTable, 101, 10, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 101}},
    {"equal to the last stays out", FullTable, 100, 0, FullTable},
    {"empty file, score 1", {}, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"empty file, score 0 never enters", {}, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"negative score never enters", {300}, -50, 0, {300, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"fewer than ten fill with empty slots",
     {300, 200},
     250,
     2,
     {300, 250, 200, 0, 0, 0, 0, 0, 0, 0}},
    {"below the file's entries takes the first empty slot",
     {300, 200},
     5,
     3,
     {300, 200, 5, 0, 0, 0, 0, 0, 0, 0}},
    {"an unsorted file: the first lower entry",
     {100, 500},
     200,
     1,
     {200, 100, 500, 0, 0, 0, 0, 0, 0, 0}},
    {"more than ten: only ten are read",
     {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 50, 40},
     0,
     0,
     FullTable},
};

TEST(ScoreTable, InsertionFollowsTheReadingLoop) {
  for (const InsertionCase& c : InsertionCases) {
    SCOPED_TRACE(c.name);
    HallOfFame table;
    // fillHallOfFame changes the score it is given, so the case's own value is copied and stays
    // available for the comparisons below.
    float score = c.score;
    int asked = 0;
    const std::vector<ScoreEntry> file = entriesWithScores(c.file);
    const int slot = fillHallOfFame(table, file, score, [&] {
      ++asked;
      return std::string("NEW");
    });
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(tableScores(table), c.scores);
    EXPECT_EQ(asked, c.slot == 0 ? 0 : 1);
    // The caller's score becomes -100 only when it entered.
    EXPECT_EQ(score, c.slot == 0 ? c.score : EnteredScore);
    if (c.slot != 0) {
      EXPECT_EQ(table[c.slot].name, "NEW");
      // Everything above is the file's, in order; everything below moved down one.
      for (int i = 1; i < c.slot; ++i) EXPECT_EQ(table[i], file[i - 1]) << "slot " << i;
      // Below the new entry, slot i holds file[i - 2]: one for the shift, one because slots count
      // from 1. With two file entries and slot 2, i = 3 checks file[1] and i = 4 ends the loop,
      // since index 2 is past the file.
      for (int i = c.slot + 1; i <= TableSize && i - 2 < static_cast<int>(file.size()); ++i) {
        EXPECT_EQ(table[i], file[i - 2]) << "slot " << i;
      }
    }
  }
}

TEST(ScoreTable, InsertionAtSlotTenPushesTheOldTenthIntoSlotEleven) {
  HallOfFame table;
  float score = 150;
  const std::vector<ScoreEntry> file = entriesWithScores(FullTable);
  ASSERT_EQ(fillHallOfFame(table, file, score, [] { return std::string("NEW"); }), 10);
  // The shift writes one slot past TableSize, so the table's storage has to reach slot 11 even
  // though the game's ranking ends at 10.
  EXPECT_EQ(table[11], file[9]);
}

TEST(ScoreTable, EmptySlotsHaveTenSpaceNamesAndScoreZero) {
  HallOfFame table;
  float score = 0;
  // A score of 0 does not beat an empty slot's 0, so nothing is inserted and the ten slots stay as
  // an empty file fills them.
  fillHallOfFame(table, {}, score, [] { return std::string(); });
  for (int i = 1; i <= TableSize; ++i) {
    EXPECT_EQ(table[i].name, "          ") << "slot " << i;
    EXPECT_EQ(table[i].score, 0.0f) << "slot " << i;
  }
}

TEST(ScoreTable, TheNameIsAskedOnceEvenBelowMinusOneHundred) {
  // After an entry the loop's score is -100; a file holding lower scores must not make it
  // ask again and enter a second, bogus entry.
  HallOfFame table;
  float score = -10;
  int asked = 0;
  // -10 beats -50 and takes slot 1, which sets the score to -100. Both -200 and -300 are lower
  // than that, so comparison alone would insert a second time.
  const std::vector<ScoreEntry> file = entriesWithScores({-50, -200, -300});
  EXPECT_EQ(fillHallOfFame(table, file, score,
                           [&] {
                             ++asked;
                             return std::string("NEW");
                           }),
            1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tableScores(table), (std::vector<float>{-10, -50, -200, -300, 0, 0, 0, 0, 0, 0}));
}

TEST(ScoreTable, MergeUsesTheTableAsItStandsNow) {
  // Another game wrote 800 while this player typed the name.
  HallOfFame table;
  EXPECT_EQ(mergeEntry(table, entriesWithScores({1000, 800}), {"ANN", 500}), 3);
  EXPECT_EQ(table[3], (ScoreEntry{"ANN", 500}));
  EXPECT_EQ(table[2].score, 800);

  // Meanwhile every place went to higher scores: the entry no longer enters.
  EXPECT_EQ(mergeEntry(table, entriesWithScores(FullTable), {"ANN", 50}), 0);
  // The table still held ANN's 500 from the first merge. Its absence here shows that a merge
  // refills the ten slots from the given entries.
  EXPECT_EQ(tableScores(table), FullTable);
}

TEST(ScoreTable, StorableNameMakesTheNameFitTheFile) {
  EXPECT_EQ(storableName("O\"BRIEN"), "O'BRIEN");
  EXPECT_EQ(storableName("\"\""), "''");
  // The literal is split after \x1a because a hex escape takes in the hex digits that follow it,
  // and D is one. CR, LF and byte 26 end a line or the file when read, so each is stored as a
  // space.
  EXPECT_EQ(storableName(std::string("A\rB\nC\x1a"
                                     "D",
                                     7)),
            "A B C D");
  // Other control characters stay as typed.
  EXPECT_EQ(storableName(std::string("A\x07\x0c\0B", 5)), std::string("A\x07\x0c\0B", 5));
  EXPECT_EQ(storableName(std::string(300, 'X')), std::string(NameLimit, 'X'));
  // The ten-space name of an empty slot must come through untrimmed, or empty slots would not read
  // back as written.
  EXPECT_EQ(storableName("          "), "          ");
}

}  // namespace
}  // namespace tarnwick::halloffame
