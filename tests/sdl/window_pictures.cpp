/*
 * Loads the console font and replays a game without a window, then renders the session's last
 * screen and scales it to the size asked for, giving pixels to compare with a window's screenshot.
 */
#include "sdl/window_pictures.h"

#include <stdexcept>
#include <utility>

#include "console/headless_backend.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/psf_font.h"
#include "frontends/textmode/text_renderer.h"
#include "run/options.h"
#include "run/session.h"

namespace tarnwick::testing {

textmode::Cp437Glyphs debianGlyphs() {
  textmode::Cp437Load load = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  if (!load.glyphs) throw std::runtime_error(load.error + " (install console-data)");
  return std::move(*load.glyphs);
}

std::vector<std::uint32_t> headlessPicture(const std::filesystem::path& replay, int width,
                                           int height) {
  run::Options options;
  options.replay = replay;
  options.mute = true;
  run::Session session(options);
  console::HeadlessBackend backend;
  session.play(backend, {});
  textmode::TextRenderer text(debianGlyphs());
  text.update(session.lastScreen(), true);
  textmode::PictureScaler scaler(text.width(), text.height());
  scaler.resize(width, height);
  // The buffer starts as 0xFF000000 in each pixel, so whatever the scaler leaves unwritten keeps
  // that value. The scaler must have its target size before it scales into it.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0xFF000000u);
  scaler.scale(text.pixels(), {0, 0, text.width(), text.height()}, out);
  return out;
}

}  // namespace tarnwick::testing
