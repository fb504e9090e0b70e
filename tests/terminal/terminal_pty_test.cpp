// The terminal backend on a pty the test owns: keys as its terminfo decoder reads them for
// each terminal type, the terminal restored after every way of ending, suspend, resize and the
// frozen clock.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "terminal/pty_session.h"

namespace tarnwick::testing {
namespace {

const std::string Probe = TARNWICK_PROBE;

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;  // hex of each key
};

// What each terminal sends for the keys the game uses (application mode, since the backend
// turns the keypad on), and the keys the game must see.
std::vector<KeyCase> keyCases(const std::string& term) {
  std::vector<KeyCase> cases = {
      {"digits", "0123456789", {"30", "31", "32", "33", "34", "35", "36", "37", "38", "39"}},
      {"letters", "sSq", {"73", "53", "71"}},
      {"Enter", "\r", {"0d"}},
      {"Backspace", "\x7F", {"08"}},
      {"Escape", "\033", {"1b"}},
      {"UTF-8", "\xC3\xA9\xE2\x82\xAC", {"82", "3f"}},
      {"Shift+Home", "\033[1;2H", {"37"}},
      {"Shift+Up", "\033[1;2A", {"38"}},
      {"Shift+PgUp", "\033[5;2~", {"39"}},
      {"Shift+Left", "\033[1;2D", {"34"}},
      {"Shift+Right", "\033[1;2C", {"36"}},
      {"Shift+End", "\033[1;2F", {"31"}},
      {"Shift+Down", "\033[1;2B", {"32"}},
      {"Shift+PgDn", "\033[6;2~", {"33"}},
      {"keypad in application mode with Num Lock on", "\033Ow\033Ou\033Op", {"37", "35", "30"}},
      {"Ctrl+Up and F5", "\033[1;5A\033[15~x", {"008d", "003f", "78"}},
      {"F11 F12", "\033[23~\033[24~", {"0085", "0086"}},
      {"Insert Delete", "\033[2~\033[3~", {"0052", "0053"}},
      {"Ctrl+A and Ctrl+2", std::string("\x01\0", 2), {"01", "0003"}},
      {"an unknown sequence types nothing", "\033[99;7Zy", {"79"}},
      {"Ctrl+J", "\n", {"0a"}},
      // Alt with a letter or digit, as ESC and it, or with the eighth bit set (raw bytes in
      // UTF-8: a byte that starts no character, or a lead cut off).
      {"Alt+X Alt+Shift+Z Alt+5", "\033x\033Z\0335", {"002d", "002c", "007c"}},
      {"Meta+x Meta+a", "\xF8\xE1", {"002d", "001e"}},
      {"Alt+minus is Escape and the minus", "\033-", {"1b", "2d"}},
  };
  if (term == "linux") {
    cases.push_back({"cursor keys", "\033[A\033[B\033[C\033[D", {"0048", "0050", "004d", "004b"}});
    cases.push_back(
        {"Home End PgUp PgDn", "\033[1~\033[4~\033[5~\033[6~", {"0047", "004f", "0049", "0051"}});
    cases.push_back({"keypad 5", "\033[G", {"004c"}});
    cases.push_back({"F1 F5 F6", "\033[[A\033[[E\033[17~", {"003b", "003f", "0040"}});
    cases.push_back({"Shift+F3 Shift+F10", "\033[25~\033[34~", {"0056", "005d"}});
  } else if (term == "rxvt") {
    cases.push_back({"cursor keys", "\033[A\033[B\033[C\033[D", {"0048", "0050", "004d", "004b"}});
    cases.push_back({"Home End", "\033[7~\033[8~", {"0047", "004f"}});
    cases.push_back({"F1 F4", "\033[11~\033[14~", {"003b", "003e"}});
    cases.push_back({"Shift+F3 Shift+F11", "\033[25~\033[23$", {"0056", "0087"}});
    cases.push_back({"Ctrl+F1 Ctrl+Shift+F1", "\033[11^\033[11@", {"005e", "005e"}});
    cases.push_back({"Ctrl+Up Ctrl+Insert", "\033Oa\033[2^", {"008d", "0092"}});
    cases.push_back({"Shift+Up Shift+Delete", "\033[a\033[3$", {"38", "2e"}});
  } else {
    cases.push_back({"cursor keys", "\033OA\033OB\033OC\033OD", {"0048", "0050", "004d", "004b"}});
    cases.push_back({"PgUp PgDn", "\033[5~\033[6~", {"0049", "0051"}});
  }
  if (term.rfind("xterm", 0) == 0) {
    cases.push_back({"Home End", "\033OH\033OF", {"0047", "004f"}});
    cases.push_back({"keypad 5", "\033OE", {"004c"}});
  }
  if (term == "tmux-256color" || term == "screen") {
    cases.push_back({"Home End", "\033[1~\033[4~", {"0047", "004f"}});
    cases.push_back({"keypad Enter", "\033OM", {"0d"}});
  }
  if (term != "linux" && term != "rxvt") {
    cases.push_back({"F1..F4", "\033OP\033OQ\033OR\033OS", {"003b", "003c", "003d", "003e"}});
    cases.push_back({"Shift+F1 Shift+F5", "\033[1;2P\033[15;2~", {"0054", "0058"}});
    cases.push_back({"Ctrl+F1 Ctrl+F12", "\033[1;5P\033[24;5~", {"005e", "008a"}});
    cases.push_back({"Alt+F4 Alt+F10", "\033[1;3S\033[21;3~", {"006b", "0071"}});
    cases.push_back({"Ctrl+Left Alt+PgDn", "\033[1;5D\033[6;3~", {"0073", "00a1"}});
    cases.push_back({"Shift+Tab", "\033[Z", {"000f"}});
  }
  return cases;
}

class KeysThroughTerminfo : public ::testing::TestWithParam<std::string> {};

TEST_P(KeysThroughTerminfo, EachTerminalsSequencesGiveTheGamesKeys) {
  const std::string term = GetParam();
  const std::string log = tempPath("keys_" + term);
  std::remove(log.c_str());
  PtySession session({Probe, "keys", log}, term);
  ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); })) << term;
  std::size_t seen = 1;
  for (const KeyCase& c : keyCases(term)) {
    session.type(c.bytes);
    if (c.bytes.back() == '\033') session.pump(0.1);  // the lone Escape's delay
    session.type("!");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.pumpUntil([&] {
      lines = readLines(log);
      return !lines.empty() && lines.back() == "--";
    })) << term
        << ": " << c.name;
    const std::vector<std::string> got(lines.begin() + static_cast<long>(seen), lines.end() - 1);
    EXPECT_EQ(got, c.keys) << term << ": " << c.name;
    seen = lines.size();
    // A fresh marker for the next case.
    std::ofstream(log, std::ios::app) << "";
    session.type("\r");
    ASSERT_TRUE(session.pumpUntil([&] { return readLines(log).size() > seen; }));
    seen = readLines(log).size();
  }
  session.type("#");
  EXPECT_EQ(session.waitForEnd(), 0) << term;
  std::remove(log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysThroughTerminfo,
                         ::testing::Values("xterm", "xterm-256color", "tmux-256color", "screen",
                                           "linux", "rxvt"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(TerminalRestore, EveryEndLeavesTheTerminalAsItWas) {
  struct EndCase {
    const char* name;
    const char* mode;
    std::function<void(PtySession&)> end;
    int signal;  // 0: a normal exit with status 0
  };
  const std::vector<EndCase> cases = {
      {"q", "wait", [](PtySession& s) { s.type("q"); }, 0},
      {"Ctrl+C", "wait", [](PtySession& s) { s.type("\x03"); }, SIGINT},
      {"SIGINT", "wait", [](PtySession& s) { kill(s.pid(), SIGINT); }, SIGINT},
      {"SIGTERM", "wait", [](PtySession& s) { kill(s.pid(), SIGTERM); }, SIGTERM},
      {"SIGHUP", "wait", [](PtySession& s) { kill(s.pid(), SIGHUP); }, SIGHUP},
      {"Ctrl+\\", "wait", [](PtySession& s) { s.type("\x1C"); }, SIGQUIT},
      {"a crash", "crash", [](PtySession&) {}, SIGSEGV},
      {"an abort", "abort", [](PtySession&) {}, SIGABRT},
  };
  for (const EndCase& c : cases) {
    const std::string log = tempPath("restore");
    std::remove(log.c_str());
    PtySession session({Probe, c.mode, log}, "xterm-256color");
    ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); })) << c.name;
    ASSERT_FALSE(sameSettings(session.settings(), session.initialSettings()))
        << c.name << ": the probe did not change the terminal settings";
    c.end(session);
    const int status = session.waitForEnd();
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " " << status;
    } else if (c.signal == SIGSEGV && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      // Under AddressSanitizer the crash ends in its report and its exit status.
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " " << status;
    }
    EXPECT_TRUE(sameSettings(session.settings(), session.initialSettings())) << c.name;
    expectRestoredOutput(session.output(), c.name);
    std::remove(log.c_str());
  }
}

TEST(TerminalRestore, TheLastFrameStaysAfterANormalEnd) {
  const std::string log = tempPath("frame");
  PtySession session({Probe, "wait", log}, "xterm-256color");
  ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); }));
  session.type("q");
  ASSERT_EQ(session.waitForEnd(), 0);
  const std::string& out = session.output();
  const auto leave = out.rfind("\033[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(out.find("waiting\r\n", leave), std::string::npos) << "the last frame is not printed";
  std::remove(log.c_str());
}

TEST(TerminalSession, NoTerminalGivesAMessageAndStatus2) {
  const std::string err = tempPath("stderr");
  const std::string command = Probe + " wait </dev/null >/dev/null 2>" + err;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("needs a terminal"), std::string::npos) << text.str();
  std::remove(err.c_str());
}

// A terminal type that cannot draw the screen is refused as an unknown one is, before
// anything is sent to it; one that scrolls by inserting and deleting lines will do.
TEST(TerminalSession, ATerminalThatCannotDrawTheScreenIsRefusedWithStatus2) {
  struct TermCase {
    const char* term;
    const char* says;  // empty: the game runs
  };
  const TermCase cases[] = {
      {"dumb",
       "(TERM=\"dumb\", which cannot move the cursor, clear the screen or scroll part of the "
       "screen): set TERM"},
      {"vt52", "(TERM=\"vt52\", which cannot scroll part of the screen): set TERM"},
      {"no-such-terminal", "(TERM=\"no-such-terminal\"): set TERM"},
      {"\x1b]0;PWNED\x07", "(TERM=\"\\x1b]0;PWNED\\x07\"): set TERM"},  // named quoted
      {"ansi", ""},
  };
  for (const TermCase& c : cases) {
    PtySession session({TARNWICK_BINARY, "--mute"}, c.term);
    if (*c.says == '\0') {
      ASSERT_TRUE(session.pumpUntil([&] {
        return session.output().find("Choose one:") != std::string::npos;
      })) << c.term
          << ": " << session.output();
      session.type("q");
      EXPECT_EQ(session.waitForEnd(), 0) << c.term;
      continue;
    }
    const int status = session.waitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.term << " " << status;
    const std::string& out = session.output();
    EXPECT_NE(out.find("tarnwick cannot drive this terminal"), std::string::npos) << c.term << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.term << ": " << out;
    EXPECT_EQ(out.find('\033'), std::string::npos) << c.term << ": something was drawn: " << out;
    EXPECT_TRUE(sameSettings(session.settings(), session.initialSettings())) << c.term;
  }
}

// The game itself on a pty, its keys typed as terminals send them: Alt as ESC and the
// letter or with the eighth bit set, Ctrl+J as the line feed. The recording holds the PC's
// keys; the pit goes on; on the escape summary Alt+Y plays again.
TEST(TerminalSession, AltLettersAndCtrlJReachTheGameAsThePcsKeys) {
  const std::string recording = tempPath("alt.replay"), scores = tempPath("alt.sco");
  std::remove(recording.c_str());
  std::remove(scores.c_str());
  PtySession session({TARNWICK_BINARY, "--mute", "--record", recording, "--scores", scores},
                     "xterm-256color");
  auto shows = [&](const char* text, std::size_t from) {
    return session.pumpUntil(
        [&] { return session.output().find(text, from) != std::string::npos; });
  };
  // The recording's key lines so far.
  auto keyLines = [&] {
    std::vector<std::string> keys;
    for (const std::string& line : readLines(recording)) {
      if (line.starts_with("key ")) keys.push_back(line);
    }
    return keys;
  };
  // Types `bytes` and waits for the game to read one more key.
  auto press = [&](const std::string& bytes) {
    const std::size_t before = keyLines().size();
    session.type(bytes);
    return session.pumpUntil([&] { return keyLines().size() > before; });
  };
  ASSERT_TRUE(shows("Choose one:", 0)) << session.output();
  ASSERT_TRUE(press("s"));
  ASSERT_TRUE(shows("SCORE", 0));
  const std::size_t inPit = session.output().size();
  ASSERT_TRUE(press("\033x"));  // Alt+X as ESC and the letter
  ASSERT_TRUE(press("\xF8"));   // Meta+x, the eighth bit set: a byte that starts no character
  ASSERT_TRUE(press("\0331"));  // Alt+1
  ASSERT_TRUE(press("\n"));     // Ctrl+J
  session.pump(0.2);
  EXPECT_EQ(session.output().find("escape again", inPit), std::string::npos) << "the pit was left";

  ASSERT_TRUE(press("\033"));  // Escape alone: the summary
  ASSERT_TRUE(shows("escape again", inPit));
  const std::size_t atSummary = session.output().size();
  ASSERT_TRUE(press("\033y"));  // Alt+Y plays again
  ASSERT_TRUE(shows("SCORE", atSummary)) << "no new game";
  const std::size_t newGame = session.output().size();
  ASSERT_TRUE(press("\033"));
  ASSERT_TRUE(shows("escape again", newGame));
  session.type("\033");
  EXPECT_EQ(session.waitForEnd(), 0);
  EXPECT_EQ(keyLines(), (std::vector<std::string>{"key \"s\"", "key ext 45", "key ext 45",
                                                  "key ext 120", "key \"\\x0a\"", "key esc",
                                                  "key ext 21", "key esc", "key esc"}));
  std::remove(recording.c_str());
  std::remove(scores.c_str());
}

// The clock of the probe in clock mode after each key ("ready" line first).
std::vector<double> clockReadings(const std::string& log) {
  std::vector<double> readings;
  for (const std::string& line : readLines(log)) {
    readings.push_back(std::stod(line.rfind("ready ", 0) == 0 ? line.substr(6) : line));
  }
  return readings;
}

TEST(TerminalSession, CtrlZRestoresStopsAndRedrawsWithTheClockFrozen) {
  const std::string log = tempPath("suspend");
  std::remove(log.c_str());
  PtySession session({Probe, "clock", log}, "xterm-256color", 25, 80, "C.UTF-8", true);
  ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); }));
  session.type("k");
  ASSERT_TRUE(session.pumpUntil([&] { return readLines(log).size() == 2; }));
  session.type("\x1A");
  ASSERT_TRUE(session.waitForJobStop());
  session.pump(0.05);
  EXPECT_TRUE(sameSettings(session.settings(), session.initialSettings()));
  expectRestoredOutput(session.output(), "stopped");
  const std::size_t before = session.output().size();
  session.pump(0.4);  // stopped: its clock must not run meanwhile
  kill(session.programPid(), SIGCONT);
  ASSERT_TRUE(session.pumpUntil([&] {
    return session.output().find("clock", before) != std::string::npos;
  })) << "no redraw after the stop";
  session.type("k");
  ASSERT_TRUE(session.pumpUntil([&] { return readLines(log).size() == 3; }));
  const std::vector<double> t = clockReadings(log);
  EXPECT_LT(t[2] - t[1], 0.3) << "the clock ran while the game was stopped";
  session.type("#");
  EXPECT_EQ(session.waitForEnd(), 0);
  std::remove(log.c_str());
}

// A turn polls for a key and discards the rest right after a wait that timed out with
// nothing typed: those polls must not read the terminal again, while a key typed between
// turns is still read. 100 turns made about 300 reads when each poll read.
TEST(TerminalSession, TurnsReadTheTerminalOnlyWhenTheWaitSawInput) {
  const std::string log = tempPath("turns");
  std::remove(log.c_str());
  PtySession session({Probe, "turns", log}, "xterm-256color");
  ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); }));
  session.type("abc");
  std::vector<std::string> lines;
  ASSERT_TRUE(session.pumpUntil([&] {
    lines = readLines(log);
    return !lines.empty() && lines.back().rfind("reads ", 0) == 0;
  }));
  const std::vector<std::string> keys(lines.begin() + 1, lines.end() - 1);
  EXPECT_EQ(keys, (std::vector<std::string>{"61", "62", "63"}));
  // The key's own read and the polls until the next quiet wait; a rare slow turn (the
  // process put aside for long after its wait) may read once more.
  const long reads = std::stol(lines.back().substr(6));
  EXPECT_GE(reads, 1);
  EXPECT_LE(reads, 10) << "turns read the terminal after waits that saw nothing";
  session.type("q");
  EXPECT_EQ(session.waitForEnd(), 0);
  std::remove(log.c_str());
}

TEST(TerminalSession, TooSmallShowsWhatIsNeededAndFreezesTheClockUntilItFits) {
  const std::string log = tempPath("small");
  std::remove(log.c_str());
  PtySession session({Probe, "clock", log}, "xterm-256color", 24, 80);
  ASSERT_TRUE(session.pumpUntil([&] { return !readLines(log).empty(); }));
  ASSERT_TRUE(session.pumpUntil([&] {
    return session.output().find("80 columns by 25 rows") != std::string::npos;
  })) << session.output();
  EXPECT_NE(session.output().find("This one has 80 columns by 24 rows: 1 row short."),
            std::string::npos);
  EXPECT_NE(session.output().find("Ctrl-C leaves the game."), std::string::npos);
  session.type("k");  // a key at a game that cannot be seen is dropped
  session.pump(0.3);
  EXPECT_EQ(readLines(log).size(), 1u);
  const std::size_t before = session.output().size();
  session.resize(25, 80);
  ASSERT_TRUE(session.pumpUntil([&] {
    return session.output().find("clock", before) != std::string::npos;
  })) << "no redraw once it fits";
  session.type("k");
  ASSERT_TRUE(session.pumpUntil([&] { return readLines(log).size() == 2; }));
  const std::vector<double> t = clockReadings(log);
  EXPECT_LT(t[1] - t[0], 0.25) << "the clock ran while the terminal was too small";
  // Smaller again while running, then large: redrawn both times.
  session.resize(20, 70);
  ASSERT_TRUE(session.pumpUntil([&] {
    return session.output().find("70 columns by 20 rows") != std::string::npos;
  })) << session.output();
  session.resize(30, 100);
  const std::size_t later = session.output().size();
  ASSERT_TRUE(session.pumpUntil(
      [&] { return session.output().find("clock", later) != std::string::npos; }));
  session.type("#");
  EXPECT_EQ(session.waitForEnd(), 0);
  std::remove(log.c_str());
}

}  // namespace
}  // namespace tarnwick::testing
