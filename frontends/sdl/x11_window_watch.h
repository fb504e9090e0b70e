// The window's X11 window destroyed from outside (another client's XDestroyWindow): seen, so
// that the run ends as a close ends it. Otherwise Xlib's default error handler would end the
// program with status 1 at the first request about the window that is gone.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace tarnwick::sdl {

class X11WindowWatch {
 public:
  // Made before SDL's video starts, where there is an X display: installs an Xlib error
  // handler of the game's, which SDL's own then hands the errors it does not handle on to.
  // Does nothing where there is no DISPLAY or libX11 cannot be loaded.
  X11WindowWatch();
  // Once SDL's video has quit: the handler from before, again.
  ~X11WindowWatch();
  X11WindowWatch(const X11WindowWatch&) = delete;
  X11WindowWatch& operator=(const X11WindowWatch&) = delete;

  // The window to watch, once SDL made it, with the X events that tell of its end delivered
  // (SDL_SYSWMEVENT). Nothing for a window on another video driver.
  void watch(SDL_Window* window);
  // Whether `event` says the window was destroyed.
  bool destroys(const SDL_Event& event) const;
  // Whether an X error said the window no longer exists.
  bool gone() const { return gone_.load(); }

  // Called by the handler: true when the error (its code and resource) is about the window
  // being gone, and so handled here.
  bool takeError(int errorCode, unsigned long resource);

 private:
  void* library_ = nullptr;  // libX11, held while its handler is installed
  bool installed_ = false;
  std::atomic<unsigned long> window_{0};
  std::atomic<bool> gone_{false};
};

}  // namespace tarnwick::sdl
