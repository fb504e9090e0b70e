// Watching a replay in a real terminal (the game's binary on a pty): + steps the speed up to
// as fast as it goes, to the same last screen as headless; Space holds it; Escape or Q stops
// it with status 0 and the terminal's rows left the game's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "console/headless_backend.h"
#include "run/options.h"
#include "run/session.h"
#include "terminal/pty_session.h"

namespace tarnwick::terminal {
namespace {

using tarnwick::testing::PtySession;

const std::string Golden =
    (std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays" / "completed_pit.replay")
        .string();

// The last screen as the terminal prints it when it gives itself back: each row's trailing
// blanks dropped, the blank rows at the end too.
std::string printedLastScreen(const std::string& screen) {
  std::string text;
  std::size_t kept = 0;
  for (std::size_t start = 0; start < screen.size();) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    std::string row = screen.substr(start, end - start);
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
    if (!row.empty()) kept = text.size();
    start = end + 1;
  }
  return text.substr(0, kept);
}

std::string headlessLastScreen() {
  run::Options options;
  options.replay = Golden;
  options.mute = true;
  run::Session session(options);
  console::HeadlessBackend backend;
  session.play(backend, {});
  return printedLastScreen(session.lastScreen().toText());
}

// What the program wrote, line ends as it wrote them once the terminal was its own again.
std::string withoutReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class TerminalWatch : public ::testing::Test {
 protected:
  TerminalWatch()
      : session_({TARNWICK_BINARY, "--replay", Golden, "--terminal", "--mute"}, "xterm-256color") {}
  // Until the replay's pit is on the screen.
  void waitForThePit() {
    ASSERT_TRUE(session_.pumpUntil([&] {
      return session_.output().find("SCORE") != std::string::npos;
    })) << session_.output();
  }
  PtySession session_;
};

TEST_F(TerminalWatch, PlusToFlatOutEndsOnTheHeadlessScreen) {
  waitForThePit();
  session_.type("++++");  // x2, x4, x8, as fast as it goes: the 29 s run in a moment
  const int status = session_.waitForEnd(20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string out = withoutReturns(session_.output());
  const std::string last = headlessLastScreen();
  EXPECT_TRUE(out.ends_with(last)) << "the last screen printed is not the headless one:\n"
                                   << out.substr(out.size() - std::min(out.size(), last.size()));
}

TEST_F(TerminalWatch, SpaceHoldsTheScreenUntilQStops) {
  waitForThePit();
  session_.type(" ");
  session_.pump(0.3);  // what was on its way when Space came
  const std::size_t atPause = session_.output().size();
  session_.pump(0.5);  // a dozen turns at x1
  EXPECT_EQ(session_.output().size(), atPause) << "the replay drew on while paused";
  session_.type("q");
  const int status = session_.waitForEnd(10);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalWatchStop, EscapeOrQStopsItWithStatusZero) {
  for (const char* key : {"\033", "q", "Q"}) {
    PtySession session({TARNWICK_BINARY, "--replay", Golden, "--terminal", "--mute"},
                       "xterm-256color");
    ASSERT_TRUE(
        session.pumpUntil([&] { return session.output().find("SCORE") != std::string::npos; }));
    session.type(key);
    const int status = session.waitForEnd(10);
    ASSERT_TRUE(WIFEXITED(status)) << key;
    EXPECT_EQ(WEXITSTATUS(status), 0) << key;
    EXPECT_FALSE(withoutReturns(session.output()).ends_with(headlessLastScreen()))
        << key << ": it played on to its end";
  }
}

}  // namespace
}  // namespace tarnwick::terminal
