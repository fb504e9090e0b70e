// Tarnwick's entry point: reads the options and plays the run on the front end they
// choose from the table of front ends, or headless for a replay.
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "console/error_stop.h"
#include "console/front_end.h"
#include "console/headless_backend.h"
#include "console/number_format.h"
#include "frontends/signals/ending_signals.h"
#include "run/dropped_run.h"
#include "run/front_ends.h"
#include "run/options.h"
#include "run/session.h"
#ifdef TARNWICK_HAVE_LINKS
#include "replay/replay_deflate.h"
#include "replay/replay_link.h"
#endif
#ifdef TARNWICK_HAVE_SDL
#include "frontends/sdl/sdl_audio.h"
#endif

namespace tarnwick {
// The entries of the front ends this build has: made by CMake from each front end's
// tarnwick_front_end() (built_front_ends.cpp in the build folder).
std::span<const console::FrontEndEntry* const> builtFrontEnds();
}  // namespace tarnwick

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

// The run on the front end `chosen`, or, when it cannot open after all, on the next one in
// the table that can play here.
int playOn(const run::FrontEndRow& chosen, const run::FrontEnds& frontEnds,
           const run::Options& options, std::unique_ptr<run::Session>& session) {
  console::FrontEndRun run;
  run.play = [&](console::Backend& backend) { return session->play(backend, loudspeaker()); };
  run.beforeSignalEnd = [&] { session.reset(); };
  run.font = options.font;
  run.screenshot = options.screenshot;
  run.openRun = [&options](const std::filesystem::path& file, std::string& whyNot) {
    return run::openDroppedRun(file, options, loudspeaker(), &signals::endAtOnce, whyNot);
  };
  std::vector<const run::FrontEndRow*> tried;
  for (const run::FrontEndRow* row = &chosen;;) {
    tried.push_back(row);
    try {
      const int status = frontEnds.entry(*row)->open(run);
      return session ? session->finish(status, std::cerr) : status;
    } catch (const console::FrontEndUnavailable& unavailable) {
      std::cerr << "tarnwick: " << unavailable.what() << "\n";
    }
    row = run::frontEndInstead(tried, frontEnds);
    if (row == nullptr) return console::ExitUsage;
    std::cerr << "tarnwick: playing " << row->place << " instead\n";
  }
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
  const run::FrontEnds frontEnds(builtFrontEnds());
  const std::optional<run::Options> options = run::parseOptions(argc, argv, std::cerr);
  if (!options) return console::ExitUsage;
  if (options->help) {
    std::cout << run::usage(frontEnds);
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
    if (options->replayLink) return printReplayLink(*options);
    if (options->headless) return playHeadless(*options);
    // The replay and the recording's file are checked first: a mistake there is said
    // whatever the front end.
    auto session = [&] {
      signals::EndAtOnce atOnce;  // a replay's first lines come before any wait
      return std::make_unique<run::Session>(*options);
    }();
    session->setReplayReadGuard(&signals::endAtOnce);
    const run::FrontEndChoice choice = run::chooseFrontEnd(*options, frontEnds);
    if (choice.row == nullptr) {
      for (const std::string& refusal : choice.refusals)
        std::cerr << "tarnwick: " << refusal << "\n";
      return console::ExitUsage;
    }
    return playOn(*choice.row, frontEnds, *options, session);
  } catch (const std::exception& error) {
    std::cerr << "tarnwick: " << error.what() << "\n";
    return console::ExitFailure;
  } catch (const console::SignalStop& stop) {  // one that came before a front end took over
    run::Session::removeReplayScoresNow();
    signals::endBySignal(stop.signal);
  }
}
