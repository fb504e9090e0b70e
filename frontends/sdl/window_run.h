// The window's lifecycle around a run: the font loaded, the window opened and always
// closed, the screenshot written, and the end by a closed window or a terminating signal.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "console/backend.h"
#include "console/front_end.h"
#include "frontends/textmode/psf_font.h"

namespace tarnwick::sdl {

struct WindowSetup {
  std::filesystem::path font = textmode::DefaultFontPath;
  // A PNG of the last frame, written when the run ends.
  std::optional<std::filesystem::path> screenshot;
  // How a .replay file dropped on the window is read and played (console::FrontEndRun's
  // openRun); not set, drops are ignored.
  std::function<console::FrontEndRun::RunPlay(const std::filesystem::path&, std::string&)> openRun;
};

// Loads the font, opens the window and calls `play` with it; returns play's exit status
// once the window is closed again. Before the window opens it throws WindowUnavailable,
// whose message says why (the font cannot be read, naming the package to install; there
// is no display). When the player closes the window, it closes, `beforeEnd` puts files in
// order and the exit status is 0. After a signal that ends the game (frontends/signals;
// taken by a thread of its own, so no other thread sees them) the window closes,
// `beforeEnd` runs and the process ends by the same signal. A .replay file dropped on the
// window (setup.openRun) plays there once checked: at once at the title or instead of a
// replay being watched; after the game when one is under way, so that no game is lost. The
// status is then the last run's.
int runInWindow(const WindowSetup& setup, const std::function<int(console::Backend&)>& play,
                const std::function<void()>& beforeEnd);

}  // namespace tarnwick::sdl
