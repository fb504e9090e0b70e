// Where a game's score is saved: the file --scores names (its folder made when needed), the
// player's data folder with --user-scores, and nowhere else; "Score not saved" when the folder
// cannot be made. The real binary in tmux, a game lost against the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

// Every regular file under `folder`, relative to it, but the harness's own.
std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(folder).string();
    if (name == "run.sh" || name.starts_with("stty.") || name == "status" || name == "done")
      continue;
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Starts a game, flies it into the left wall until the hall of fame asks for a name, types
// ANN, closes the table and says no to another game. Returns the table's screen.
PaneText loseAGame(TmuxSession& tmux) {
  EXPECT_TRUE(tmux.waitForText("Start")) << "the title menu";
  tmux.typeText("s");
  const bool asked = pollUntil(
      [&] {
        tmux.sendKey("Left");
        return tmux.capture().row(2).find("What is your name") != std::string::npos;
      },
      60.0);
  EXPECT_TRUE(asked) << "no name asked for";
  tmux.typeText("ANN");
  tmux.sendKey("Enter");
  EXPECT_TRUE(tmux.waitForText("Press any key to continue"));
  const PaneText table = tmux.capture();
  tmux.typeText("x");
  EXPECT_TRUE(tmux.waitForText("play again"));
  tmux.typeText("n");
  EXPECT_TRUE(pollUntil([&] { return tmux.programEnded(); }, 10.0)) << "the game did not end";
  return table;
}

TEST(ScorePlace, TheScoreGoesToTheChosenFileAndNowhereElse) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // XDG_DATA_HOME=... is made absolute below
    std::string saved;                     // where the table lands, from the working folder
  };
  const Case cases[] = {
      {"--scores into a folder made for it",
       {"--scores", "new/folder/x.sco"},
       {},
       "new/folder/x.sco"},
      {"--user-scores under XDG_DATA_HOME",
       {"--user-scores"},
       {"XDG_DATA_HOME="},
       "data/tarnwick/tarnwick.sco"},
      {"no option: the current directory", {}, {}, "tarnwick.sco"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir holder;  // the environment's folders must be known before tmux makes its own
    std::vector<std::string> arguments{"--mute"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::vector<std::string> environment;
    for (const std::string& setting : c.environment)
      environment.push_back(setting + (holder / "data").string());
    TmuxSession tmux(TARNWICK_BINARY, arguments, environment);
    ASSERT_TRUE(tmux.started());
    const PaneText table = loseAGame(tmux);
    EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
    EXPECT_NE(table.row(8).find("ANN"), std::string::npos) << "the table shows the entry";
    EXPECT_EQ(table.row(22).find("Score not saved"), std::string::npos) << table.row(22);

    // The saved file is the one chosen, with its lock beside it; nothing else was written.
    const std::filesystem::path saved =
        c.environment.empty() ? tmux.directory() / c.saved : holder / c.saved;
    std::ifstream in(saved);
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(first.starts_with("\"ANN\",")) << saved << " begins " << first;
    const std::filesystem::path where = c.environment.empty() ? tmux.directory() : holder.path();
    const std::string relative = saved.lexically_relative(where).string();
    EXPECT_EQ(filesUnder(where), (std::vector<std::string>{relative, relative + ".lock"}));
    if (!c.environment.empty()) {
      EXPECT_EQ(filesUnder(tmux.directory()), std::vector<std::string>{}) << "nothing in the cwd";
    }
  }
}

TEST(ScorePlace, AFolderThatCannotBeMadeSaysScoreNotSaved) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--scores", "blocked/x.sco"});
  ASSERT_TRUE(tmux.started());
  std::ofstream(tmux.directory() / "blocked") << "a file where the folder should be\n";
  const PaneText table = loseAGame(tmux);
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
  EXPECT_EQ(
      table.row(22).find("Score not saved: cannot make the folder (Not a directory): \"blocked\""),
      0u)
      << table.row(22);
  EXPECT_FALSE(std::filesystem::exists(tmux.directory() / "tarnwick.sco"));
}

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// A hostile folder name on the game's screen: quoted, one row, and nothing in it acts on the
// terminal (the pane's title stays).
TEST(ScorePlace, AHostileFolderNameIsShownQuotedOnTheTable) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string folder = "blocked/\x1b]2;PWNED\x07\r\nx";
  TmuxSession tmux(TARNWICK_BINARY, {"--mute", "--scores", folder + "/t.sco"});
  ASSERT_TRUE(tmux.started());
  std::ofstream(tmux.directory() / "blocked") << "a file where the folder should be\n";
  const std::string title = tmux.paneFormat("#{pane_title}");
  const PaneText table = loseAGame(tmux);
  EXPECT_EQ(tmux.readFile(TmuxSession::StatusFile), "0");
  // Too long for one row: broken at the space before the name.
  EXPECT_EQ(table.text(22, 1, 80),
            padded("Score not saved: cannot make the folder (Not a directory):"));
  EXPECT_EQ(table.text(23, 1, 80), padded("\"blocked/\\x1b]2;PWNED\\x07\\x0d\\x0ax\""));
  EXPECT_EQ(table.text(24, 1, 80), padded(""));
  EXPECT_EQ(tmux.paneFormat("#{pane_title}"), title);
}

}  // namespace
}  // namespace tarnwick::testing
