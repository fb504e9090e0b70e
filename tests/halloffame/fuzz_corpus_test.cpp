// Replays the score-file fuzzer's corpus through the reader in every normal build.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/score_file_property.h"
#include "support/temp_dir.h"

namespace tarnwick::halloffame {
namespace {

// Feeds the bytes of each regular file directly inside the corpus folder to the fuzzer's own
// property check, naming the file when it fails.
TEST(ScoreFileCorpus, EveryCorpusFileReadsSoundly) {
  const std::filesystem::path corpus =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "score_file";
  // Stops here if the folder is missing, before directory_iterator would throw on it.
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string bytes = testing::readBytes(item.path());
    EXPECT_EQ(checkScoreText(bytes), "") << item.path().filename();
  }
  // Without this, a folder with no files would pass unchecked.
  EXPECT_GT(files, 0) << "empty corpus";
}

}  // namespace
}  // namespace tarnwick::halloffame
