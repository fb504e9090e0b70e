// The console in a browser page: the 25 x 80 screen drawn on the page's canvas as the PC's
// colour text mode (the window's font, palette and 4:3 picture), the keys from keydown
// events, a game clock on performance.now() that stands still while the tab is hidden, and
// waits that yield to the browser (ASYNCIFY), so the game's blocking calls stay as they are.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console/backend.h"
#include "console/freezable_clock.h"
#include "console/screen.h"
#include "frontends/textmode/cp437_glyphs.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/text_renderer.h"
#include "frontends/web/web_keys.h"

namespace tarnwick::web {

class WebBackend : public console::Backend {
 public:
  // Draws with `glyphs` on the page's canvas, laid out in the room the page has. The page
  // reaches the backend made last through the exports (web_key_down, web_visibility,
  // web_resize, web_screen_text, web_screen_cells).
  explicit WebBackend(textmode::Cp437Glyphs glyphs);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // The backend the page's events go to, if one is up.
  static WebBackend* current();

  // Backend. The waits yield to the browser until the deadline, a key (waitForKey) or a
  // flip of the blink; while the tab is hidden, until it shows again.
  void present(const console::Screen& screen) override;
  std::optional<console::Key> readKey() override;
  double now() override;
  std::int32_t hundredthsSinceMidnight() override;
  void sleepUntil(double deadline) override;
  bool waitForKey(double deadline) override;

  // From the page, between the game's steps (while it waits). A keydown: its keys wait
  // for readKey unless the tab is hidden; returns whom it is for.
  KeyClaim keyDown(const KeyDown& down);
  // The tab was hidden or shown again.
  void setHidden(bool hidden);
  // The page has `width` x `height` device pixels for the picture: it is laid out anew
  // and drawn whole.
  void resize(int width, int height);

  // The screen the last backend presented last (blank before the first), kept after the
  // backend is gone: the page's read-back once the run has ended.
  static const console::Screen& lastScreen();

 private:
  bool waitLoop(double deadline, bool untilKey);
  void drawFrame();
  void redrawAll();
  void send(const textmode::PixelRect& rect);

  textmode::TextRenderer text_;
  textmode::PictureScaler scaler_;
  std::vector<std::uint32_t> output_;  // the canvas's pixels, 0xAARRGGBB
  std::deque<console::Key> keys_;
  console::Screen frame_;
  bool haveFrame_ = false;
  bool blinkOn_ = true;
  bool hidden_ = false;
  bool stale_ = false;  // drawn whole at the next chance: what changed while hidden
  console::FreezableClock clock_;
};

}  // namespace tarnwick::web
