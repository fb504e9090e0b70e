// The window's lifecycle: a closed window ends the run at once with files in order, a
// terminating signal ends the process by itself, and the real binary plays in the window
// as it does headless.
#include "frontends/sdl/window_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/psf_font.h"
#include "run/options.h"
#include "run/session.h"
#include "sdl/window_pictures.h"
#include "support/binary_run.h"
#include "textmode/png_reader.h"

namespace tarnwick::sdl {
namespace {

using tarnwick::testing::BinaryResult;
using tarnwick::testing::headlessPicture;
using tarnwick::testing::readBytes;
using tarnwick::testing::runTarnwick;
using tarnwick::testing::TempDir;

// Absolute when the source directory is, which matters because the binary runs in a temporary
// folder of its own.
const std::filesystem::path Goldens =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";

class WindowRunTest : public ::testing::Test {
 protected:
  // SDL's dummy driver opens a window without a display, so these tests can run on a machine that
  // has none.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

// The quit event is queued before the endless wait, so the wait itself has to notice it. The
// expected status is ExitOk rather than the 7 of the play function, and the last argument must
// have been called by the time runInWindow returns.
TEST_F(WindowRunTest, ClosingTheWindowEndsTheRunWithFilesInOrder) {
  bool inOrder = false;
  const int status = runInWindow(
      {},
      [](console::Backend& backend) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        backend.waitForKey(console::Forever);
        return 7;  // never reached
      },
      [&] { inOrder = true; });
  EXPECT_EQ(status, console::ExitOk);
  EXPECT_TRUE(inOrder);
}

// The counterpart of the closed window: here the play function returns, its 3 becomes the status
// and the last argument is not called.
TEST_F(WindowRunTest, AFinishedRunGivesItsStatusAndItsScreenshot) {
  TempDir dir;
  WindowSetup setup;
  setup.screenshot = dir / "last.png";
  bool calledBeforeEnd = false;
  const int status = runInWindow(
      setup,
      [](console::Backend& backend) {
        console::Screen screen;
        screen.printRaw("HELLO");
        backend.present(screen);
        return 3;
      },
      [&] { calledBeforeEnd = true; });
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(calledBeforeEnd);
  std::string error;
  const auto png = textmode::testing::readPng(readBytes(dir / "last.png"), error);
  ASSERT_TRUE(png) << error;
  // The picture must be 4:3 whatever its size: 640 x 480, for example, gives 1920 on both sides.
  EXPECT_EQ(png->width * 3, png->height * 4);
}

TEST_F(WindowRunTest, ATerminatingSignalEndsTheProcessByItAfterPuttingFilesInOrder) {
  // The signal comes from outside, to the process: it reaches the watcher, wherever the
  // other threads are.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    // The block runs in a child process, so the signal doesn't take the test program with it.
    // KilledBySignal asks for death by the signal itself; an exit with a status would not match.
    // The text on stderr shows that the last argument ran first.
    EXPECT_EXIT(
        {
          runInWindow(
              {},
              [signal](console::Backend& backend) {
                kill(getpid(), signal);
                // Keeps the play function busy while the signal arrives. Were it never acted on,
                // the sleep would end after 30 s and the test would fail instead of hanging.
                backend.sleepUntil(backend.now() + 30);
                return 0;
              },
              [] { std::fputs("files in order\n", stderr); });
        },
        ::testing::KilledBySignal(signal), "files in order")
        << "signal " << signal;
  }
}

TEST_F(WindowRunTest, AMissingFontNamesThePackageToInstall) {
  WindowSetup setup;
  setup.font = "/nonexistent/font.psf.gz";
  bool played = false;
  try {
    // The comma expression sets `played` and returns 0, so a play function called in spite of the
    // missing font shows up in the last check.
    runInWindow(setup, [&](console::Backend&) { return played = true, 0; }, {});
    ADD_FAILURE() << "the window opened without its font";
  } catch (const WindowUnavailable& unavailable) {
    const std::string message = unavailable.what();
    EXPECT_NE(message.find("/nonexistent/font.psf.gz"), std::string::npos) << message;
    EXPECT_NE(message.find("console-data"), std::string::npos) << message;
    EXPECT_NE(message.find("--font"), std::string::npos) << message;
  }
  EXPECT_FALSE(played);
}

class WindowBinaryTest : public ::testing::Test {
 protected:
  // The binary inherits this process's environment, so the display variables of the desktop or of
  // an earlier test must go first. Each test then sets those it needs.
  void SetUp() override {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  TempDir cwd_;
};

TEST_F(WindowBinaryTest, AGoldenReplayEndsOnTheSameScreenAsHeadless) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::filesystem::path replay = Goldens / "escape.replay";
  const BinaryResult result = runTarnwick(
      {"--replay", replay.string(), "--window", "--mute", "--screenshot", "end.png"}, cwd_.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string error;
  const auto png = textmode::testing::readPng(readBytes(cwd_ / "end.png"), error);
  ASSERT_TRUE(png) << error;
  // The expected picture takes its size from the screenshot, so the test compares pixels without
  // fixing a window size.
  const std::vector<std::uint32_t> expected = headlessPicture(replay, png->width, png->height);
  EXPECT_TRUE(png->pixels == expected) << "the window's last frame differs from the headless one";
  EXPECT_FALSE(std::filesystem::exists(cwd_ / "tarnwick.sco")) << "a replay wrote the score file";
}

// The arguments leave out --window, so the choice of a window is the program's own.
TEST_F(WindowBinaryTest, WithoutATerminalButWithADisplayItOpensTheWindowByItself) {
  // DISPLAY says there is a display; SDL_VIDEODRIVER puts the window on the dummy driver.
  setenv("DISPLAY", ":97", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const BinaryResult result = runTarnwick(
      {"--replay", (Goldens / "escape.replay").string(), "--mute", "--screenshot", "end.png"},
      cwd_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(cwd_ / "end.png"));
}

TEST_F(WindowBinaryTest, WhenTheWindowCannotOpenItSaysWhyAndOffersTheTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* videoDriver;
    std::vector<std::string> said;
  };
  // A null `videoDriver` leaves SDL without the dummy driver, and with the display variables
  // cleared there is nowhere to open a window. The font rows do get the driver, so that the font
  // is what fails: one file is absent, the other is there but in the wrong format.
  const Case cases[] = {
      {"no display", {"--window"}, nullptr, {"no display"}},
      {"a missing font",
       {"--window", "--font", "absent.psf"},
       "dummy",
       {"absent.psf", "console-data", "--font FILE"}},
      {"a font that is no font",
       {"--window", "--font", "/etc/hostname"},
       "dummy",
       {"not a PSF font", "console-data"}},
  };
  for (const Case& c : cases) {
    // Set or unset for each row, since a value from the row before would still be in the
    // environment.
    if (c.videoDriver)
      setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    const BinaryResult result = runTarnwick(c.args, cwd_.path());
    // No terminal either (the test runs it on /dev/null): the message and status 2.
    EXPECT_EQ(result.status, console::ExitUsage) << c.name;
    for (const std::string& words : c.said)
      EXPECT_NE(result.err.find(words), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.find("playing in the terminal"), std::string::npos) << c.name;
  }
}

TEST_F(WindowBinaryTest, HelpTellsOfTheWindow) {
  const BinaryResult result = runTarnwick({"--help"}, cwd_.path());
  EXPECT_EQ(result.status, 0);
  for (const char* words : {"--window", "--terminal", "--font FILE", "opens a window"})
    EXPECT_NE(result.out.find(words), std::string::npos) << words;
  // The tests above pass --screenshot to the binary, yet the help text must not list it.
  EXPECT_EQ(result.out.find("--screenshot"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::sdl
