// The window's lifecycle around a run.
#include "frontends/sdl/window_run.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "console/error_stop.h"
#include "console/quoted_text.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/signals/ending_signals.h"
#include "frontends/textmode/png_file.h"

namespace tarnwick::sdl {

namespace {

// The ending signals taken on a thread of its own: they are blocked in every other thread
// (the ones made later inherit the mask), so none is cut short in SDL or the sound. Their
// handler runs there; this thread then wakes the window's wait with an SDL event.
class SignalWaker {
 public:
  SignalWaker() {
    signals::installEndingSignals();
    if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : signals::endingSignals()) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    thread_ = std::thread([this] {
      signals::blockEndingSignals(false);
      watch();
    });
  }
  ~SignalWaker() {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(stop_[1], &byte, 1);
    thread_.join();
    for (const int fd : stop_) close(fd);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SignalWaker(const SignalWaker&) = delete;
  SignalWaker& operator=(const SignalWaker&) = delete;

 private:
  void watch() {
    for (;;) {
      pollfd fds[2] = {{signals::wakeDescriptor(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      signals::drainWakeups();
      if (const int signal = signals::pendingSignal().load()) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        wake.user.code = signal;
        SDL_PushEvent(&wake);  // fails harmlessly before the window's video is up
      }
    }
  }

  int stop_[2] = {-1, -1};
  sigset_t saved_{};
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
    SignalWaker waker;
    auto window = std::make_unique<WindowBackend>(std::move(glyphs));
    window->watchSignal(&signals::pendingSignal());
    window->takeDroppedRuns(setup.openRun);
    bool closed = false;
    try {
      for (console::FrontEndRun::RunPlay playing = play; playing; playing = window->takeNextRun()) {
        try {
          status = playing(*window);
        } catch (const RunReplaced&) {
          // a run dropped on the window plays instead
        }
      }
    } catch (const WindowClosed&) {
      closed = true;
    } catch (const console::SignalStop& stop) {
      ended = stop.signal;
    }
    if (ended == 0) ended = signals::pendingSignal().load();  // one that came as the run ended
    if (ended == 0 && setup.screenshot) writeScreenshot(*window, *setup.screenshot);
    window.reset();
    if (closed || ended != 0) {
      if (beforeEnd) beforeEnd();
      status = console::ExitOk;
    }
  }
  if (ended != 0) signals::endBySignal(ended);  // as the player asked
  return status;
}

}  // namespace tarnwick::sdl
