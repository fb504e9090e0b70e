// The window's lifecycle around a run.
#include "frontends/sdl/window_run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "console/error_stop.h"
#include "console/quoted_text.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/png_file.h"

namespace tarnwick::sdl {

namespace {

constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Sent by the watcher's owner to the watcher alone, to end it.
constexpr int StopWatching = SIGUSR2;

// Takes the terminating signals on a thread of its own with sigwait: they are blocked in
// every other thread (the ones made later inherit the mask), so none is cut short in SDL
// or the sound. The signal is kept in `caught` and an SDL event wakes the window's wait.
class SignalWatcher {
 public:
  SignalWatcher() {
    sigemptyset(&set_);
    for (const int signal : TerminatingSignals) sigaddset(&set_, signal);
    sigaddset(&set_, StopWatching);
    pthread_sigmask(SIG_BLOCK, &set_, &saved_);
    thread_ = std::thread([this] { watch(); });
  }
  ~SignalWatcher() {
    pthread_kill(thread_.native_handle(), StopWatching);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  const std::atomic<int>& caught() const { return caught_; }

 private:
  void watch() {
    for (;;) {
      int signal = 0;
      if (sigwait(&set_, &signal) != 0) continue;
      if (signal == StopWatching) return;
      caught_.store(signal);
      SDL_Event wake{};
      wake.type = SDL_USEREVENT;
      wake.user.code = signal;
      SDL_PushEvent(&wake);  // fails harmlessly before the window's video is up
    }
  }

  sigset_t set_{}, saved_{};
  std::atomic<int> caught_{0};
  std::thread thread_;
};

// The font's glyphs, or WindowUnavailable with what to do.
textmode::Cp437Glyphs loadFont(const std::filesystem::path& path) {
  textmode::Cp437Load load = textmode::loadCp437Glyphs(path);
  if (!load.glyphs) {
    throw WindowUnavailable(
        "the window cannot draw the screen: " + load.error +
        ". It uses the PC's console font from Debian's console-data package (install it with "
        "`apt-get install console-data`), or another PSF font named with --font FILE.");
  }
  if (!load.glyphs->missingCodes().empty()) {
    std::cerr << "tarnwick: the font " << console::quoteName(path) << " has no glyph for "
              << load.glyphs->describeMissing() << "; they show as a stand-in\n";
  }
  return std::move(*load.glyphs);
}

void writeScreenshot(WindowBackend& window, const std::filesystem::path& path) {
  const std::vector<std::uint32_t> pixels = window.picture();
  const textmode::PixelRect& box = window.layout().box;
  std::string error;
  if (!textmode::writePng(path, box.width, box.height, pixels, error))
    std::cerr << "tarnwick: the screenshot was not written: " << error << "\n";
}

}  // namespace

int runInWindow(const WindowSetup& setup, const std::function<int(console::Backend&)>& play,
                const std::function<void()>& beforeEnd) {
  textmode::Cp437Glyphs glyphs = loadFont(setup.font);
  int ended = 0;  // the signal that ends the run, if one does
  int status = console::ExitOk;
  {
    SignalWatcher watcher;
    auto window = std::make_unique<WindowBackend>(std::move(glyphs));
    window->watchSignal(&watcher.caught());
    bool closed = false;
    try {
      status = play(*window);
    } catch (const WindowClosed&) {
      closed = true;
    } catch (const console::SignalStop& stop) {
      ended = stop.signal;
    }
    if (ended == 0) ended = watcher.caught().load();  // one that came as the run ended
    if (ended == 0 && setup.screenshot) writeScreenshot(*window, *setup.screenshot);
    window.reset();
    if (closed || ended != 0) {
      if (beforeEnd) beforeEnd();
      status = console::ExitOk;
    }
  }
  if (ended != 0) {
    // The signal mask is as it was again: end by the same signal, as the player asked.
    std::signal(ended, SIG_DFL);
    std::raise(ended);
    return 128 + ended;
  }
  return status;
}

}  // namespace tarnwick::sdl
