// The browser backend: the screen, keys, clock and waits, through the page's script
// (page.js, on Module.web).
#include "frontends/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "console/blink.h"
#include "console/time_of_day.h"
#include "frontends/web/web_modifiers.h"

namespace tarnwick::web {

namespace {

WebBackend* currentBackend = nullptr;
// The screen last presented, kept for the page's read-back once the run has ended too.
console::Screen lastShown;
// The last keys given to the game, for the page's read-back.
constexpr std::size_t KeysGivenKept = 256;
std::deque<console::Key> keysGiven;

// clang-format off
// The device pixels the picture may take (the page lays itself out for them).
EM_JS(int, jsRoomWidth, (), {
  Module.web.placedIn = Module.web.deviceRoom();
  return Module.web.placedIn.width;
});
EM_JS(int, jsRoomHeight, (), { return Module.web.placedIn.height; });
EM_JS(int, jsPixelStep, (), { return Module.web.placedIn.step; });

// The canvas becomes `width` x `height` pixels, black.
EM_JS(void, jsSetPicture, (int width, int height), { Module.web.setPicture(width, height); });

// Puts the part x, y, width, height of `pixels` (0xAARRGGBB, `stride` a row) on the canvas.
EM_JS(void, jsDraw, (const std::uint32_t* pixels, int stride, int x, int y, int width, int height), {
  Module.web.draw(pixels, stride, x, y, width, height);
});

// A watched replay's pace for the page's hint line and window.tarnwick.state(): whether one
// is watched, its speed (0: as fast as it goes), whether paused, and the text to show.
EM_JS(void, jsWatchChanged, (int watching, int speed, int paused, const char* text), {
  if (Module.watch) Module.watch.changed(watching !== 0, speed, paused !== 0, UTF8ToString(text));
});

// The screen changed: the page's touch pad looks again at which screen it is.
EM_JS(void, jsScreenChanged, (), { dispatchEvent(new Event("tarnwick-screen")); });

// Whether the tab is hidden now.
EM_JS(int, jsPageHidden, (), { return document.hidden ? 1 : 0; });

// Resolves after `milliseconds` (Infinity: never by itself), at a keydown for the game when
// `wakeOnKey`, and when the tab is hidden or shown.
EM_ASYNC_JS(void, jsWait, (double milliseconds, int wakeOnKey), {
  await Module.web.wait(milliseconds, wakeOnKey !== 0);
});

// The local time of day from Date, as hours, minutes, seconds and milliseconds in one
// number: hours * 1e7 + minutes * 1e5 + seconds * 1e3 + milliseconds.
EM_JS(double, jsTimeOfDay, (), {
  const now = new Date();
  return now.getHours() * 1e7 + now.getMinutes() * 1e5 + now.getSeconds() * 1e3 +
         now.getMilliseconds();
});
// clang-format on

constexpr std::uint32_t Black = 0xFF000000u;

}  // namespace

WebBackend::WebBackend(textmode::Cp437Glyphs glyphs)
    : text_(std::move(glyphs)),
      scaler_(text_.width(), text_.height(), textmode::PictureFit::Largest) {
  currentBackend = this;
  const int width = jsRoomWidth();
  resize(width, jsRoomHeight(), jsPixelStep());
  if (jsPageHidden()) setHidden(true);  // a tab opened behind another
}

WebBackend::~WebBackend() {
  if (currentBackend == this) currentBackend = nullptr;
}

WebBackend* WebBackend::current() { return currentBackend; }

const console::Screen& WebBackend::lastScreen() { return lastShown; }

// ---------------------------------------------------------------------------------------
// Clocks.

// The game clock is the shell's: steady_clock is performance.now() here.

std::int32_t WebBackend::hundredthsSinceMidnight() {
  const auto packed = static_cast<long long>(jsTimeOfDay());
  return console::hundredthsOfDay(
      static_cast<int>(packed / 10'000'000), static_cast<int>(packed / 100'000 % 100),
      static_cast<int>(packed / 1000 % 100), static_cast<long>(packed % 1000) * 1'000'000);
}

// ---------------------------------------------------------------------------------------
// Output.

void WebBackend::send(const textmode::PixelRect& rect) {
  if (rect.empty()) return;
  jsDraw(output_.data(), scaler_.outputWidth(), rect.x, rect.y, rect.width, rect.height);
}

void WebBackend::resize(int width, int height, int step) {
  const textmode::PictureLayout layout = textmode::largestPicture(width, height, text_.width());
  // The canvas is the picture's box alone, the largest 4:3 in the room, each picture pixel
  // on whole device pixels, cut to whole steps (a bar of a pixel or two inside it then): the
  // page centres it on black.
  step = std::max(step, 1);
  scaler_.resize(std::max(step, layout.box.width / step * step),
                 std::max(step, layout.box.height / step * step));
  output_.assign(static_cast<std::size_t>(scaler_.outputWidth()) *
                     static_cast<std::size_t>(scaler_.outputHeight()),
                 Black);
  jsSetPicture(scaler_.outputWidth(), scaler_.outputHeight());
  redrawAll();
}

void WebBackend::redrawAll() {
  stale_ = false;
  if (haveFrame()) text_.update(frame(), takeBlinkPhase());
  send(scaler_.scale(text_.pixels(), textmode::PixelRect{0, 0, text_.width(), text_.height()},
                     output_));
}

void WebBackend::drawChanged(const console::Screen& frame, bool blinkOn) {
  if (stale_) {
    redrawAll();
    return;
  }
  for (const textmode::PixelRect& changed : text_.update(frame, blinkOn))
    send(scaler_.scale(text_.pixels(), changed, output_));
}

void WebBackend::presenting(const console::Screen& screen) {
  const bool changed = screen.generation() != lastShown.generation();
  lastShown = screen;
  if (changed) jsScreenChanged();
}

void WebBackend::watchChanged() {
  jsWatchChanged(watching() ? 1 : 0, pace().speed(), pace().paused() ? 1 : 0,
                 pace().text().c_str());
}

// ---------------------------------------------------------------------------------------
// Input and waits.

KeyClaim WebBackend::keyDown(const KeyDown& down) {
  KeyDecision decision = decideKeyDown(down);
  for (console::Key& key : decision.keys) {
    if (!hidden()) {  // what queueKey keeps, for the page's read-back
      keysGiven.push_back(key);
      if (keysGiven.size() > KeysGivenKept) keysGiven.pop_front();
    }
    queueKey(std::move(key));
  }
  return decision.claim;
}

void WebBackend::setHidden(bool hidden) {
  if (!Shell::setHidden(hidden) || hidden) return;
  stale_ = true;  // a hidden page may have lost its canvas
  drawFrame();
}

bool WebBackend::blockFor(double seconds, bool wakeOnKey) {
  // Rounded up: waking a little late is harmless, waking early would spin.
  jsWait(std::isfinite(seconds) ? std::ceil(seconds * 1000.0) : seconds, wakeOnKey ? 1 : 0);
  return true;
}

}  // namespace tarnwick::web

// ---------------------------------------------------------------------------------------
// What the page calls. Plain exports, called directly (Module._web_...): not through ccall,
// which waits for a suspended main to return.

namespace {

using tarnwick::web::WebBackend;

// The page writes a keydown's code and key here, each a zero-terminated UTF-8 string.
constexpr std::size_t KeyTextSize = 64;
std::array<char, 2 * KeyTextSize> keyText{};

std::string_view keyTextAt(std::size_t offset) {
  const char* text = keyText.data() + offset;
  return {text, strnlen(text, KeyTextSize)};
}

}  // namespace

extern "C" {

// Where the page writes a keydown's code (first half) and key (second half).
EMSCRIPTEN_KEEPALIVE char* web_key_buffer() { return keyText.data(); }
EMSCRIPTEN_KEEPALIVE int web_key_buffer_half() { return static_cast<int>(KeyTextSize); }

// The names of web_key_down's modifier bits, in bit order (web_modifiers.h).
EMSCRIPTEN_KEEPALIVE const char* web_key_modifier_names() {
  static const std::string names = tarnwick::web::modifierNameList();
  return names.c_str();
}

// A keydown, its code and key in the buffer, its modifiers in `flags`: 0 the browser's, 1
// the game's (the page prevents the default), 2 the page's full-screen switch.
EMSCRIPTEN_KEEPALIVE int web_key_down(int flags) {
  WebBackend* backend = WebBackend::current();
  if (backend == nullptr) return 0;
  tarnwick::web::KeyDown down;
  down.code = keyTextAt(0);
  down.key = keyTextAt(KeyTextSize);
  tarnwick::web::applyModifierBits(flags, down);
  return static_cast<int>(backend->keyDown(down));
}

// A watcher's button: 0 slower, 1 faster, 2 pause or go on, 3 stop (nothing unless a replay
// is watched).
EMSCRIPTEN_KEEPALIVE void web_watch_control(int what) {
  using Control = tarnwick::shell::Shell::WatchControl;
  constexpr Control Controls[] = {Control::Slower, Control::Faster, Control::Pause, Control::Stop};
  if (what < 0 || what >= static_cast<int>(std::size(Controls))) return;
  if (WebBackend* backend = WebBackend::current()) backend->control(Controls[what]);
}

EMSCRIPTEN_KEEPALIVE void web_visibility(int hidden) {
  if (WebBackend* backend = WebBackend::current()) backend->setHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height, int step) {
  if (WebBackend* backend = WebBackend::current()) backend->resize(width, height, step);
}

// The screen last presented (blank before the first; kept after the run) as 25 lines of
// UTF-8 text, its glyphs in Unicode.
EMSCRIPTEN_KEEPALIVE const char* web_screen_text() {
  static std::string text;
  text = tarnwick::web::WebBackend::lastScreen().toText();
  return text.c_str();
}

// The last keys given to the game (256 at most), oldest first, each as its bytes in
// decimal with a space between them, a comma between keys: "0 72,56" for Up then "8".
EMSCRIPTEN_KEEPALIVE const char* web_keys_given() {
  static std::string text;
  text.clear();
  for (const tarnwick::console::Key& key : tarnwick::web::keysGiven) {
    if (!text.empty()) text += ',';
    for (std::size_t i = 0; i < key.size(); ++i)
      text += (i ? " " : "") + std::to_string(static_cast<unsigned char>(key[i]));
  }
  return text.c_str();
}

// The same screen cell after cell: code, foreground (16 and up blink), background; 3 x 2000
// bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_screen_cells() {
  static std::array<std::uint8_t, 3 * tarnwick::console::CellCount> cells{};
  const tarnwick::console::Screen& screen = tarnwick::web::WebBackend::lastScreen();
  for (std::size_t i = 0; i < tarnwick::console::CellCount; ++i) {
    const tarnwick::console::Cell& cell = screen.cell(i);
    cells[3 * i] = cell.code;
    cells[3 * i + 1] = cell.foreground;
    cells[3 * i + 2] = cell.background;
  }
  return cells.data();
}

}  // extern "C"
