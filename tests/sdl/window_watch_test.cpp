// Watching a replay in the window on SDL's dummy video driver, through SDL's own events:
// the speed and the pause from the keys, shown in the title; Escape stops it; a .replay file
// dropped on the window plays there, at once at the title, after a game under way, and one
// that is no replay is named in the title while the run goes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/sdl/window_run.h"
#include "frontends/textmode/psf_font.h"
#include "run/dropped_run.h"
#include "run/options.h"
#include "run/session.h"
#include "sdl/window_pictures.h"
#include "support/binary_run.h"
#include "support/temp_dir.h"
#include "textmode/png_reader.h"

namespace tarnwick::sdl {
namespace {

using tarnwick::testing::debianGlyphs;
using tarnwick::testing::headlessPicture;

const std::filesystem::path Goldens =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";

void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void typeText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  push(event);
}

void pressEscape() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  event.key.keysym.sym = SDLK_ESCAPE;
  push(event);
}

// A file dropped on the window, as SDL hands it over (its name in SDL's memory).
void drop(const std::filesystem::path& file) {
  SDL_Event event{};
  event.type = SDL_DROPFILE;
  event.drop.file = SDL_strdup(file.c_str());
  push(event);
}

// Waits until `holds` (polled; the run goes on in the other thread), at most a minute.
bool waitFor(const std::function<bool()>& holds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The window as the session plays on it, with what its title said at each frame and a
// hook at each.
class TitledFrames : public console::Backend {
 public:
  explicit TitledFrames(WindowBackend& window) : window_(window) {}
  std::function<void(int frame)> onFrame;
  std::vector<std::string> titles;  // each title shown at a frame, once
  int frames = 0;

  void present(const console::Screen& screen) override {
    window_.present(screen);
    if (titles.empty() || titles.back() != window_.title()) titles.push_back(window_.title());
    if (onFrame) onFrame(++frames);
  }
  std::optional<console::Key> readKey() override { return window_.readKey(); }
  double now() override { return window_.now(); }
  std::int32_t hundredthsSinceMidnight() override { return window_.hundredthsSinceMidnight(); }
  void sleepUntil(double deadline) override { window_.sleepUntil(deadline); }
  bool waitForKey(double deadline) override { return window_.waitForKey(deadline); }
  void enterPhase(console::RunPhase phase) override { window_.enterPhase(phase); }

 private:
  WindowBackend& window_;
};

struct Ending {
  int status;
  bool stopped;
  std::string screen;
};

Ending watchGolden(TitledFrames& frames, const char* golden) {
  run::Options options;
  options.replay = Goldens / golden;
  options.mute = true;
  run::Session session(options);
  const int status = session.play(frames, {});
  return {status, session.stoppedByWatcher(), session.lastScreen().toText()};
}

std::string headlessEnd(const char* golden) {
  run::Options options;
  options.replay = Goldens / golden;
  options.mute = true;
  run::Session session(options);
  console::HeadlessBackend backend;
  session.play(backend, {});
  return session.lastScreen().toText();
}

bool contains(const std::vector<std::string>& titles, const std::string& title) {
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

class WindowWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window_ = std::make_unique<WindowBackend>(debianGlyphs());
  }
  std::unique_ptr<WindowBackend> window_;
};

TEST_F(WindowWatchTest, PlusAndMinusSetTheSpeedTheTitleShowsAndTheEndStaysTheSame) {
  TitledFrames frames(*window_);
  frames.onFrame = [](int frame) {
    if (frame == 1) {
      for (const char* key : {"+", "+", "-"}) typeText(key);  // x2
    } else if (frame == 10) {
      for (const char* key : {"+", "+", "+"}) typeText(key);  // as fast as it goes
    }
  };
  const Ending end = watchGolden(frames, "completed_pit.replay");
  EXPECT_EQ(end.status, console::ExitOk);
  EXPECT_FALSE(end.stopped);
  EXPECT_EQ(end.screen, headlessEnd("completed_pit.replay"));
  EXPECT_EQ(frames.titles.front(), "Tarnwick - replay x1");
  EXPECT_TRUE(contains(frames.titles, "Tarnwick - replay x2"))
      << ::testing::PrintToString(frames.titles);
  EXPECT_TRUE(contains(frames.titles, "Tarnwick - replay max"))
      << ::testing::PrintToString(frames.titles);
  EXPECT_EQ(window_->title(), "Tarnwick") << "the title after the replay";
}

TEST_F(WindowWatchTest, SpacePausesWithNothingDrawnAndEscapeStops) {
  TitledFrames frames(*window_);
  std::atomic<int> framesAtPause{-1};
  std::atomic<int> framesSeen{0};
  frames.onFrame = [&](int frame) {
    framesSeen = frame;
    if (frame == 5) typeText(" ");
  };
  std::thread watcher([&] {
    // Once paused, the frames stand still; then Escape.
    const bool paused = waitFor([&] { return window_->title() == "Tarnwick - replay x1, paused"; });
    EXPECT_TRUE(paused) << "the title never said the replay was paused";
    framesAtPause = framesSeen.load();
    pressEscape();
  });
  const Ending end = watchGolden(frames, "completed_pit.replay");
  watcher.join();
  EXPECT_EQ(end.status, console::ExitOk);
  EXPECT_TRUE(end.stopped);
  EXPECT_EQ(frames.frames, framesAtPause.load()) << "frames were drawn while paused";
  EXPECT_NE(end.screen, headlessEnd("completed_pit.replay")) << "it played on to its end";
}

// A window run as the program has it, with drops read as the program reads them and the
// last frame kept as a picture.
struct WindowedRun {
  int status;
  std::vector<std::uint32_t> lastPicture;
};

class WindowDropTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  // runInWindow with `play`, a dropped run sped up to the end as soon as it shows.
  int runWithDrops(const std::function<int(console::Backend&)>& play) {
    WindowSetup setup;
    setup.screenshot = dir_ / "last.png";
    run::Options options;
    options.mute = true;
    setup.openRun = [options](const std::filesystem::path& file, std::string& whyNot) {
      return run::openDroppedRun(file, options, {}, nullptr, whyNot);
    };
    return runInWindow(setup, play, {});
  }

  ::testing::AssertionResult endsAs(const char* golden) {
    std::string error;
    const auto png = textmode::testing::readPng(testing::readBytes(dir_ / "last.png"), error);
    if (!png) return ::testing::AssertionFailure() << error;
    if (png->pixels != headlessPicture(Goldens / golden, png->width, png->height))
      return ::testing::AssertionFailure() << "the last frame is not " << golden << "'s";
    return ::testing::AssertionSuccess();
  }

  testing::TempDir dir_;
};

// Speeds a replay up to flat out once the window watches it (the window is the run's until
// its replay has been watched).
class SpeedUpWhenWatched {
 public:
  explicit SpeedUpWhenWatched(std::atomic<WindowBackend*>& window)
      : thread_([&window, this] {
          waitFor([&] { return done_ || (window.load() != nullptr && window.load()->watching()); });
          for (int i = 0; i < 4 && !done_; ++i) typeText("+");
        }) {}
  ~SpeedUpWhenWatched() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(WindowDropTest, ARunDroppedAtTheTitlePlaysAtOnceInItsPlace) {
  std::atomic<WindowBackend*> window{nullptr};
  SpeedUpWhenWatched speedUp(window);
  bool titleLeft = true;
  const int status = runWithDrops([&](console::Backend& backend) {
    window = dynamic_cast<WindowBackend*>(&backend);
    backend.enterPhase(console::RunPhase::Title);
    drop(Goldens / "escape.replay");
    backend.waitForKey(console::Forever);  // the title's wait, for ever but for the drop
    titleLeft = false;
    return 9;
  });
  EXPECT_TRUE(titleLeft) << "the title was not stopped for the dropped run";
  EXPECT_EQ(status, console::ExitOk);
  EXPECT_TRUE(endsAs("escape.replay"));
}

TEST_F(WindowDropTest, ARunDroppedDuringAGamePlaysOnceTheGameEnds) {
  std::atomic<WindowBackend*> window{nullptr};
  SpeedUpWhenWatched speedUp(window);
  std::string titleInGame;
  const int status = runWithDrops([&](console::Backend& backend) {
    window = dynamic_cast<WindowBackend*>(&backend);
    backend.enterPhase(console::RunPhase::Games);
    drop(Goldens / "escape.replay");
    backend.sleepUntil(backend.now() + 0.05);  // the game goes on
    titleInGame = window.load()->title();
    return 4;
  });
  EXPECT_EQ(titleInGame, "Tarnwick - \"escape.replay\" plays when this game ends");
  EXPECT_EQ(status, console::ExitOk) << "the dropped run's status";
  EXPECT_TRUE(endsAs("escape.replay"));
}

TEST_F(WindowDropTest, AFileThatIsNoReplayIsNamedAndTheRunGoesOn) {
  const std::filesystem::path notAReplay = dir_ / "notes.replay";
  testing::writeBytes(notAReplay, "shopping list\n");
  std::string title;
  const int status = runWithDrops([&](console::Backend& backend) {
    backend.enterPhase(console::RunPhase::Title);
    drop(notAReplay);
    backend.sleepUntil(backend.now() + 0.05);
    title = dynamic_cast<WindowBackend&>(backend).title();
    return 3;
  });
  EXPECT_EQ(status, 3) << "the run was stopped";
  EXPECT_EQ(title.rfind("Tarnwick - \"notes.replay\" cannot be watched: ", 0), 0u) << title;
  EXPECT_NE(title.find("not a Tarnwick replay"), std::string::npos) << title;
}

}  // namespace
}  // namespace tarnwick::sdl
