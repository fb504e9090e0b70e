// Replays the replay-file fuzzer's corpus through the reader, the recorder and a headless
// run in every normal build: the hostile inputs the fuzzer found stay fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/replay_file_property.h"
#include "support/temp_dir.h"

namespace tarnwick::replay {
namespace {

TEST(ReplayFileCorpus, EveryCorpusFileReadsSoundly) {
  const std::filesystem::path corpus =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "replay_file";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(checkReplayText(testing::readBytes(item.path())), "") << item.path().filename();
  }
  EXPECT_GT(files, 0) << "empty corpus";
}

}  // namespace
}  // namespace tarnwick::replay
