// Tarnwick in a browser page: the shared run on the web backend, with the page's font, its
// Web Audio voice and the hall of fame in the browser's storage.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/error_stop.h"
#include "frontends/web/glyph_file.h"
#include "frontends/web/web_audio.h"
#include "frontends/web/web_backend.h"
#include "frontends/web/web_scores.h"
#include "run/score_place.h"
#include "run/session.h"

namespace {

using namespace tarnwick;

// clang-format off
// The font file the page loaded before the program started: its size, then its bytes.
EM_JS(int, jsFontSize, (), { return Module.web.font ? Module.web.font.length : 0; });
EM_JS(void, jsCopyFont, (std::uint8_t* to), { HEAPU8.set(Module.web.font, to); });

// What the page shows in its hint line once the program has ended, or cannot go on.
EM_JS(void, jsEnded, (), { Module.web.ended(); });
EM_JS(void, jsFault, (const char* message), { Module.web.fault(UTF8ToString(message)); });
// clang-format on

std::optional<textmode::Cp437Glyphs> pageFont() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(jsFontSize()));
  if (!bytes.empty()) jsCopyFont(bytes.data());
  return web::glyphsOfFile(bytes);
}

}  // namespace

int main() {
  try {
    std::optional<textmode::Cp437Glyphs> glyphs = pageFont();
    if (!glyphs) {
      jsFault("its font (default8x16.glyphs) is not a font of 256 glyphs 8 pixels wide");
      return console::ExitFailure;
    }
    web::WebBackend backend(std::move(*glyphs));
    const web::BrowserScoreStore scores(run::ScoreFileName);
    run::Session session(run::Options{});
    session.setScoreStore(scores);
    const int status = session.play(backend, [](std::function<double()> gameClock, std::string&) {
      return std::unique_ptr<console::AudioOut>(
          std::make_unique<web::WebAudio>(std::move(gameClock)));
    });
    jsEnded();
    return status;
  } catch (const std::exception& error) {
    jsFault(error.what());
    return console::ExitFailure;
  }
}
