// The frame writer's real byte stream: the probe shows every frame of a recorded pit on a pty
// through the terminal backend, and a model terminal fed all it wrote shows each frame as
// the virtual screen has it, with and without rep, at 256 and 8 colours, and in stand-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_caps.h"
#include "support/temp_dir.h"
#include "terminal/model_screen.h"
#include "terminal/pty_session.h"
#include "terminal/recorded_frames.h"
#include "terminal/vt_model.h"

namespace tarnwick::testing {
namespace {

const std::string Probe = TARNWICK_PROBE;
const std::string Recording =
    std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/completed_pit.replay";

struct StreamSetup {
  const char* name;
  const char* term;
  bool rep;            // false: the entry with rep cancelled, compiled by tic
  const char* locale;  // C: the stand-ins
};

class WriterStream : public ::testing::TestWithParam<StreamSetup> {};

TEST_P(WriterStream, EveryFrameOfARecordedPitReachesTheTerminalAsTheVirtualScreen) {
  const StreamSetup& setup = GetParam();
  std::string whyNot;
  const std::optional<terminal::TerminfoEntry> entry = terminal::readTerminfo(setup.term, whyNot);
  if (!entry) GTEST_SKIP() << whyNot;
  const bool utf8 = std::string(setup.locale) != "C";
  const int colours = terminal::expandCapabilities(*entry, terminal::utf8Glyphs()).colours;
  const std::vector<console::Screen> frames = replayFrames(Recording);
  ASSERT_GT(frames.size(), 300u);

  // Without rep: the same entry with rep cancelled, in a terminfo folder of the test's own.
  TempDir terminfo;
  std::string term = setup.term;
  if (!setup.rep) {
    term = "tarnwick-norep";
    writeBytes(terminfo / "norep.src",
               term + "|" + setup.term + " without rep,\n\trep@, use=" + setup.term + ",\n");
    const std::string tic = "tic -x -o '" + terminfo.path().string() + "' '" +
                            (terminfo / "norep.src").string() + "' 2>/dev/null";
    if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile an entry";
    setenv("TERMINFO", terminfo.path().c_str(), 1);
  }
  PtySession session({Probe, "frames", Recording}, term, 25, 80, setup.locale);
  unsetenv("TERMINFO");

  VtModel model(settingsFor(*entry));
  std::size_t fed = 0;
  auto feed = [&] {
    const std::string& out = session.output();
    model.feed(std::string_view(out).substr(fed));
    fed = out.size();
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string why;
    // Shown in either phase of the blink, all of it at once: the backend draws the phase
    // of the moment, and again at each flip while it waits.
    const bool shown = session.pumpUntil(
        [&] {
          feed();
          if (!model.problems().empty()) return true;
          why = firstMismatch(model, frames[i], true, utf8, *entry, colours);
          return why.empty() ||
                 firstMismatch(model, frames[i], false, utf8, *entry, colours).empty();
        },
        10.0);
    ASSERT_TRUE(model.problems().empty()) << "frame " << i << ": " << model.problems().front();
    ASSERT_TRUE(shown) << setup.name << ": frame " << i << " never showed: " << why;
    session.type("n");
  }
  // The pit's turns came as scrolls of the region, not as repainted rows; runs as REP
  // exactly where the entry has it.
  EXPECT_GT(model.scrolls(), 300) << setup.name;
  const bool repeats = std::regex_search(session.output(), std::regex("\x1b\\[[0-9]+b"));
  EXPECT_EQ(repeats, setup.rep && !entry->string("rep").empty()) << setup.name;
  session.type("q");
  EXPECT_EQ(session.waitForEnd(), 0) << setup.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, WriterStream,
    ::testing::Values(StreamSetup{"xterm_256color", "xterm-256color", true, "C.UTF-8"},
                      StreamSetup{"xterm_256color_without_rep", "xterm-256color", false, "C.UTF-8"},
                      StreamSetup{"xterm_8_colours", "xterm", true, "C.UTF-8"},
                      StreamSetup{"screen_8_colours_without_rep", "screen", true, "C.UTF-8"},
                      StreamSetup{"tmux_256color_stand_ins", "tmux-256color", true, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::testing
