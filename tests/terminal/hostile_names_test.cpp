// Names from outside (a replay's, a font's, a recording's, an unknown option) that would
// act on a terminal, given to the real binary on a pty: what reaches the terminal holds no
// control byte but the line end, and shows each name in its quoted form.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "terminal/pty_session.h"

namespace tarnwick::testing {
namespace {

const std::string Binary = TARNWICK_BINARY;

// A title change, a clipboard write and a screen clear, then a line end and a return.
const std::string Hostile = "\x1b]0;PWNED\x07\x1b]52;c;SGVsbG8=\x07\x1b[2J\r\nx";
const std::string HostileQuoted = "\\x1b]0;PWNED\\x07\\x1b]52;c;SGVsbG8=\\x07\\x1b[2J\\x0d\\x0ax";

// The bytes that would act on a terminal: all controls but the line end and the return that
// the pty puts before it, DEL, and every byte above ASCII.
std::string controlBytesIn(const std::string& output) {
  std::string found;
  for (char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\r') || byte >= 0x7f) found += c;
  }
  return found;
}

TEST(HostileNames, NoControlByteReachesTheTerminalAndTheNameIsShownQuoted) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string said;  // the message, naming the name quoted
  } cases[] = {
      {"a replay",
       {"--replay", Hostile, "--headless"},
       1,
       "tarnwick: cannot read the replay \"" + HostileQuoted + "\": No such file or directory"},
      {"a replay in the terminal",
       {"--replay", Hostile},
       1,
       "tarnwick: cannot read the replay \"" + HostileQuoted + "\""},
      {"a font",
       {"--window", "--font", Hostile + ".psf"},
       2,
       "font \"" + HostileQuoted + ".psf\": No such file or directory"},
      {"a recording's place",
       {"--record", "/nonexistent/" + Hostile},
       1,
       "tarnwick: cannot write the recording \"/nonexistent/" + HostileQuoted + "\""},
      {"an unknown option",
       {"--" + Hostile},
       2,
       "tarnwick: unknown option \"--" + HostileQuoted + "\"; try --help"},
      {"a word that is no option",
       {"--mute", Hostile},
       2,
       "tarnwick: \"" + HostileQuoted + "\" is not an option; try --help"},
      {"an ambiguous option",
       {"--re" + Hostile + "=x"},
       2,
       "tarnwick: unknown option \"--re" + HostileQuoted + "=x\"; try --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is not the pty, so that no front end takes it: every message goes to
    // the terminal as text. The window has SDL's dummy driver, so that it reads the font.
    std::vector<std::string> argv{"/usr/bin/env", "SDL_VIDEODRIVER=dummy",         "/bin/sh",
                                  "-c",           "exec \"$0\" \"$@\" </dev/null", Binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtySession session(argv, "xterm");
    const int status = session.waitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << session.output();
    EXPECT_EQ(controlBytesIn(session.output()), "") << session.output();
    EXPECT_NE(session.output().find(c.said), std::string::npos) << session.output();
  }
}

}  // namespace
}  // namespace tarnwick::testing
