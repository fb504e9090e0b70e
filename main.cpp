// Tarnwick's entry point: reads the options and plays the run on the front end they
// choose (the terminal, the window, or headless for a replay).
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/number_format.h"
#include "run/options.h"
#include "run/session.h"
#ifdef TARNWICK_HAVE_LINKS
#include "replay/replay_deflate.h"
#include "replay/replay_link.h"
#endif
#ifdef TARNWICK_HAVE_TERMINAL
#include "frontends/terminal/terminal_run.h"
#include "frontends/terminal/terminal_signals.h"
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

// A headless replay ends by a terminating signal, or by a reader of its output that went
// away, as it would without a handler, but removes the replay's private score folder first.
constexpr int HeadlessEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void endHeadlessBySignal(int signal) {
  run::Session::removeReplayScoresNow();
  // All of these stay blocked until the handler returns: then the signal ends the process.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installHeadlessSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = endHeadlessBySignal;
  sigemptyset(&action.sa_mask);
  for (int signal : HeadlessEndingSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESETHAND: a second signal close behind the first must wait for the cleanup, not
  // end the process before it.
  for (int signal : HeadlessEndingSignals) sigaction(signal, &action, nullptr);
}

// A replay at full speed with no terminal: the final screen and score on stdout.
int playHeadless(const run::Options& options) {
  installHeadlessSignalCleanup();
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
  // A second Ctrl-C or a crash ends the process at once: the replay's folder goes with it.
  terminal::setEmergencyCleanup(&run::Session::removeReplayScoresNow);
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

// The link that plays a replay file in the browser page, on stdout.
int printReplayLink(const run::Options& options) {
#ifdef TARNWICK_HAVE_LINKS
  std::cout << replay::replayLinkOfFile(*options.replayLink,
                                        options.linkPage.value_or(std::string(replay::DefaultPage)))
            << "\n";
  return console::ExitOk;
#else
  (void)options;
  std::cerr << "tarnwick: this build makes no links (it was built without zlib)\n";
  return console::ExitUsage;
#endif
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
  try {
    if (options->replayLink) return printReplayLink(*options);
    const run::FrontEnd frontEnd = run::chooseFrontEnd(*options, haveTerminal(), haveDisplay());
    if (frontEnd == run::FrontEnd::Headless) return playHeadless(*options);
    auto session = std::make_unique<run::Session>(*options);
    return frontEnd == run::FrontEnd::Window ? playInWindow(*options, session)
                                             : playOnTerminal(session);
  } catch (const std::exception& error) {
    std::cerr << "tarnwick: " << error.what() << "\n";
    return console::ExitFailure;
  }
}
