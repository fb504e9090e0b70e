// The console in a browser page: the 25 x 80 screen drawn on the page's canvas as the PC's
// colour text mode (the window's font, palette and 4:3 picture), the keys from keydown
// events, a game clock on performance.now() that stands still while the tab is hidden, and
// waits that yield to the browser (ASYNCIFY), so the game's blocking calls stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "frontends/shell/shell.h"
#include "frontends/textmode/cp437_glyphs.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/text_renderer.h"
#include "frontends/web/web_keys.h"

namespace tarnwick::web {

class WebBackend : public shell::Shell {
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

  // The shell's waits yield to the browser until the deadline, a key (waitForKey) or a
  // flip of the blink; while the tab is hidden, until it shows again. The time of day is
  // the browser's.
  std::int32_t hundredthsSinceMidnight() override;

  // From the page, between the game's steps (while it waits). A keydown: its keys wait
  // for readKey unless the tab is hidden; returns whom it is for.
  KeyClaim keyDown(const KeyDown& down);
  // The tab was hidden or shown again.
  void setHidden(bool hidden);
  // The page has `width` x `height` device pixels for the picture: it is laid out anew
  // and drawn whole, the canvas a whole number of `step` device pixels each way (the
  // least count of device pixels that is a whole number of the browser's layout units).
  void resize(int width, int height, int step);

  // The screen the last backend presented last (blank before the first), kept after the
  // backend is gone: the page's read-back once the run has ended.
  static const console::Screen& lastScreen();

 private:
  // The shell's hooks. The page's events come between the waits, through the exports.
  void pumpEvents(bool) override {}
  bool blockFor(double seconds, bool wakeOnKey) override;
  void drawChanged(const console::Screen& frame, bool blinkOn) override;
  int blinkingCells() const override { return text_.blinkingCells(); }
  void presenting(const console::Screen& screen) override;
  void watchChanged() override;

  void redrawAll();
  void send(const textmode::PixelRect& rect);

  textmode::TextRenderer text_;
  textmode::PictureScaler scaler_;
  std::vector<std::uint32_t> output_;  // the canvas's pixels, 0xAARRGGBB
  bool stale_ = false;                 // drawn whole at the next chance: what changed while hidden
};

}  // namespace tarnwick::web
