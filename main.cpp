// Tarnwick's entry point: reads the options and plays the run on the front end they
// choose (the terminal, the window, or headless for a replay).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/number_format.h"
#include "frontends/signals/ending_signals.h"
#include "run/options.h"
#include "run/session.h"
#ifdef TARNWICK_HAVE_TERMINAL
#include "frontends/terminal/terminal_run.h"
#endif
#ifdef TARNWICK_HAVE_SDL
#include "frontends/sdl/sdl_audio.h"
#endif
#ifdef TARNWICK_HAVE_WINDOW
#include "frontends/sdl/window_backend.h"
#include "frontends/sdl/window_run.h"
#endif

namespace {

using namespace tarnwick;

// The loudspeaker, where this build has one; a build with no front end never asks.
[[maybe_unused]] run::AudioOpener loudspeaker() {
#ifdef TARNWICK_HAVE_SDL
  return [](std::function<double()> gameClock, std::string& whyNot) {
    return std::unique_ptr<console::AudioOut>(sdl::SdlAudio::open(std::move(gameClock), whyNot));
  };
#else
  return {};
#endif
}

bool haveTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// A replay at full speed with no terminal: the final screen and score on stdout.
int playHeadless(const run::Options& options) {
  // No wait sees a signal here: one ends the process at once, the replay's folder removed.
  signals::EndAtOnce atOnce;
  run::Session session(options);
  console::HeadlessBackend backend;
  const int status = session.play(backend, {});
  std::cout << session.lastScreen().toText();
  if (const std::optional<float> score = session.lastScore())
    std::cout << "Score: " << console::formatBareNumber(*score) << "\n";
  return session.finish(status, std::cerr);
}

int playOnTerminal(std::unique_ptr<run::Session>& session) {
#ifdef TARNWICK_HAVE_TERMINAL
  const int status = terminal::runOnTerminal(
      [&](console::Backend& backend) { return session->play(backend, loudspeaker()); },
      [&] { session.reset(); });
  return session ? session->finish(status, std::cerr) : status;
#else
  (void)session;
  std::cerr << "tarnwick: this build has no terminal front end; it plays replays with "
               "--replay FILE --headless\n";
  return console::ExitUsage;
#endif
}

// The window, or, when it cannot open, the terminal if there is one.
int playInWindow(const run::Options& options, std::unique_ptr<run::Session>& session) {
#ifdef TARNWICK_HAVE_WINDOW
  sdl::WindowSetup setup;
  if (options.font) setup.font = *options.font;
  setup.screenshot = options.screenshot;
  try {
    const int status = sdl::runInWindow(
        setup, [&](console::Backend& backend) { return session->play(backend, loudspeaker()); },
        [&] { session.reset(); });
    return session ? session->finish(status, std::cerr) : status;
  } catch (const sdl::WindowUnavailable& unavailable) {
    std::cerr << "tarnwick: " << unavailable.what() << "\n";
  }
#else
  (void)options;
  std::cerr << "tarnwick: this build has no window\n";
#endif
  if (!haveTerminal()) return console::ExitUsage;
  std::cerr << "tarnwick: playing in the terminal instead\n";
  return playOnTerminal(session);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<run::Options> options = run::parseOptions(argc, argv, std::cerr);
  if (!options) {
    std::cerr << run::usage();
    return console::ExitUsage;
  }
  if (options->help) {
    std::cout << run::usage();
    return console::ExitOk;
  }
  if (options->version) {
    std::cout << "tarnwick " << TARNWICK_VERSION << "\n";
    return console::ExitOk;
  }
  // Every front end ends on a signal the one way (frontends/signals).
  signals::installEndingSignals();
  signals::addEmergencyCleanup(&run::Session::removeReplayScoresNow);
  try {
    const run::FrontEnd frontEnd = run::chooseFrontEnd(*options, haveTerminal(), haveDisplay());
    if (frontEnd == run::FrontEnd::Headless) return playHeadless(*options);
    auto session = [&] {
      signals::EndAtOnce atOnce;  // a replay's first lines come before any wait
      return std::make_unique<run::Session>(*options);
    }();
    session->setReplayReadGuard(&signals::endAtOnce);
    return frontEnd == run::FrontEnd::Window ? playInWindow(*options, session)
                                             : playOnTerminal(session);
  } catch (const std::exception& error) {
    std::cerr << "tarnwick: " << error.what() << "\n";
    return console::ExitFailure;
  } catch (const console::SignalStop& stop) {  // one that came before a front end took over
    run::Session::removeReplayScoresNow();
    signals::endBySignal(stop.signal);
  }
}
