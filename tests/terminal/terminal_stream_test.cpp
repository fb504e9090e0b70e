// The frame writer's real byte stream: the probe shows every frame of a recorded pit on a pty
// through the terminal backend, and a model terminal fed all it wrote shows each frame as
// the virtual screen has it, with and without rep, at 256 and 8 colours, and in stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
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

// The backend's writes on a terminal that is not read for a while, its output left
// non-blocking: each write takes what fits (a partial write), then none (EAGAIN) until the
// terminal reads again; every byte still arrives, in order.
TEST(TerminalSend, AFullTerminalTakesTheFramesInPartsAndLosesNoByte) {
  std::string whyNot;
  const std::optional<terminal::TerminfoEntry> entry =
      terminal::readTerminfo("xterm-256color", whyNot);
  if (!entry) GTEST_SKIP() << whyNot;
  const int colours = terminal::expandCapabilities(*entry, terminal::utf8Glyphs()).colours;
  const std::vector<console::Screen> frames = replayFrames(Recording);
  TempDir dir;
  const std::filesystem::path shown = dir / "shown";
  PtySession session({Probe, "burst", Recording, shown.string()}, "xterm-256color");

  // Nothing read yet: the probe comes to wait on the full terminal before it has written
  // every frame (its only wait before "shown").
  auto state = [&] {
    std::ifstream stat("/proc/" + std::to_string(session.pid()) + "/stat");
    std::string pid, name, value;
    stat >> pid >> name >> value;
    return value;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (state() != "S" && !std::filesystem::exists(shown) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(state(), "S") << "the probe never waited";
  ASSERT_FALSE(std::filesystem::exists(shown)) << "the terminal took every frame at once";

  VtModel model(settingsFor(*entry));
  std::size_t fed = 0;
  std::string why;
  const bool whole = session.pumpUntil(
      [&] {
        model.feed(std::string_view(session.output()).substr(fed));
        fed = session.output().size();
        if (!model.problems().empty() || !std::filesystem::exists(shown)) return false;
        why = firstMismatch(model, frames.back(), true, true, *entry, colours);
        return why.empty() ||
               firstMismatch(model, frames.back(), false, true, *entry, colours).empty();
      },
      30.0);
  ASSERT_TRUE(model.problems().empty()) << model.problems().front();
  ASSERT_TRUE(whole) << "the last frame never showed: " << why;
  session.type("q");
  EXPECT_EQ(session.waitForEnd(), 0);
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
