// The game's window on a real X server (Xvfb): ended from outside, closed (the window
// manager's WM_DELETE_WINDOW) or destroyed by another client (XDestroyWindow), the run ends as
// a close ends it: status 0, nothing said, the recording whole and the hall of fame kept. And
// what a dock knows it by: the game's icon and the class its desktop entry names.
#include <gtest/gtest.h>

#if TARNWICK_HAVE_XLIB

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/game_icon.h"
#include "frontends/textmode/psf_font.h"
#include "sdl/x11_windows.h"
#include "support/binary_run.h"
#include "support/tmux_session.h"

namespace tarnwick::testing {
namespace {

const std::filesystem::path Goldens = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/replays";

// Xvfb on a free display, for as long as the object lives.
class Xvfb {
 public:
  Xvfb() {
    int numberPipe[2];
    if (::pipe(numberPipe) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(numberPipe[0]);
      const std::string fd = std::to_string(numberPipe[1]);
      if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(numberPipe[1]);
    char number[32] = {};
    if (::read(numberPipe[0], number, sizeof number - 1) > 0)
      name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    ::close(numberPipe[0]);
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
  }
  ~Xvfb() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& name() const { return name_; }
  Display* display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// The game's window on `server` once it shows a picture; 0 if none does within 20 s.
Window shownWindow(const Xvfb& server) {
  Window window = 0;
  const bool shown = pollUntil(
      [&] {
        window = findWindow(server.display(), DefaultRootWindow(server.display()), "Tarnwick");
        return window != 0 && showsSomething(server.display(), window);
      },
      20.0);
  return shown ? window : 0;
}

void closeWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, window, False, NoEventMask, &event);
}

constexpr const char* ScoreTable =
    "\"Ann\",5200\r\n\"Bob\",100\r\n\"          \",0\r\n\"          \",0\r\n\"          \",0\r\n"
    "\"          \",0\r\n\"          \",0\r\n\"          \",0\r\n\"          \",0\r\n"
    "\"          \",0\r\n";

TEST(WindowFromOutside, ClosedOrDestroyedTheRunEndsAsAClose) {
  Xvfb server;
  if (server.display() == nullptr) GTEST_SKIP() << "Xvfb is not installed or did not start";
  XSetErrorHandler(ignoreXErrors);
  struct Case {
    const char* name;
    bool destroy;
    bool replay;  // a replay in the window, drawing the pit as it goes
  };
  const Case cases[] = {
      {"closed at the title", false, false},
      {"destroyed at the title", true, false},
      {"destroyed while a replay draws its pit", true, true},
  };
  for (const Case& c : cases) {
    TempDir folder;
    { std::ofstream(folder / "tarnwick.sco", std::ios::binary) << ScoreTable; }
    const std::vector<std::string> args =
        c.replay ? std::vector<std::string>{"--replay", (Goldens / "escape.replay").string(),
                                            "--window", "--mute"}
                 : std::vector<std::string>{"--window",   "--mute",   "--record",
                                            "run.replay", "--scores", "tarnwick.sco"};
    RunningTarnwick run(args, folder.path(), {"DISPLAY=" + server.name(), "SDL_VIDEODRIVER=x11"});
    const Window window = shownWindow(server);
    ASSERT_NE(window, 0u) << c.name << ": the window did not show";
    if (c.destroy) {
      XDestroyWindow(server.display(), window);
    } else {
      closeWindow(server.display(), window);
    }
    XSync(server.display(), False);
    const BinaryResult result = run.wait();
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(readBytes(folder / "tarnwick.sco"), ScoreTable) << c.name;
    if (c.replay) continue;
    const std::string recording = readBytes(folder / "run.replay");
    ASSERT_FALSE(recording.empty()) << c.name;
    EXPECT_EQ(recording.back(), '\n') << c.name;
    const BinaryResult replayed =
        runTarnwick({"--replay", "run.replay", "--headless"}, folder.path());
    EXPECT_EQ(replayed.status, 0) << c.name << ": " << replayed.err;
    EXPECT_NE(replayed.out.find("Choose one:"), std::string::npos) << c.name << replayed.out;
  }
}

// The value of `key` in the desktop entry as installed: its template with the build's id.
std::string desktopEntryValue(const std::string& key) {
  std::ifstream in(std::filesystem::path(TARNWICK_SOURCE_DIR) / "packaging/tarnwick.desktop.in");
  const std::string placeholder = "@TARNWICK_APP_ID@";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (const auto at = value.find(placeholder); at != std::string::npos)
      value.replace(at, placeholder.size(), TARNWICK_APP_ID);
    return value;
  }
  return "";
}

// The window's _NET_WM_ICON: its first picture's width, height and 0xAARRGGBB pixels.
struct WindowIcon {
  long width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
std::optional<WindowIcon> windowIcon(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 20,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  // Format 32 comes as longs, whatever their size.
  const auto* values = reinterpret_cast<const long*>(data);
  std::optional<WindowIcon> icon;
  if (format == 32 && count >= 2) {
    icon.emplace();
    icon->width = values[0];
    icon->height = values[1];
    for (unsigned long i = 2;
         i < count && i < 2 + static_cast<unsigned long>(icon->width * icon->height); ++i)
      icon->pixels.push_back(static_cast<std::uint32_t>(values[i]));
  }
  XFree(data);
  return icon;
}

TEST(WindowOnTheDesktop, ItsIconIsTheGamesAndItsClassTheDesktopEntrys) {
  Xvfb server;
  if (server.display() == nullptr) GTEST_SKIP() << "Xvfb is not installed or did not start";
  const std::string wmClass = desktopEntryValue("StartupWMClass");
  ASSERT_EQ(wmClass, desktopEntryValue("Icon")) << "the desktop entry names no class of its id";
  ASSERT_EQ(wmClass, sdl::DesktopId);
  TempDir folder;
  RunningTarnwick run({"--window", "--mute", "--scores", "tarnwick.sco"}, folder.path(),
                      {"DISPLAY=" + server.name(), "SDL_VIDEODRIVER=x11"});
  const Window window = shownWindow(server);
  ASSERT_NE(window, 0u) << "the window did not show";

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(server.display(), window, &hint));
  EXPECT_EQ(std::string(hint.res_class), wmClass);
  EXPECT_EQ(std::string(hint.res_name), wmClass);
  XFree(hint.res_name);
  XFree(hint.res_class);

  const std::optional<WindowIcon> icon = windowIcon(server.display(), window);
  ASSERT_TRUE(icon) << "the window has no _NET_WM_ICON";
  EXPECT_EQ(icon->width, sdl::WindowIconSize);
  EXPECT_EQ(icon->height, sdl::WindowIconSize);
  const textmode::Cp437Load font = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  ASSERT_TRUE(font.glyphs) << font.error;
  const auto drawn = textmode::drawGameIcon(*font.glyphs, sdl::WindowIconSize);
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(icon->pixels == *drawn) << "the window's icon is not the game's";

  closeWindow(server.display(), window);
  XSync(server.display(), False);
  const BinaryResult result = run.wait();
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(WindowOnTheDesktop, WhatComesJustAfterAWaitReachesKeyReadsThatNeverWait) {
  // Reads right after a wait that found nothing take only what SDL holds; a loop of reads
  // that never waits (a replay at full speed) must still hear the display server soon.
  Xvfb server;
  if (server.display() == nullptr) GTEST_SKIP() << "Xvfb is not installed or did not start";
  XSetErrorHandler(ignoreXErrors);
  setenv("DISPLAY", server.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const textmode::Cp437Load font = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  ASSERT_TRUE(font.glyphs) << font.error;
  for (int round = 0; round < 3; ++round) {
    sdl::WindowBackend window(*font.glyphs);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window.sdlWindow(), &info));
    window.sleepUntil(window.now() + 0.02);  // nothing comes meanwhile
    // Closed from outside at once after the wait, then only read from.
    closeWindow(server.display(), info.info.x11.window);
    XSync(server.display(), False);
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    try {
      while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) window.readKey();
    } catch (const sdl::WindowClosed&) {
      ended = true;
    }
    EXPECT_TRUE(ended) << "round " << round << ": reads alone never saw the window closed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace tarnwick::testing

#endif  // TARNWICK_HAVE_XLIB
