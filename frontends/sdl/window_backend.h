// The console in an SDL2 window: the 25 x 80 screen drawn as the PC's colour text mode
// (its font, its 16 colours, blink), kept at 4:3 with black bars, the keys from the
// keyboard itself, a game clock that stands still while the window is minimised or
// hidden, and waits that sleep in SDL's event wait.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/front_end.h"
#include "console/screen.h"
#include "frontends/sdl/sdl_gamepad.h"
#include "frontends/sdl/sdl_keys.h"
#include "frontends/sdl/x11_window_watch.h"
#include "frontends/shell/shell.h"
#include "frontends/textmode/cp437_glyphs.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/text_renderer.h"

namespace tarnwick::sdl {

// The window cannot open: no display, or SDL cannot reach it. The message says why.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown from a wait when the player closed the window: the run ends at once.
struct WindowClosed {};

// Thrown from a wait when a run dropped on the window is to play at once instead.
struct RunReplaced {};

// Which of SDL's video drivers to ask for, by the environment: with SDL_VIDEODRIVER set,
// SDL's own choice (`hint` empty, `askedFor`); with DISPLAY, X11 then Wayland; with only
// WAYLAND_DISPLAY, Wayland; with neither, none (`whyNot` says so), since SDL would fall
// back on a driver that shows nothing.
struct VideoDrivers {
  std::string hint;
  bool askedFor = false;
  std::string whyNot;
};
VideoDrivers videoDriversFor(const char* sdlVideoDriver, const char* display,
                             const char* waylandDisplay);

// SDL's drivers that show nothing on a screen (offscreen, dummy, evdev): refused unless
// asked for.
bool isInvisibleDriver(std::string_view name);

// The id of the game's desktop entry, which the window's class (X11's WM_CLASS, Wayland's app
// id) names, so that a dock shows the entry's name and icon for the window.
extern const std::string_view DesktopId;
// The side of the icon the window sets, in pixels.
inline constexpr int WindowIconSize = 128;

class WindowBackend : public shell::Shell {
 public:
  // Opens SDL's video (by videoDriversFor on the environment) and a resizable window at
  // the largest whole scale that fits the desktop, showing the screen with `glyphs`, with
  // the game's icon and class (DesktopId, unless SDL_VIDEO_X11_WMCLASS or
  // SDL_VIDEO_WAYLAND_WMCLASS say otherwise), and the game controllers.
  // Throws WindowUnavailable when it cannot.
  explicit WindowBackend(textmode::Cp437Glyphs glyphs);
  // Closes the window and SDL's video.
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // A signal number that another thread sets (and wakes the wait for with an SDL user
  // event): the next wait or key read then throws console::SignalStop with it.
  void watchSignal(const std::atomic<int>* caught) { caughtSignal_ = caught; }

  // The 4:3 picture as the window shows it now, blinking cells in their on phase:
  // layout().box.width x layout().box.height pixels, 0xAARRGGBB.
  std::vector<std::uint32_t> picture();

  // The shell's readKey, sleepUntil and waitForKey throw WindowClosed when the window was
  // closed and console::SignalStop after a watched signal; F11 and Alt+Enter switch full
  // screen on and off. While the window is minimised or hidden, so is the game. Game
  // controllers (sdl_gamepad.h) give keys as the keyboard does, plugged in at any time.

  // Runs dropped on the window (SDL_DROPFILE) are read and checked by `openRun`; one that
  // can be watched plays next (takeNextRun): at once (RunReplaced from a wait) while the
  // run is at its title or a replay is watched, else once the run has ended. One that
  // cannot is named in the title and on standard error, and the run goes on.
  using RunOpener =
      std::function<console::FrontEndRun::RunPlay(const std::filesystem::path&, std::string&)>;
  void takeDroppedRuns(RunOpener openRun) { openRun_ = std::move(openRun); }
  // The run dropped last and not yet played, if any; taken.
  console::FrontEndRun::RunPlay takeNextRun() { return std::exchange(nextRun_, nullptr); }

  // "Tarnwick", and the watched replay's pace or what became of a drop after it.
  std::string title() const;

  // For tests and the screenshot: the window, where the picture lies in it, what it shows.
  SDL_Window* sdlWindow() const { return window_; }
  const textmode::PictureLayout& layout() const { return scaler_.layout(); }
  const textmode::TextRenderer& text() const { return text_; }

 private:
  // The shell's hooks.
  void pumpEvents(bool) override { pump(0); }
  bool blockFor(double seconds, bool) override {
    pump(seconds);
    return true;
  }
  void drawChanged(const console::Screen& frame, bool blinkOn) override;
  int blinkingCells() const override { return text_.blinkingCells(); }
  void watchChanged() override;

  void takeDrop(const std::filesystem::path& file);
  void showTitle();

  // Waits up to `seconds` (0: not at all; infinite: until an event) for an event, handles
  // it and every other waiting, then acts on what they asked for.
  void pump(double seconds);
  void handle(const SDL_Event& event);
  void redrawAll();
  void copyToSurface(std::span<const SDL_Rect> rects);
  void setHidden(bool hidden);
  void toggleFullscreen();

  X11WindowWatch x11_;  // before SDL's video starts, gone after it quits
  textmode::TextRenderer text_;
  textmode::PictureScaler scaler_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  std::vector<std::uint32_t> output_;  // the picture, 0xAARRGGBB, where it is not drawn directly
  std::span<std::uint32_t> pixels_;    // where the picture is drawn: the surface, or output_
  bool direct_ = false;                // drawn in the surface's own pixels
  std::vector<SDL_Rect> rects_;
  SdlKeyReader reader_;
  std::optional<Gamepads> gamepads_;       // once the window is open; gone before SDL's video
  std::optional<std::uint32_t> lookedAt_;  // SDL_GetTicks when SDL last asked the display server
  bool surfaceStale_ = true;
  bool exposed_ = false;
  bool closed_ = false;
  const std::atomic<int>* caughtSignal_ = nullptr;
  RunOpener openRun_;
  std::optional<std::filesystem::path> dropped_;
  console::FrontEndRun::RunPlay nextRun_;
  std::string note_;  // what the title says of the last drop
};

}  // namespace tarnwick::sdl
