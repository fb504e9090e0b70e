// The golden replays of tests/replays, played by the real binary: each must print exactly
// its expected final screen and score. Recorded by tests/e2e/tools/regenerate_replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/binary_run.h"

namespace tarnwick::testing {
namespace {

const std::filesystem::path Goldens =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";
constexpr const char* RegenerateHint =
    "\nIf this change of behaviour is meant, record the goldens again: "
    "build/tests/regenerate_replays --write";

// A directory iterator gives no fixed order, so the sort keeps runs and their failure lists
// comparable. With no replays the result is empty and the playing test's loop checks nothing; the
// list of names in EveryCaseIsCheckedIn fails then.
std::vector<std::filesystem::path> goldenReplays() {
  std::vector<std::filesystem::path> replays;
  for (const auto& entry : std::filesystem::directory_iterator(Goldens)) {
    if (entry.path().extension() == ".replay") replays.push_back(entry.path());
  }
  std::sort(replays.begin(), replays.end());
  return replays;
}

TEST(GoldenReplays, EveryCaseIsCheckedIn) {
  std::set<std::string> names;
  for (const auto& replay : goldenReplays()) {
    names.insert(replay.stem().string());
    // replace_extension changes the path it is called on, hence the copy: escape.replay is looked
    // up as escape.out.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(replay).replace_extension(".out")))
        << replay << " has no expected output beside it";
  }
  // These names are the least that must be there; a further replay is played without being listed,
  // but still needs its .out file.
  for (const char* name :
       {"completed_pit", "lost_ship_spare", "bonus_ship", "hall_of_fame", "escape", "long_run"}) {
    EXPECT_TRUE(names.count(name)) << "missing golden replay " << name;
  }
}

// Played in a folder holding a score file of its own, which the replay must leave alone.
TEST(GoldenReplays, PlayHeadlessToTheirExpectedScreenAndScore) {
  TempDir cwd;
  // Written and read back as bytes, so that even a changed line end shows. It is written once for
  // the whole loop: after a replay that altered it, the later ones fail this check too.
  const std::string sentinel = "\"KEEP\",123\r\n";
  { std::ofstream(cwd / "tarnwick.sco", std::ios::binary) << sentinel; }
  for (const auto& replay : goldenReplays()) {
    SCOPED_TRACE(replay.filename().string());
    const std::string expected = readBytes(std::filesystem::path(replay).replace_extension(".out"));
    const BinaryResult result =
        runTarnwick({"--replay", replay.string(), "--headless"}, cwd.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected) << RegenerateHint;
    EXPECT_EQ(readBytes(cwd / "tarnwick.sco"), sentinel) << "a replay wrote the real score file";
  }
  // The one entry is tarnwick.sco itself; a lock file left beside it would make two. The captured
  // stdout and stderr do not count, since runTarnwick keeps them in a folder of its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd.path()), {}), 1)
      << "a replay left files behind";
}

}  // namespace
}  // namespace tarnwick::testing
