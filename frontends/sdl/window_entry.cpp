// The window's entry in the table of front ends.
#include "frontends/sdl/window_entry.h"

#include <cstdlib>

#include "frontends/sdl/window_backend.h"
#include "frontends/sdl/window_run.h"

namespace tarnwick::sdl {

namespace {

// Looks only at the environment and starts no SDL, so true is no promise: openWindow can still
// throw when the font or SDL's video fails.
bool canShowWindow(std::string& whyNot) {
  const VideoDrivers drivers = videoDriversFor(
      std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  whyNot = drivers.whyNot;
  return whyNot.empty();
}

int openWindow(console::FrontEndRun& run) {
  WindowSetup setup;
  // Without a font named in the run, setup keeps its default path.
  if (run.font) setup.font = *run.font;
  setup.screenshot = run.screenshot;
  setup.openRun = run.openRun;
  try {
    return runInWindow(setup, run.play, run.beforeSignalEnd);
  } catch (const WindowUnavailable& unavailable) {
    // Only this type is translated, its message kept; any other exception leaving runInWindow
    // passes through unchanged.
    throw console::FrontEndUnavailable(unavailable.what());
  }
}

}  // namespace

const console::FrontEndEntry WindowEntry{"window", &canShowWindow, &openWindow};

}  // namespace tarnwick::sdl
