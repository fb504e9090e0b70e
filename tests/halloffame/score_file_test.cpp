// The score file against faults from outside the game: missing, damaged, read-only, not a
// file, too large, cut off by a file-size limit, a writer killed, ten games at once; and
// against what someone may have put beside it: links, a lock that is no file, a folder in
// the temporary file's place, an editor's byte-order mark; and the turn of a home beyond
// the folder (the browser's storage).
#include "halloffame/score_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/quoted_text.h"
#include "support/temp_dir.h"

namespace tarnwick::halloffame {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

constexpr uid_t NobodyId = 65534;

// What a child process reported: its exit code (128 + signal when killed) and its text.
struct ChildResult {
  int status = -1;
  std::string output;
};

// Runs `body` in a forked child that reports its text through a pipe. With `asNobody`, a
// child of root gives up its privileges first, so that file permissions apply to it.
ChildResult runInChild(const std::function<std::string()>& body, bool asNobody = false) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    std::string output;
    int code = 0;
    try {
      if (asNobody && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
        output = "cannot drop privileges";
        code = 2;
      } else {
        output = body();
      }
    } catch (...) {
      output = "exception";
      code = 1;
    }
    ssize_t ignored = ::write(channel[1], output.data(), output.size());
    (void)ignored;
    ::_exit(code);
  }
  ::close(channel[1]);
  ChildResult result;
  char buffer[256];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A clean file of ten entries named T1..T10 with scores 1000 down to 100.
std::string fullTableText() {
  HallOfFame table;
  for (int i = 1; i <= TableSize; ++i) table[i] = {"T" + std::to_string(i), 1100.0f - 100.0f * i};
  return formatScoreText(table);
}

std::string describe(const SaveResult& saved) {
  return std::string(saved.written ? "written" : "not written") + " slot " +
         std::to_string(saved.slot) + " problem '" + saved.problem.text() + "'";
}

class ScoreFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path path = dir / "tarnwick.sco";
  ScoreFile file{path};
  // A message's end, naming `file` as messages name files.
  static std::string naming(const std::filesystem::path& file) {
    return ": " + console::quoteName(file);
  }
};

TEST_F(ScoreFileTest, AMissingFileIsAnEmptyTableAndIsCreatedWhenWritten) {
  const ScoreFileRead read = file.read();
  EXPECT_EQ(read.status, ReadStatus::Missing);
  EXPECT_TRUE(read.entries.empty());

  const SaveResult saved = file.save({"ANN", 5200});
  ASSERT_TRUE(saved.written) << describe(saved);
  EXPECT_EQ(saved.slot, 1);
  std::string expected = "\"ANN\",5200\r\n";
  for (int i = 0; i < 9; ++i) expected += "\"          \",0\r\n";
  EXPECT_EQ(readBytes(path), expected);
  EXPECT_TRUE(std::filesystem::exists(file.lockPath()));  // the lock stays, the file beside it
  EXPECT_FALSE(std::filesystem::exists(file.badCopyPath()));
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.tmp"));
}

TEST_F(ScoreFileTest, ACleanFileIsReplacedKeepingItsPermissions) {
  writeBytes(path, fullTableText());
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  const SaveResult saved = file.save({"ANN", 550});
  ASSERT_TRUE(saved.written) << describe(saved);
  EXPECT_EQ(saved.slot, 6);
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
  const ScoreFileRead read = file.read();
  EXPECT_EQ(read.status, ReadStatus::Clean);
  ASSERT_EQ(read.entries.size(), 10u);
  EXPECT_EQ(read.entries[5], (ScoreEntry{"ANN", 550}));
  EXPECT_EQ(read.entries[9], (ScoreEntry{"T9", 200}));  // T10 fell out
}

TEST_F(ScoreFileTest, ADamagedFileIsKeptAsBadBeforeItIsReplaced) {
  const std::string damaged = "\"ANN\",5200\r\n\"BOB\",lots\r\n\"CID";
  writeBytes(path, damaged);
  const ScoreFileRead read = file.read();
  EXPECT_EQ(read.status, ReadStatus::Damaged);
  EXPECT_EQ(read.entries, (std::vector<ScoreEntry>{{"ANN", 5200}, {}, {}}));

  const SaveResult saved = file.save({"DOT", 100});
  ASSERT_TRUE(saved.written) << describe(saved);
  EXPECT_EQ(readBytes(file.badCopyPath()), damaged);
  EXPECT_EQ(saved.note.text(),
            "Kept a copy of the damaged score file" + naming(file.badCopyPath()));
  EXPECT_EQ(file.read().status, ReadStatus::Clean);

  // The next save finds a clean file and leaves the copy alone.
  writeBytes(file.badCopyPath(), "older copy");
  const SaveResult again = file.save({"EVE", 50});
  ASSERT_TRUE(again.written) << describe(again);
  EXPECT_TRUE(again.note.text().empty());
  EXPECT_EQ(readBytes(file.badCopyPath()), "older copy");
}

struct NotAFileCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  std::string problem;
};

TEST_F(ScoreFileTest, WhatIsNotAScoreFileIsNeverWrittenOver) {
  const NotAFileCase cases[] = {
      {"a directory", [](const auto& p) { std::filesystem::create_directory(p); },
       "not a regular file" + naming(path)},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "not a regular file" + naming(path)},
      {"a file of 1 MB",
       [](const auto& p) {
         std::string text;
         while (text.size() < (1u << 20)) text += "\"ANN\",5200\r\n";
         writeBytes(p, text);
       },
       "larger than 64 KiB" + naming(path)},
      {"a file one byte over 64 KiB",
       [](const auto& p) {
         writeBytes(p, "\"ANN\",5200\r\n" + std::string(MaxScoreFileSize - 11, ' '));
       },
       "larger than 64 KiB" + naming(path)},
  };
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.make(path);
    const auto typeBefore = std::filesystem::symlink_status(path).type();
    const std::string before = std::filesystem::is_regular_file(path) ? readBytes(path) : "";

    const ScoreFileRead read = file.read();  // a FIFO must not block here
    EXPECT_EQ(read.status, ReadStatus::Unreadable);
    EXPECT_EQ(read.problem.text(), c.problem);
    EXPECT_TRUE(read.entries.empty());

    const SaveResult saved = file.save({"ANN", 100});
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.problem.text(), c.problem);
    EXPECT_EQ(saved.table[1], (ScoreEntry{"ANN", 100}));  // what would have been saved
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), typeBefore);
    if (!before.empty()) {
      EXPECT_EQ(readBytes(path), before);
    }
    EXPECT_FALSE(std::filesystem::exists(file.badCopyPath()));
  }
}

TEST_F(ScoreFileTest, AFileOfExactly64KiBIsRead) {
  writeBytes(path, "\"ANN\",5200\r\n" + std::string(MaxScoreFileSize - 12, ' '));
  const ScoreFileRead read = file.read();
  EXPECT_EQ(read.status, ReadStatus::Clean);
  EXPECT_EQ(read.entries, (std::vector<ScoreEntry>{{"ANN", 5200}}));
}

TEST_F(ScoreFileTest, AMissingFolderIsMadeWhenTheFirstScoreIsSaved) {
  ScoreFile fresh(dir / "new" / "folder" / "tarnwick.sco");
  EXPECT_EQ(fresh.read().status, ReadStatus::Missing);
  EXPECT_FALSE(std::filesystem::exists(dir / "new")) << "reading makes nothing";
  const SaveResult saved = fresh.save({"ANN", 100});
  EXPECT_TRUE(saved.written) << describe(saved);
  EXPECT_EQ(readBytes(fresh.path()).substr(0, 11), "\"ANN\",100\r\n");
}

TEST_F(ScoreFileTest, AFolderThatCannotBeMadeIsReportedNotFatal) {
  writeBytes(dir / "blocked", "a file where the folder should be");
  ScoreFile nowhere(dir / "blocked" / "tarnwick.sco");
  const SaveResult saved = nowhere.save({"ANN", 100});
  EXPECT_FALSE(saved.written);
  EXPECT_EQ(saved.problem.text(),
            "cannot make the folder (Not a directory)" + naming(dir / "blocked"));
  EXPECT_EQ(readBytes(dir / "blocked"), "a file where the folder should be");
}

TEST_F(ScoreFileTest, AReplayNeverWrites) {
  ScoreFile replay(path, false);
  const SaveResult saved = replay.save({"ANN", 100});
  EXPECT_FALSE(saved.written);
  EXPECT_TRUE(saved.problem.empty());
  EXPECT_EQ(saved.slot, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no file, no lock
}

const std::filesystem::path Hostile =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "halloffame" / "hostile";

// A text editor's byte-order mark is not data: the file reads clean and is rewritten without it.
TEST_F(ScoreFileTest, AByteOrderMarkIsPassedOver) {
  writeBytes(path, readBytes(Hostile / "byte_order_mark.sco"));
  const ScoreFileRead read = file.read();
  EXPECT_EQ(read.status, ReadStatus::Clean);
  EXPECT_EQ(read.entries, (std::vector<ScoreEntry>{{"Alice", 50}, {"Bob", 40}}));

  const SaveResult saved = file.save({"CAT", 45});
  ASSERT_TRUE(saved.written) << describe(saved);
  EXPECT_EQ(readBytes(path).substr(0, 32), "\"Alice\",50\r\n\"CAT\",45\r\n\"Bob\",40\r\n");
  EXPECT_FALSE(std::filesystem::exists(file.badCopyPath()));
  // Only at the start: elsewhere the mark's bytes are a name's.
  EXPECT_EQ(parseScoreText("\"A\",1\r\n\xef\xbb\xbf\"B\",2\r\n").entries[1].name,
            "\xef\xbb\xbf\"B\"");
}

// The lock is opened without following a link and must be a regular file: nothing is made
// or locked elsewhere, and a FIFO does not hold the game.
TEST_F(ScoreFileTest, ALockThatIsNotARegularFileIsRefused) {
  TempDir elsewhere;
  const std::filesystem::path outside = elsewhere / "made-through-a-link";
  const NotAFileCase cases[] = {
      {"a link to a missing file",
       [&](const auto& p) { std::filesystem::create_symlink(outside, p); },
       "the lock is not a regular file" + naming(file.lockPath())},
      {"a link to a file",
       [&](const auto& p) {
         writeBytes(outside, "theirs");
         std::filesystem::create_symlink(outside, p);
       },
       "the lock is not a regular file" + naming(file.lockPath())},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "the lock is not a regular file" + naming(file.lockPath())},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); },
       "the lock is not a regular file" + naming(file.lockPath())},
  };
  writeBytes(path, fullTableText());
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file.lockPath());
    std::filesystem::remove_all(outside);
    c.make(file.lockPath());
    const bool outsideBefore = std::filesystem::exists(outside);
    const SaveResult saved = file.save({"ANN", 5000});
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.problem.text(), c.problem);
    EXPECT_EQ(readBytes(path), fullTableText());
    EXPECT_EQ(std::filesystem::exists(outside), outsideBefore);
    if (outsideBefore) {
      EXPECT_EQ(readBytes(outside), "theirs");
    }
  }
}

// As root too: a score file that no one may write is never written over.
TEST_F(ScoreFileTest, AReadOnlyFileIsLeftAloneWhoeverPlays) {
  writeBytes(path, fullTableText());
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  const SaveResult saved = file.save({"ANN", 5000});
  EXPECT_FALSE(saved.written);
  EXPECT_EQ(saved.problem.text(), "cannot write it (Permission denied)" + naming(path));
  EXPECT_EQ(readBytes(path), fullTableText());
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0444));
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.tmp"));
}

// A leftover temporary file that is a plain file is taken over; a folder there is named.
TEST_F(ScoreFileTest, AFolderInTheTemporaryFilesPlaceIsNamed) {
  const struct {
    const char* name;
    std::string scores;
    const char* temporary;
    std::string problem;
  } cases[] = {
      {"the new file", fullTableText(), "tarnwick.sco.tmp",
       "cannot write it (its temporary file \"tarnwick.sco.tmp\" is in the way)" + naming(path)},
      {"the damaged file's copy", "\"ANN\",lots\r\n", "tarnwick.sco.bad.tmp",
       "cannot keep a copy of the damaged file (its temporary file \"tarnwick.sco.bad.tmp\" is "
       "in the way)" +
           naming(path)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.scores);
    std::filesystem::create_directory(dir / c.temporary);
    writeBytes(dir / c.temporary / "kept", "x");
    const SaveResult saved = file.save({"BEN", 5000});
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.problem.text(), c.problem);
    EXPECT_EQ(readBytes(path), c.scores);
    EXPECT_EQ(readBytes(dir / c.temporary / "kept"), "x");  // a folder is never emptied
    std::filesystem::remove_all(dir / c.temporary);
  }
}

// Another game holds the file: the wait is told, first once, and the hook may end it.
TEST_F(ScoreFileTest, TheWaitForAnotherGamesLockIsToldAndCanBeEnded) {
  writeBytes(path, fullTableText());
  writeBytes(file.lockPath(), "");
  const int other = ::open(file.lockPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  struct Stopped {};
  std::vector<bool> calls;
  EXPECT_THROW(file.save({"ANN", 5000},
                         [&](bool first) {
                           calls.push_back(first);
                           if (calls.size() == 3) throw Stopped{};
                         }),
               Stopped);
  EXPECT_EQ(calls, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(readBytes(path), fullTableText());

  // The other game finishes meanwhile: the save goes through, the wait told once at first.
  calls.clear();
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::flock(other, LOCK_UN);
  });
  const SaveResult saved = file.save({"ANN", 5000}, [&](bool first) { calls.push_back(first); });
  finisher.join();
  ::close(other);
  EXPECT_TRUE(saved.written) << describe(saved);
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), true), 1);
}

// A score file that is a link is a table shared with another folder: it stays shared.
TEST_F(ScoreFileTest, ALinkedScoreFileReplacesTheTableItLeadsTo) {
  TempDir shared;
  const std::filesystem::path table = shared / "tarnwick.sco";
  writeBytes(table, fullTableText());
  std::filesystem::create_symlink(table, path);

  EXPECT_EQ(file.read().entries.size(), 10u);
  const SaveResult saved = file.save({"ANN", 5000});
  ASSERT_TRUE(saved.written) << describe(saved);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(file.read().entries.front(), (ScoreEntry{"ANN", 5000}));
  EXPECT_EQ(ScoreFile(table).read().entries.front(), (ScoreEntry{"ANN", 5000}));
  // The lock is the shared table's, so games in both folders take turns.
  EXPECT_TRUE(std::filesystem::exists(shared / "tarnwick.sco.lock"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.lock"));
  EXPECT_FALSE(std::filesystem::exists(shared / "tarnwick.sco.tmp"));
}

// A link that leads to anything but a clean score table never turns the game on that file.
TEST_F(ScoreFileTest, ALinkToWhatIsNotACleanScoreFileIsNeverWrittenThrough) {
  TempDir elsewhere;
  const std::filesystem::path target = elsewhere / "notes.txt";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string problem;
  } cases[] = {
      {"a text file", [&] { writeBytes(target, "# my notes\nexport PATH=/usr/bin\n"); },
       "a link to a file that is not a clean score file" + naming(path)},
      {"a damaged score file", [&] { writeBytes(target, "\"ANN\",lots\r\n"); },
       "a link to a file that is not a clean score file" + naming(path)},
      {"nothing", [] {}, "a link that leads nowhere" + naming(path)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    std::filesystem::remove(path);
    c.make();
    std::filesystem::create_symlink(target, path);
    const bool existed = std::filesystem::exists(target);
    const std::string before = existed ? readBytes(target) : "";
    const SaveResult saved = file.save({"ANN", 5000});
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.problem.text(), c.problem);
    EXPECT_EQ(std::filesystem::exists(target), existed);
    if (existed) {
      EXPECT_EQ(readBytes(target), before);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "notes.txt.bad"));
  }
}

// Permission faults, seen by a user that permissions apply to.
class PermissionTest : public ScoreFileTest {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir.path().c_str(), NobodyId, NobodyId), 0);
    }
    writeBytes(path, fullTableText());
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0);
    }
  }

  // Saves as the unprivileged user; the file must be left exactly as it was.
  void expectNotSaved(const std::string& problem) {
    const std::string before = readBytes(path);
    const ChildResult child = runInChild(
        [&] {
          const SaveResult saved = file.save({"ANN", 5000});
          return saved.written ? std::string("written") : saved.problem.text();
        },
        true);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.output, problem);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.tmp"));
  }
};

TEST_F(PermissionTest, AReadOnlyFileIsLeftAlone) {
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  expectNotSaved("cannot write it (Permission denied)" + naming(path));
}

TEST_F(PermissionTest, AReadOnlyFolderWithoutALockFile) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  expectNotSaved("cannot open the lock (Permission denied)" + naming(file.lockPath()));
}

TEST_F(PermissionTest, AReadOnlyFolderWithALockFile) {
  writeBytes(file.lockPath(), "");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.lockPath().c_str(), NobodyId, NobodyId), 0);
  }
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  expectNotSaved("cannot write it (Permission denied)" + naming(path));
}

TEST_F(PermissionTest, ALockFileThatOnlyAllowsReadingStillLocks) {
  writeBytes(file.lockPath(), "");  // made by another user, readable by all
  std::filesystem::permissions(file.lockPath(), std::filesystem::perms(0444));
  const ChildResult child = runInChild(
      [&] {
        const SaveResult saved = file.save({"ANN", 5000});
        return saved.written ? std::string("written") : saved.problem.text();
      },
      true);
  EXPECT_EQ(child.output, "written");
  EXPECT_EQ(file.read().entries.front(), (ScoreEntry{"ANN", 5000}));
}

TEST_F(PermissionTest, AnUnreadableFileIsNeverWrittenOver) {
  std::filesystem::permissions(path, std::filesystem::perms(0200));
  const ChildResult child = runInChild(
      [&] {
        const ScoreFileRead read = file.read();
        return read.status == ReadStatus::Unreadable ? read.problem.text() : std::string("read");
      },
      true);
  EXPECT_EQ(child.output, "cannot open it (Permission denied)" + naming(path));
  expectNotSaved("cannot open it (Permission denied)" + naming(path));
}

TEST_F(ScoreFileTest, AWriteCutOffByAFileSizeLimitLeavesTheOldFile) {
  const std::string before = fullTableText();
  writeBytes(path, before);
  // The child does not ignore SIGXFSZ itself: the save must not let the signal end it.
  const ChildResult child = runInChild([&] {
    const rlimit limit{40, 40};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    const SaveResult saved = file.save({"ANN", 5000});
    return saved.written ? std::string("written") : saved.problem.text();
  });
  EXPECT_EQ(child.status, 0) << "the child was ended by a signal";
  EXPECT_EQ(child.output, "cannot write it (File too large)" + naming(path));
  EXPECT_EQ(readBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.tmp"));
}

TEST_F(ScoreFileTest, AWriterKilledWhileWritingLeavesTheOldOrTheNewFile) {
  writeBytes(path, fullTableText());
  constexpr int Rounds = 6;
  constexpr long MaxReads = 200000;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t writer = ::fork();
    if (writer == 0) {
      // Every save takes slot 1 with a new name, so every write changes the file.
      for (int n = 0;; ++n) {
        file.save({"W" + std::to_string(round) + "-" + std::to_string(n), 2000.0f + 10.0f * n});
      }
    }
    ASSERT_GT(writer, 0);
    // Read while it writes: every version seen is whole; stop after a few changes.
    std::string last = readBytes(path);
    int changes = 0;
    int torn = 0;
    for (long reads = 0; reads < MaxReads && changes < 3 + round; ++reads) {
      const ScoreFileRead read = file.read();
      if (read.status != ReadStatus::Clean || read.entries.size() != 10u) ++torn;
      if (read.bytes != last) {
        ++changes;
        last = read.bytes;
      }
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(changes, 0) << "the writer never wrote";
    const ScoreFileRead after = file.read();
    ASSERT_EQ(after.status, ReadStatus::Clean);
    HallOfFame table;
    for (int i = 1; i <= TableSize; ++i) table[i] = after.entries[i - 1];
    EXPECT_EQ(after.bytes, formatScoreText(table));  // exactly as the game writes it
  }
  // A temporary file left by a kill is taken over by the next writer.
  const SaveResult saved = file.save({"LAST", 1e9f});
  EXPECT_TRUE(saved.written) << describe(saved);
  EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.sco.tmp"));
}

TEST_F(ScoreFileTest, TenGamesEndingAtOnceLoseNoEntry) {
  constexpr int Games = 10;
  constexpr int Rounds = 3;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(path);
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> games;
    for (int g = 0; g < Games; ++g) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        // Each game reads the table and qualifies, then "types its name" while the others
        // do the same; all of them save at once.
        const bool qualifies = file.read().entries.size() < 10u;
        char byte = 1;
        ssize_t ignored = ::write(ready[1], &byte, 1);
        ignored = ::read(go[0], &byte, 1);  // returns when the parent closes the pipe
        (void)ignored;
        const SaveResult saved = file.save({"P" + std::to_string(g), 100.0f * (g + 1)});
        ::_exit(qualifies && saved.written ? 0 : 1);
      }
      ASSERT_GT(pid, 0);
      games.push_back(pid);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte;
    for (int g = 0; g < Games; ++g) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(go[1]);
    ::close(ready[0]);
    for (pid_t pid : games) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "game " << pid;
    }
    const ScoreFileRead read = file.read();
    ASSERT_EQ(read.status, ReadStatus::Clean);
    ASSERT_EQ(read.entries.size(), 10u);
    for (int g = 0; g < Games; ++g) {
      EXPECT_EQ(read.entries[static_cast<std::size_t>(Games - 1 - g)],
                (ScoreEntry{"P" + std::to_string(g), 100.0f * (g + 1)}));
    }
  }
}

}  // namespace
}  // namespace tarnwick::halloffame
