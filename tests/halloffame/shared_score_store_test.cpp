// The score table in a home shared with other games, as the browser page keeps it: the
// save under the home's lock, merged with what the home holds then, the copy of a damaged
// text kept beside it in the same step, and every way the home can fail said.
#include "halloffame/shared_score_store.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "halloffame/score_file.h"

namespace tarnwick::halloffame {
namespace {

// A home of texts by name, its lock and its faults set by the test, every call logged.
class FakeHome : public SharedScoreStore {
 public:
  // The base class uses this name as the key of the stored text and adds .bad to it for the copy
  // of a damaged one.
  FakeHome() : SharedScoreStore("tarnwick.sco") {}

  std::map<std::string, std::string> texts;
  // Mutable because the overridden calls are const and still have to log themselves.
  mutable std::vector<std::string> events;
  std::string fetchProblem;  // the home cannot be read
  std::string keepProblem;   // the home refuses what is kept
  int busyFor = 0;           // how many lock calls find it busy
  bool hasLocks = true;

 protected:
  ScoreFileRead fetch(const std::string& name) const override {
    events.push_back("read " + name);
    // For a name that is not stored, the result is returned as constructed, which the store
    // reports as Missing.
    ScoreFileRead read;
    if (!fetchProblem.empty()) {
      read.status = ReadStatus::Unreadable;
      read.problem = FileNotice{fetchProblem, {}};
    } else if (auto found = texts.find(name); found != texts.end()) {
      // Clean says no more here than that the bytes were fetched. The store judges the contents
      // itself and turns this into Damaged or Unreadable where needed.
      read.status = ReadStatus::Clean;
      read.bytes = found->second;
    }
    return read;
  }
  std::string keep(const std::vector<std::pair<std::string, std::string>>& kept) const override {
    std::string names;
    // The names go into one event in the order given, so a test can tell a single keep of two
    // texts from two separate keeps.
    for (const auto& [name, text] : kept) names += " " + name;
    events.push_back("keep" + names);
    // The refusal comes before the first text is stored, so a failed keep changes nothing.
    if (!keepProblem.empty()) return keepProblem;
    // The cast drops the const of the overridden signature. It is well defined because the tests
    // create their homes as non-const objects.
    for (const auto& [name, text] : kept) const_cast<FakeHome*>(this)->texts[name] = text;
    return {};
  }
  Lock lock(double waitMilliseconds) const override {
    events.push_back(waitMilliseconds > 0 ? "lock waiting" : "lock");
    if (!hasLocks) return Lock::NoLocks;
    // Each busy answer uses up one count. With busyFor at 1 the first call is Busy and the second
    // Held; with 2 both the first try and the wait fail.
    if (busyFor > 0) {
      --const_cast<FakeHome*>(this)->busyFor;
      return Lock::Busy;
    }
    return Lock::Held;
  }
  void unlock() const override { events.push_back("unlock"); }
};

using Events = std::vector<std::string>;

std::string fullTableText() {
  HallOfFame table;
  // T1 gets 1000 and T10 gets 100, in steps of 100.
  for (int i = 1; i <= TableSize; ++i) table[i] = {"T" + std::to_string(i), 1100.0f - 100.0f * i};
  return formatScoreText(table);
}

TEST(SharedScoreStore, TheSaveMergesWithWhatTheHomeHoldsUnderItsLock) {
  FakeHome home;
  home.texts["tarnwick.sco"] = "\"ANN\",5200\r\n";
  const SaveResult saved = home.save({"BOB", 100});
  ASSERT_TRUE(saved.written) << saved.problem.text();
  EXPECT_EQ(saved.slot, 2);
  EXPECT_EQ(saved.table[1], (ScoreEntry{"ANN", 5200}));
  // The read has to fall between lock and keep. Read before the lock, the table could miss another
  // game's save, and the keep would then overwrite it.
  EXPECT_EQ(home.events, (Events{"lock", "read tarnwick.sco", "keep tarnwick.sco", "unlock"}));
  EXPECT_EQ(home.texts["tarnwick.sco"], formatScoreText(saved.table));
  // entries counts from 0 while the table's slots count from 1, so entries[1] is slot 2, below
  // ANN.
  EXPECT_EQ(parseScoreText(home.texts["tarnwick.sco"]).entries[1], (ScoreEntry{"BOB", 100}));
}

TEST(SharedScoreStore, ADamagedTextInTheHomeIsKeptThereAsBadInTheSameStep) {
  FakeHome home;
  // The word in place of BOB's score makes the text damaged. His line becomes an empty slot, so
  // CID's 300 lands in slot 2 behind ANN.
  const std::string damaged = "\"ANN\",5200\r\n\"BOB\",lots\r\n";
  home.texts["tarnwick.sco"] = damaged;
  const SaveResult saved = home.save({"CID", 300});
  ASSERT_TRUE(saved.written) << saved.problem.text();
  EXPECT_EQ(saved.note.text(), "Kept a copy of the damaged score file: \"tarnwick.sco.bad\"");
  EXPECT_EQ(home.texts["tarnwick.sco.bad"], damaged);
  EXPECT_EQ(parseScoreText(home.texts["tarnwick.sco"]).entries[1], (ScoreEntry{"CID", 300}));
  // Events 0 and 1 are the lock and the read. One keep carries both texts, so the damaged original
  // cannot be replaced without its copy being stored as well.
  EXPECT_EQ(home.events[2], "keep tarnwick.sco.bad tarnwick.sco");
}

TEST(SharedScoreStore, ABusyLockIsWaitedForOnceAndThenLeavesTheHomeAsItWas) {
  FakeHome home;
  home.texts["tarnwick.sco"] = fullTableText();
  home.busyFor = 2;
  int told = 0;
  // A call with first set adds 1 and any other adds 100, so a total of 1 means exactly one call,
  // with first true.
  const SaveResult saved = home.save({"ANN", 550}, [&](bool first) { told += first ? 1 : 100; });
  EXPECT_FALSE(saved.written);
  EXPECT_EQ(told, 1);  // the wait is the player's to see
  EXPECT_EQ(saved.problem.text(), "busy in another game: \"tarnwick.sco\"");
  // 550 falls between T5 with 600 and T6 with 500.
  EXPECT_EQ(saved.slot, 6);  // placed into the table as read without the lock
  EXPECT_EQ(home.texts["tarnwick.sco"], fullTableText());
  // No unlock is logged, because the lock was not obtained and may belong to another game.
  EXPECT_EQ(home.events, (Events{"lock", "lock waiting", "read tarnwick.sco"}));
}

TEST(SharedScoreStore, ALockFreedWhileWaitingGivesTheTurn) {
  FakeHome home;
  home.busyFor = 1;
  const SaveResult saved = home.save({"ANN", 550});
  EXPECT_TRUE(saved.written) << saved.problem.text();
  // The read comes after the wait, so the merge sees what the other game stored while it held the
  // lock.
  EXPECT_EQ(home.events,
            (Events{"lock", "lock waiting", "read tarnwick.sco", "keep tarnwick.sco", "unlock"}));
}

TEST(SharedScoreStore, AHomeWithoutLocksSavesWithoutThem) {
  FakeHome home;
  home.hasLocks = false;
  const SaveResult saved = home.save({"ANN", 550});
  EXPECT_TRUE(saved.written) << saved.problem.text();
  // NoLocks is not treated as busy: there is no second try with waiting, and nothing to unlock at
  // the end.
  EXPECT_EQ(home.events, (Events{"lock", "read tarnwick.sco", "keep tarnwick.sco"}));
}

// Whatever goes wrong, the entry is shown where it would have gone and said not saved.
TEST(SharedScoreStore, WhatTheHomeCannotReadOrKeepIsNotSaved) {
  struct Case {
    const char* name;
    // No value means that nothing is stored under the name, which differs from a stored empty
    // text.
    std::optional<std::string> stored;
    std::string fetchProblem;
    std::string keepProblem;
    std::string problem;
    Events events;
  };
  // When the read fails or the text is too large, the save must stop before the keep; otherwise a
  // table built from nothing would replace the stored scores. The lock is given back in each of
  // these cases.
  const Case cases[] = {
      {"the home refuses the keep",
       std::nullopt,
       "",
       "the browser's storage refused it: it is full",
       "the browser's storage refused it: it is full",
       {"lock", "read tarnwick.sco", "keep tarnwick.sco", "unlock"}},
      {"the home cannot be read",
       std::nullopt,
       "the browser's storage cannot be read",
       "",
       "the browser's storage cannot be read",
       {"lock", "read tarnwick.sco", "unlock"}},
      {"a text over 64 KiB is left as it is",
       std::string(MaxScoreFileSize + 1, ' '),
       "",
       "",
       "larger than 64 KiB: \"tarnwick.sco\"",
       {"lock", "read tarnwick.sco", "unlock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHome home;
    if (c.stored) home.texts["tarnwick.sco"] = *c.stored;
    home.fetchProblem = c.fetchProblem;
    home.keepProblem = c.keepProblem;
    const SaveResult saved = home.save({"ANN", 5200});
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.problem.text(), c.problem);
    // No entries could be read in these cases, so the score is placed into an empty table and
    // comes first.
    EXPECT_EQ(saved.slot, 1);
    EXPECT_EQ(saved.table[1], (ScoreEntry{"ANN", 5200}));
    EXPECT_TRUE(saved.note.empty());
    EXPECT_EQ(home.events, c.events);
    if (c.stored) {
      EXPECT_EQ(home.texts["tarnwick.sco"], *c.stored);
    }
  }
}

TEST(SharedScoreStore, ReadsAsTheFileIsRead) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    ReadStatus status;
    std::size_t entries;
  };
  // The size limit is inclusive: exactly 64 KiB of spaces is accepted and, being blank, gives no
  // entries. In the damaged table the unclosed BOB line still counts as one empty entry, hence 2.
  const Case cases[] = {
      {"nothing stored", std::nullopt, ReadStatus::Missing, 0},
      {"a clean table", fullTableText(), ReadStatus::Clean, 10},
      {"a damaged table", "\"ANN\",5200\r\n\"BOB\r\n", ReadStatus::Damaged, 2},
      {"64 KiB exactly", std::string(MaxScoreFileSize, ' '), ReadStatus::Clean, 0},
      {"a byte more", std::string(MaxScoreFileSize + 1, ' '), ReadStatus::Unreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHome home;
    if (c.stored) home.texts["tarnwick.sco"] = *c.stored;
    const ScoreFileRead read = home.read();
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.entries.size(), c.entries);
    EXPECT_TRUE(home.events == Events{"read tarnwick.sco"}) << "a read takes no lock";
  }
}

}  // namespace
}  // namespace tarnwick::halloffame
