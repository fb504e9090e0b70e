// Tarnwick in a browser page: runs one after another on the web backend, with the page's
// font, its Web Audio voice and the hall of fame in the browser's storage. A game is recorded
// as it is played, in the native recording's form, for "Save run"; a run the page opens (a
// file, a drop, a link) plays against the score table it recorded, never the stored one.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/error_stop.h"
#include "console/number_format.h"
#include "console/quoted_text.h"
#include "frontends/web/glyph_file.h"
#include "frontends/web/screen_reading.h"
#include "frontends/web/web_audio.h"
#include "frontends/web/web_backend.h"
#include "frontends/web/web_scores.h"
#include "replay/replay_file.h"
#include "replay/replay_link.h"
#include "run/score_place.h"
#include "run/session.h"

namespace {

using namespace tarnwick;

// Where a game's recording grows, in the in-memory file system; "Save run" reads it.
constexpr const char* RecordingPath = "/tmp/tarnwick-run.replay";

// clang-format off
// The font file the page loaded before the program started: its size, then its bytes.
EM_JS(int, jsFontSize, (), { return Module.web.font ? Module.web.font.length : 0; });
EM_JS(void, jsCopyFont, (std::uint8_t* to), { HEAPU8.set(Module.web.font, to); });

// What the page shows in its hint line once the program has ended, or cannot go on.
EM_JS(void, jsEnded, (), { Module.web.ended(); Module.runs.gameEnded(); });
EM_JS(void, jsFault, (const char* message), { Module.web.fault(UTF8ToString(message)); });

// The page's side of the runs (page_runs.js): a run begins ("game": its recording at
// `recording`; "replay"), its games begin, a game ends with `score`, and the run ends by
// itself, with what went wrong if anything did; a run's first frame is shown.
EM_JS(void, jsRunBegins, (const char* kind, const char* recording), {
  Module.runs.begins(UTF8ToString(kind), UTF8ToString(recording));
});
EM_JS(void, jsFirstFrame, (), { Module.runs.firstFrame(); });
// Each screen shown, as a screen reader is given it (page_aria.js): empty for a pit in play.
EM_JS(void, jsScreenShown, (const char* spoken), { Module.speech.shown(UTF8ToString(spoken)); });
EM_JS(void, jsGamesBegin, (), { Module.runs.gamesBegin(); });
EM_JS(void, jsGameOver, (const char* score), { Module.runs.gameOver(UTF8ToString(score)); });
EM_JS(void, jsRunEnds, (const char* problem), { Module.runs.ends(UTF8ToString(problem)); });
// Until the run the address names (#replay=...) is opened or refused.
EM_ASYNC_JS(void, jsOpenAddress, (), { await Module.runs.openAddress(); });
// A session of the world table that serves the page, for a game about to be recorded
// (page_world.js): 1 with its token copied to `token` and the server's time of day (seconds
// since midnight, UTC) at `timeOfDay`, 0 when there is none.
EM_ASYNC_JS(int, jsWorldSession, (char* token, int size, double* timeOfDay), {
  if (!(await Module.world.session())) return 0;
  stringToUTF8(Module.world.token, token, size);
  HEAPF64[timeOfDay >> 3] = Module.world.timeOfDay;
  return 1;
});
// clang-format on

std::optional<textmode::Cp437Glyphs> pageFont() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(jsFontSize()));
  if (!bytes.empty()) jsCopyFont(bytes.data());
  return web::glyphsOfFile(bytes);
}

// Thrown through the run at its next poll or wait once the page has opened another.
struct RunStopped {};

// What the page asked for between the game's steps: a run to watch next, read and checked,
// and whether the run that plays should stop for it.
struct PageRequests {
  std::optional<replay::ReplayPlayer> opened;
  bool stop = false;
  std::string message;    // why the last run offered was refused
  std::string linkBytes;  // a link's DATA decoded, for the page to inflate
};
PageRequests* requests = nullptr;  // main's, for the exports

// The backend a run plays on: the page's, stopped at its next poll or wait once the page
// has opened another run. A replay's pace is the page's clock and waits, set by the
// watcher's controls in the shell under it.
class RunBackend : public console::Backend {
 public:
  RunBackend(web::WebBackend& page, const PageRequests& asked) : page_(page), asked_(asked) {}

  void present(const console::Screen& screen) override {
    page_.present(screen);
    jsScreenShown(web::spokenText(screen).c_str());
    if (!shown_) {
      shown_ = true;
      jsFirstFrame();
    }
  }
  std::optional<console::Key> readKey() override {
    stopIfAsked();
    return page_.readKey();
  }
  double now() override { return page_.now(); }
  std::int32_t hundredthsSinceMidnight() override {
    if (!timeOfDay_) return page_.hundredthsSinceMidnight();
    // The world table's clock, on from its session by the game's own clock.
    constexpr double HundredthsPerDay = 86400.0 * 100;
    const double hundredths = std::floor((*timeOfDay_ + page_.now() - clockAtSession_) * 100);
    return static_cast<std::int32_t>(std::fmod(hundredths, HundredthsPerDay));
  }
  // The time of day is `seconds` now (a world table's session).
  void setTimeOfDay(double seconds) {
    timeOfDay_ = seconds;
    clockAtSession_ = page_.now();
  }
  void sleepUntil(double deadline) override {
    stopIfAsked();
    page_.sleepUntil(deadline);
    stopIfAsked();
  }
  bool waitForKey(double deadline) override {
    stopIfAsked();
    const bool key = page_.waitForKey(deadline);
    stopIfAsked();
    return key;
  }
  // The page's shell paces a watched replay by its watcher's controls.
  void enterPhase(console::RunPhase phase) override { page_.enterPhase(phase); }

 private:
  void stopIfAsked() const {
    if (asked_.stop) throw RunStopped{};
  }

  web::WebBackend& page_;
  const PageRequests& asked_;
  bool shown_ = false;
  std::optional<double> timeOfDay_;
  double clockAtSession_ = 0;
};

run::AudioOpener pageVoice() {
  return [](std::function<double()> gameClock, std::string&) {
    return std::unique_ptr<console::AudioOut>(
        std::make_unique<web::WebAudio>(std::move(gameClock)));
  };
}

// What a session said on its way out (a replay out of step), without the program's name:
// the page shows the native player's message.
std::string finishMessage(run::Session& session, int status) {
  std::ostringstream said;
  session.finish(status, said);
  std::string text = said.str();
  constexpr std::string_view Prefix = "tarnwick: ";
  std::string message;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(Prefix, 0) == 0) line.erase(0, Prefix.size());
    if (!message.empty()) message += "\n";
    message += line;
  }
  return message;
}

enum class Ending { ByItself, Stopped, Watched };

// One run on `page` until it ends or the page opens another: a game recorded as it goes,
// its scores kept in `scores`, or the replay the page opened, against its own table.
Ending playRun(web::WebBackend& page, PageRequests& asked, const halloffame::ScoreStore& scores,
               std::string& problem) {
  while (page.readKey()) {
  }  // keys typed at the last run, and the one that woke it
  asked.stop = false;
  RunBackend backend(page, asked);
  std::unique_ptr<run::Session> session;
  if (asked.opened) {
    session = std::make_unique<run::Session>(run::Options{}, std::move(*asked.opened));
    asked.opened.reset();
    jsRunBegins("replay", "");
  } else {
    run::Options options;
    options.record = RecordingPath;
    char token[128] = {};
    double timeOfDay = 0;
    if (jsWorldSession(token, sizeof token, &timeOfDay) && replay::isSessionToken(token)) {
      options.session = token;
      backend.setTimeOfDay(timeOfDay);
    }
    session = std::make_unique<run::Session>(options);
    session->setScoreStore(scores);
    jsRunBegins("game", RecordingPath);
  }
  session->setWatch({[] { jsGamesBegin(); },
                     [](float score) { jsGameOver(console::formatBareNumber(score).c_str()); }});
  try {
    const int status = session->play(backend, pageVoice());
    problem = finishMessage(*session, status);
    // Escape, Q or the Stop button: back to the title.
    return session->stoppedByWatcher() ? Ending::Watched : Ending::ByItself;
  } catch (const RunStopped&) {
    return Ending::Stopped;
  }
}

}  // namespace

int main() {
  try {
    std::optional<textmode::Cp437Glyphs> glyphs = pageFont();
    if (!glyphs) {
      jsFault("its font (default8x16.glyphs) is not a font of 256 glyphs 8 pixels wide");
      return console::ExitFailure;
    }
    web::WebBackend page(std::move(*glyphs));
    const web::BrowserScoreStore scores(run::ScoreFileName);
    PageRequests asked;
    requests = &asked;
    jsOpenAddress();
    for (;;) {
      const bool replay = asked.opened.has_value();
      std::string problem;
      const Ending ending = playRun(page, asked, scores, problem);
      if (ending != Ending::ByItself) continue;
      if (replay) {
        // Its last screen stays until a key starts a game or the page opens another run.
        jsRunEnds(problem.c_str());
        while (!page.waitForKey(console::Forever)) {
        }
        continue;
      }
      jsEnded();
      // The program has ended: only a run the page opens plays now.
      while (!asked.opened) {
        page.waitForKey(console::Forever);
        while (page.readKey()) {
        }
      }
    }
  } catch (const std::exception& error) {
    jsFault(error.what());
    return console::ExitFailure;
  }
}

// ---------------------------------------------------------------------------------------
// What the page calls to open a run (page_runs.js), between the game's steps: plain exports
// that never wait.

namespace {

// Wakes the run's wait (a key for it, which the next run drops) so that it stops.
void stopTheRun() {
  requests->stop = true;
  if (web::WebBackend* page = web::WebBackend::current()) {
    // A watched replay may be paused, its wait without end: it stops as its watcher stops it.
    page->control(shell::Shell::WatchControl::Stop);
    page->keyDown(web::KeyDown{"Enter", "Enter", {}, false});
  }
}

}  // namespace

extern "C" {

// The most bytes of a replay the page reads, from a file or out of a link.
EMSCRIPTEN_KEEPALIVE int web_largest_run() { return static_cast<int>(replay::LargestSharedReplay); }

// The longest DATA a link holds, and the message that refuses a longer one.
EMSCRIPTEN_KEEPALIVE int web_longest_link() { return static_cast<int>(replay::LongestLinkData); }
EMSCRIPTEN_KEEPALIVE const char* web_link_refusal(int characters) {
  static std::string message;
  message = replay::linkTooLongMessage(static_cast<std::size_t>(characters));
  return message.c_str();
}

// A link's DATA (or the whole address), `length` bytes: 1 with its DEFLATE stream at
// web_link_bytes (web_link_size bytes), 0 when refused (why: web_run_message).
EMSCRIPTEN_KEEPALIVE int web_decode_link(const char* data, int length) {
  if (requests == nullptr) return 0;
  try {
    requests->linkBytes = replay::decodeBase64Url(
        replay::linkData(std::string_view(data, static_cast<std::size_t>(length))));
    return 1;
  } catch (const replay::ReplayFormatError& error) {
    requests->message = error.what();
    return 0;
  }
}
EMSCRIPTEN_KEEPALIVE const char* web_link_bytes() { return requests->linkBytes.data(); }
EMSCRIPTEN_KEEPALIVE int web_link_size() { return static_cast<int>(requests->linkBytes.size()); }

// What the page could not read of a run it was offered.
enum OfferProblem : int { NoProblem = 0, TooLarge = 1, DamagedDeflate = 2 };

// A run for the page to play next, named `name` in messages: `size` bytes of replay text at
// `bytes`, read through and checked; or `problem`. 1: it plays now (the run playing stops);
// 0: refused, the run playing goes on (why: web_run_message).
EMSCRIPTEN_KEEPALIVE int web_offer_run(const char* name, const char* bytes, int size, int problem) {
  if (requests == nullptr) return 0;
  requests->linkBytes.clear();
  requests->linkBytes.shrink_to_fit();
  // A file is named quoted, as the native player names one; a link by what it is.
  const std::string label = std::string_view(name) == replay::LinkName
                                ? std::string(name)
                                : console::quoteName(std::string_view(name));
  try {
    if (problem == TooLarge) throw replay::ReplayFormatError(replay::replayTooLargeMessage(label));
    if (problem == DamagedDeflate) throw replay::ReplayFormatError(replay::damagedDeflateMessage());
    requests->opened = replay::ReplayPlayer::fromText(
        std::string_view(bytes, static_cast<std::size_t>(size)), label);
  } catch (const replay::ReplayFormatError& error) {
    requests->message = error.what();
    return 0;
  }
  stopTheRun();
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* web_run_message() {
  return requests ? requests->message.c_str() : "";
}

}  // extern "C"
