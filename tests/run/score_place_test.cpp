// Where the hall of fame's file is, for each option and environment.
#include "run/score_place.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarnwick::run {
namespace {

// Checks which score file path follows from the options and the environment. environmentOf wraps a
// map in a reader, which the tests pass to scoreFilePath or userDataFolder, so each case states
// its own variables. A table covers the choice between the options and the fallbacks, and a last
// test looks at the folder found when no variable is set.
EnvironmentReader environmentOf(std::map<std::string, std::string> variables) {
  // The map is captured by value because the returned reader outlives the parameter.
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    // An unset variable gives nullopt and a variable set to nothing gives "". The empty
    // XDG_DATA_HOME row depends on that difference.
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ScorePlace, EachOptionAndEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> scores;
    bool userScores;
    std::map<std::string, std::string> environment;
    std::string path;
  };
  // The first two rows set XDG_DATA_HOME to show that it has no say without --user-scores. "/data"
  // leads to /data/tarnwick/tarnwick.sco, while the fallback to HOME puts .local/share in between.
  const Case cases[] = {
      {"no option", std::nullopt, false, {{"XDG_DATA_HOME", "/x"}}, "tarnwick.sco"},
      {"--scores", "some/where.sco", false, {{"XDG_DATA_HOME", "/x"}}, "some/where.sco"},
      {"--user-scores, XDG_DATA_HOME",
       std::nullopt,
       true,
       {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ann"}},
       "/data/tarnwick/tarnwick.sco"},
      {"--user-scores, no XDG_DATA_HOME",
       std::nullopt,
       true,
       {{"HOME", "/home/ann"}},
       "/home/ann/.local/share/tarnwick/tarnwick.sco"},
      {"--user-scores, an empty XDG_DATA_HOME is ignored",
       std::nullopt,
       true,
       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}},
       "/home/ann/.local/share/tarnwick/tarnwick.sco"},
      {"--user-scores, a relative XDG_DATA_HOME is ignored",
       std::nullopt,
       true,
       {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann"}},
       "/home/ann/.local/share/tarnwick/tarnwick.sco"},
  };
  for (const Case& c : cases) {
    Options options;
    if (c.scores) options.scores = *c.scores;
    options.userScores = c.userScores;
    EXPECT_EQ(scoreFilePath(options, environmentOf(c.environment)).string(), c.path) << c.name;
  }
}

TEST(ScorePlace, WithoutHomeTheDataFolderComesFromThePasswordDatabase) {
  const std::optional<std::filesystem::path> folder = userDataFolder(environmentOf({}));
  ASSERT_TRUE(folder);  // the test runs as a user with a home
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "tarnwick");
  // Only the tail of the path is checked, because the home folder in front of it depends on who
  // runs the test.
  EXPECT_EQ(folder->parent_path().filename(), "share");
}

}  // namespace
}  // namespace tarnwick::run
