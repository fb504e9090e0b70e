// The hall of fame on the screen: the name entry, the table, and what the player is told
// when the score cannot be saved.
#include "halloffame/hall_of_fame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_stop.h"
#include "console/keys.h"
#include "console/quoted_text.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnwick::halloffame {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

std::string emptyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\"          \",0\r\n";
  return text;
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class HallOfFameTest : public ::testing::Test {
 protected:
  // The player answers each key wait with the next batch of keys, typed once the prompt is
  // shown (keys typed earlier are dropped); `beforeAnswer` sees the screen first.
  void SetUp() override {
    h.backend.onWait = [this](console::HeadlessBackend& backend, double deadline) {
      if (deadline != console::Forever || backend.pendingKeys() > 0) return;
      if (beforeAnswer) beforeAnswer();
      if (answers.empty()) return;
      for (const console::Key& key : answers.front()) backend.pushKey(key);
      answers.pop_front();
    };
  }
  // Keys typing `line` and Enter.
  void type(std::string_view line) {
    std::vector<console::Key> keys;
    for (char c : line) keys.push_back(console::plainKey(static_cast<std::uint8_t>(c)));
    keys.push_back(console::plainKey(console::EnterChar));
    answers.push_back(keys);
  }
  void pressAnyKey() { answers.push_back({console::plainKey('x')}); }
  std::string row(int r) const { return trimRight(h.row(r)); }
  // The message under the table, its rows joined again where they were broken at a space.
  std::string notice() const {
    std::string text = row(22);
    for (int r = 23; r <= 24; ++r) {
      if (!row(r).empty()) text += " " + row(r);
    }
    return text;
  }

  testing::HeadlessConsole h;
  std::deque<std::vector<console::Key>> answers;
  std::function<void()> beforeAnswer;
  TempDir dir;
  std::filesystem::path path = dir / "tarnwick.sco";
  ScoreFile file{path};
};

TEST_F(HallOfFameTest, AFirstEntryIntoAMissingFile) {
  type("ANN");
  pressAnyKey();
  float score = 5200;
  showHallOfFame(score, h.console, file);

  EXPECT_EQ(score, EnteredScore);
  EXPECT_EQ(readBytes(path), "\"ANN\",5200\r\n" + emptyLines(9));
  EXPECT_EQ(h.backend.pendingKeys(), 0u);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(row(5), std::string(36, ' ') + "SCORE   NAME");
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  5200   ANN");
  EXPECT_EQ(row(9), std::string(32, ' ') + " 2.  0");  // an empty slot: blank name
  EXPECT_EQ(row(17), std::string(32, ' ') + "10.  0");
  EXPECT_EQ(row(20), std::string(29, ' ') + "Press any key to continue...");
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(h.console.screen().cursorRow(), 21);
  EXPECT_EQ(h.console.screen().cursorColumn(), 1);
}

TEST_F(HallOfFameTest, KeysTypedBeforeTheQuestionOrTheTableAreDropped) {
  // Steering keys typed while the loss tune held the game, before the name is asked.
  h.backend.pushKeys({"4", "6", console::extendedKey(console::scan::Left), "x"});
  // A key typed right after Enter, before the table is up, does not close it either.
  answers.push_back({"A", "N", "N", console::plainKey(console::EnterChar), "q"});
  pressAnyKey();
  float score = 5200;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(readBytes(path), "\"ANN\",5200\r\n" + emptyLines(9));
  EXPECT_TRUE(answers.empty()) << "the table closed before its prompt was answered";
  EXPECT_EQ(h.backend.pendingKeys(), 0u);

  // With no name to ask, keys typed before the table do not close it.
  h.backend.pushKeys({"6", "6"});
  pressAnyKey();
  float low = 0;
  showHallOfFame(low, h.console, file);
  EXPECT_TRUE(answers.empty()) << "the table closed before its prompt was answered";
  EXPECT_EQ(h.backend.pendingKeys(), 0u);
}

TEST_F(HallOfFameTest, AScoreThatDoesNotEnterAsksNothingAndWritesNothing) {
  writeBytes(path, "\"ANN\",5200\r\nBOB,-5\r\n");
  pressAnyKey();
  float score = -5;  // equal to the last entry: stays out
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(score, -5);
  EXPECT_EQ(readBytes(path), "\"ANN\",5200\r\nBOB,-5\r\n");
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  5200   ANN");
  EXPECT_EQ(row(9), std::string(32, ' ') + " 2. -5      BOB");
  EXPECT_EQ(row(10), std::string(32, ' ') + " 3.  0");
  EXPECT_EQ(row(1), "");  // no name was asked

  // Score 0 with no file: nothing asked, no file made.
  std::filesystem::remove(path);
  pressAnyKey();
  float zero = 0;
  showHallOfFame(zero, h.console, file);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(HallOfFameTest, ACommaOutsideQuotesIsRedoneFromStart) {
  type("SMITH, ANN");
  type("\"SMITH, ANN\"  ");
  pressAnyKey();
  std::string name;
  askPlayerName(name, h.console);
  EXPECT_EQ(name, "SMITH, ANN");
  EXPECT_EQ(row(1), "You have qualified for the hall of fame.");
  EXPECT_EQ(row(2), "What is your name? SMITH, ANN");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "What is your name? \"SMITH, ANN\"");
}

TEST_F(HallOfFameTest, TypedLinesAreReadAsOneString) {
  struct Case {
    const char* line;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"  ANN  ", "ANN"},
      {"", ""},
      {"   ", ""},
      {"\"  ANN  \"", "  ANN  "},
      {"\"A,B\"", "A,B"},
      {"\"A,B", "A,B"},  // no closing quote: up to the end
      {"A,B", std::nullopt},
      {",", std::nullopt},
      {"\"ANN\" X", std::nullopt},
      {"\"ANN\",", std::nullopt},
      {"O\"BRIEN", "O\"BRIEN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readTypedName(c.line), c.name) << "line '" << c.line << "'";
  }
}

TEST_F(HallOfFameTest, ADoubleQuoteInANameIsStoredAsAnApostrophe) {
  writeBytes(path, "\"ANN\",5200\r\n");
  type("O\"BRIEN");
  pressAnyKey();
  float score = 6000;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(readBytes(path), "\"O'BRIEN\",6000\r\n\"ANN\",5200\r\n" + emptyLines(8));
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  6000   O'BRIEN");
}

TEST_F(HallOfFameTest, ControlCodesInANameShowAsGlyphs) {
  // Form feed and "cursor home" would clear the table or move the cursor if printed raw.
  writeBytes(path,
             "\"A\x0c\x0b"
             "B\",5200\r\n");
  pressAnyKey();
  float score = 0;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(h.code(8, 45), 'A');
  EXPECT_EQ(h.code(8, 46), 12);
  EXPECT_EQ(h.code(8, 47), 11);
  EXPECT_EQ(h.code(8, 48), 'B');
  EXPECT_EQ(row(5), std::string(36, ' ') + "SCORE   NAME");
}

// Every control character the player can type into a name (Ctrl+A .. Ctrl+_, Ctrl+G the
// bell among them) is kept as typed: in the file as its byte and on the table as its glyph,
// as any other character the file can hold. Only what would end the name, the line or the
// file changes (byte 26 to a space); Backspace and Enter edit, and Escape and Ctrl+J (a
// line feed) type nothing.
TEST_F(HallOfFameTest, EveryControlCharacterTypedIsKeptAsTheFileCanHoldIt) {
  for (int code = 1; code < 32; ++code) {
    if (code == console::BackspaceChar || code == console::EnterChar) continue;
    const char c = static_cast<char>(code);
    std::string kept = std::string("A") + c + "B";
    if (code == 10 || code == 27) kept = "AB";
    if (code == 26) kept = "A B";
    writeBytes(path, "\"ANN\",5200\r\n");
    type(std::string("A") + c + "B");
    pressAnyKey();
    float score = 6000;
    showHallOfFame(score, h.console, file);
    EXPECT_EQ(readBytes(path), "\"" + kept + "\",6000\r\n\"ANN\",5200\r\n" + emptyLines(8)) << code;
    for (std::size_t i = 0; i < kept.size(); ++i)
      EXPECT_EQ(h.code(8, 45 + static_cast<int>(i)), static_cast<unsigned char>(kept[i])) << code;
  }
}

TEST_F(HallOfFameTest, ScoresOfTenMillionShowInExponentForm) {
  type("BIG");
  pressAnyKey();
  float score = 12345678;
  showHallOfFame(score, h.console, file);
  // The name at column 45 is printed over the end of the long number, as the layout has it.
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  1.23456BIG07");
  EXPECT_EQ(readBytes(path), "\"BIG\",1.234568E+07\r\n" + emptyLines(9));
}

TEST_F(HallOfFameTest, ANameLongerThan36ColumnsStartsOnTheNextRow) {
  writeBytes(path, "\"" + std::string(37, 'N') + "\",5200\r\n");
  pressAnyKey();
  float score = 0;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  5200");
  // Row 9 is printed over afterwards from column 33 on.
  EXPECT_EQ(h.text(9, 1, 32), std::string(32, 'N'));
}

TEST_F(HallOfFameTest, AScoreThatCannotBeSavedIsSaidOnRow22) {
  std::filesystem::create_directory(path);
  type("ANN");
  pressAnyKey();
  float score = 300;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(score, EnteredScore);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  300    ANN");  // the table shows the entry
  EXPECT_EQ(notice(), "Score not saved: not a regular file: " + console::quoteName(path));
  EXPECT_EQ(row(20), std::string(29, ' ') + "Press any key to continue...");
  EXPECT_EQ(h.console.screen().cursorRow(), 21);
  EXPECT_EQ(h.console.screen().cursorColumn(), 1);
}

// Whatever the path, the message says why first, names the path as it was given (quoted, its
// middle cut when it is too long) and stays on rows 22 to 24 of at most 79 columns.
TEST_F(HallOfFameTest, ScoreNotSavedSaysWhyFirstAndNamesThePathAsGiven) {
  std::filesystem::create_directory(dir / "sub");
  writeBytes(dir / "plain", "a file where a folder should be");
  std::filesystem::create_symlink("/dev/zero", dir / "zero-link");
  const std::string deep = (dir / "plain").string() + "/" + std::string(300, 'd') + "/tarnwick.sco";
  const struct {
    const char* name;
    std::filesystem::path scores;
    std::string notice;  // the whole message, rows joined
  } cases[] = {
      {"a device", "/dev/full", "Score not saved: not a regular file: \"/dev/full\""},
      {"a folder named with its slash", dir / "sub/",
       "Score not saved: not a regular file: " + console::quoteName(dir / "sub/")},
      {"a link to a device", dir / "zero-link",
       "Score not saved: not a regular file: " + console::quoteName(dir / "zero-link")},
      {"a newline and a carriage return in the name", dir / "sub" / "a\nb\rc" / "tarnwick.sco",
       "Score not saved: cannot make the folder (Not a directory): " +
           console::quoteName(dir / "sub" / "a\nb\rc")},
      {"a long path", deep, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "sub" / "a\nb\rc");
    writeBytes(dir / "sub" / "a\nb\rc", "");  // a file where the folder should be
    answers.clear();
    type("ANN");
    pressAnyKey();
    float score = 300;
    const ScoreFile scores(c.scores);
    showHallOfFame(score, h.console, scores);
    for (int r = 22; r <= 24; ++r) EXPECT_LE(row(r).size(), 79u) << "row " << r;
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(row(20), std::string(29, ' ') + "Press any key to continue...");
    if (!c.notice.empty()) {
      EXPECT_EQ(notice(), c.notice);
    } else {
      // Too long for three rows: the reason whole, the path's start and end kept (the rows
      // joined as they are, since the name is broken inside a word).
      const std::string shown = row(22) + row(23) + row(24);
      EXPECT_EQ(shown.find("Score not saved: cannot make the folder (Not a directory):"), 0u)
          << shown;
      EXPECT_NE(shown.find(console::quoteBytes((dir / "plain").string()).substr(1, 20)),
                std::string::npos)
          << shown;
      EXPECT_NE(shown.find("..."), std::string::npos) << shown;
      EXPECT_EQ(shown.substr(shown.size() - 5), "dddd\"") << shown;  // the folder
      EXPECT_NE(row(24), "") << "the rows are used";
    }
  }
}

// The rows of a message, whatever its length: the reason is never cut, the rows never pass
// column 79 nor row 24.
TEST(NoticeRows, TheReasonStaysWholeAndTheNameLosesItsMiddle) {
  const std::string reason = "Score not saved: cannot make the folder (Permission denied)";
  const struct {
    const char* name;
    std::string path;
    std::vector<std::string> rows;
  } cases[] = {
      {"no name", "", {reason}},
      {"a short name",
       "/nonexistent/.local/share/tarnwick",
       {reason + ":", "\"/nonexistent/.local/share/tarnwick\""}},
      {"control bytes", "a\x1b]0;X\x07", {reason + ": \"a\\x1b]0;X\\x07\""}},
      {"a name that fills the last row",
       std::string(2 * 79 - 2, 'a'),
       {reason + ":", "\"" + std::string(78, 'a'), std::string(78, 'a') + "\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(noticeRows(reason, c.path), c.rows) << c.name;
  }
  // One byte more than fits: the middle goes, start and end stay, and it still fits.
  const std::string longer = "/start" + std::string(400, 'm') + "end";
  const std::vector<std::string> rows = noticeRows(reason, longer);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], reason + ":");
  EXPECT_EQ(rows[1].substr(0, 7), "\"/start");
  EXPECT_NE((rows[1] + rows[2]).find("..."), std::string::npos);
  EXPECT_EQ(rows[2].substr(rows[2].size() - 4), "end\"");
  for (const std::string& r : rows) EXPECT_LE(r.size(), 79u);
}

// Another game holds the file: the player reads that the game waits, and a terminating
// signal (the front end throws SignalStop from its wait) ends the wait at the first pause,
// the file as it was.
TEST_F(HallOfFameTest, WaitingForAnotherGameIsShownAndASignalEndsTheWait) {
  writeBytes(path, "\"ANN\",5200\r\n");
  writeBytes(file.lockPath(), "");
  const int other = ::open(file.lockPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  type("BEN");
  int pauses = 0;
  const auto answerPrompts = h.backend.onWait;
  h.backend.onWait = [&](console::HeadlessBackend& backend, double deadline) {
    if (deadline == console::Forever) return answerPrompts(backend, deadline);
    ++pauses;
    if (trimRight(backend.lastFrame().rowText(22)) == "waiting for another game to save...")
      throw console::SignalStop{SIGINT};
  };
  float score = 6000;
  try {
    showHallOfFame(score, h.console, file);
    ADD_FAILURE() << "the save did not wait";
  } catch (const console::SignalStop& stop) {
    EXPECT_EQ(stop.signal, SIGINT);
  }
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(readBytes(path), "\"ANN\",5200\r\n");
  ::close(other);
}

TEST_F(HallOfFameTest, ADamagedFileIsKeptAndThePlayerIsTold) {
  writeBytes(path, "\"ANN\",5200\r\n\"BOB\",lots\r\n");
  type("CID");
  pressAnyKey();
  float score = 100;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(readBytes(file.badCopyPath()), "\"ANN\",5200\r\n\"BOB\",lots\r\n");
  EXPECT_EQ(readBytes(path), "\"ANN\",5200\r\n\"CID\",100\r\n" + emptyLines(8));
  EXPECT_EQ(notice(),
            "Kept a copy of the damaged score file: " + console::quoteName(file.badCopyPath()));
}

TEST_F(HallOfFameTest, TheTableShownIsWhatTheFileHoldsAfterTheSave) {
  writeBytes(path, "\"ANN\",5200\r\n");
  // Another game saves 6000 while this player is asked for the name.
  beforeAnswer = [this, done = false]() mutable {
    if (!done && h.row(1).starts_with("You have")) {
      done = true;
      ScoreFile other(path);
      other.save({"EVE", 6000});
    }
  };
  type("DAN");
  pressAnyKey();
  float score = 5500;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(readBytes(path), "\"EVE\",6000\r\n\"DAN\",5500\r\n\"ANN\",5200\r\n" + emptyLines(7));
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  6000   EVE");
  EXPECT_EQ(row(9), std::string(32, ' ') + " 2.  5500   DAN");
  EXPECT_EQ(row(10), std::string(32, ' ') + " 3.  5200   ANN");
}

TEST_F(HallOfFameTest, AnEntryOvertakenMeanwhileIsNotSaved) {
  // While the player types, other games fill every place with higher scores.
  beforeAnswer = [this, done = false]() mutable {
    if (!done && h.row(1).starts_with("You have")) {
      done = true;
      std::string full;
      for (int i = 1; i <= TableSize; ++i) full += "\"X\"," + std::to_string(1000 + i) + "\r\n";
      writeBytes(path, full);
    }
  };
  type("DAN");
  pressAnyKey();
  float score = 50;
  showHallOfFame(score, h.console, file);
  EXPECT_EQ(score, EnteredScore);
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  1001   X");
  EXPECT_EQ(row(22), "Score not saved: higher scores were saved meanwhile");
}

TEST_F(HallOfFameTest, AReplayShowsTheEntryButWritesNothing) {
  ScoreFile replay(path, false);
  type("ANN");
  pressAnyKey();
  float score = 5200;
  showHallOfFame(score, h.console, replay);
  EXPECT_EQ(score, EnteredScore);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(row(8), std::string(32, ' ') + " 1.  5200   ANN");
  EXPECT_EQ(row(22), "");
}

}  // namespace
}  // namespace tarnwick::halloffame
