// The window backend: the screen, keys, clock and waits on SDL2's video.
#include "frontends/sdl/window_backend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "console/blink.h"
#include "console/error_stop.h"
#include "console/quoted_text.h"
#include "console/time_of_day.h"
#include "frontends/sdl/sdl_quiet.h"
#include "frontends/textmode/game_icon.h"
#include "frontends/textmode/psf_font.h"

namespace tarnwick::sdl {

namespace {

constexpr std::uint32_t Black = 0xFF000000u;
// Room left around the window on the desktop for its frame and the panels.
constexpr int DesktopMarginX = 32, DesktopMarginY = 64;
// How long after SDL last found the display server with nothing to say a look for events
// takes only what SDL already holds: what comes meanwhile is taken by the next wait, or the
// first look after this spell.
constexpr std::uint32_t QuietSpellMs = 5;

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

// The game's icon on `window`, drawn from the window's font, or from Debian's where that
// font's cells are of another size; none where neither draws it.
void setGameIcon(SDL_Window* window, const textmode::Cp437Glyphs& glyphs) {
  auto icon = textmode::drawGameIcon(glyphs, WindowIconSize);
  if (!icon) {
    const textmode::Cp437Load debian = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
    if (debian.glyphs) icon = textmode::drawGameIcon(*debian.glyphs, WindowIconSize);
  }
  if (!icon) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(icon->data(), WindowIconSize, WindowIconSize, 32,
                                         WindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps a copy
  SDL_FreeSurface(surface);
}

}  // namespace

const std::string_view DesktopId = TARNWICK_APP_ID;

VideoDrivers videoDriversFor(const char* sdlVideoDriver, const char* display,
                             const char* waylandDisplay) {
  VideoDrivers drivers;
  if (isSet(sdlVideoDriver)) {
    drivers.askedFor = true;
  } else if (isSet(display)) {
    drivers.hint = "x11,wayland";
  } else if (isSet(waylandDisplay)) {
    drivers.hint = "wayland";
  } else {
    drivers.whyNot =
        "there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
        "not set)";
  }
  return drivers;
}

bool isInvisibleDriver(std::string_view name) {
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

WindowBackend::WindowBackend(textmode::Cp437Glyphs glyphs)
    : text_(std::move(glyphs)), scaler_(text_.width(), text_.height()) {
  const VideoDrivers drivers = videoDriversFor(
      std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  if (!drivers.whyNot.empty()) throw WindowUnavailable(drivers.whyNot);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the signals are the front end's
  // The window's own pixels, shown by the display server: no GL for a text screen.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // Alt+Tab out of full screen
  if (!drivers.hint.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.hint.c_str());
  // SDL takes the window's class from these when its video starts; a player's own stays.
  const std::string id(DesktopId);
  setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);
  dropSdlLog();
  {
    StderrMuted muted;  // libwayland says why it cannot connect, on its own
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!drivers.askedFor && (driver == nullptr || isInvisibleDriver(driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable(std::string("there is no display to open a window on (SDL found only "
                                        "its ") +
                            (driver ? driver : "no") + " driver)");
  }

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = std::max(
      1, textmode::fitPicture(usable.w - DesktopMarginX, usable.h - DesktopMarginY, text_.width())
             .scale);
  window_ = SDL_CreateWindow("Tarnwick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             text_.width() * scale, text_.width() * scale * 3 / 4,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable("cannot open a window: " + why);
  }
  x11_.watch(window_);
  setGameIcon(window_, text_.glyphs());
  gamepads_.emplace();
  SDL_SetWindowMinimumSize(window_, text_.width() / 2, text_.width() * 3 / 8);
  SDL_StartTextInput();
  redrawAll();
}

WindowBackend::~WindowBackend() {
  gamepads_.reset();
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// ---------------------------------------------------------------------------------------
// Output.

void WindowBackend::copyToSurface(std::span<const SDL_Rect> rects) {
  if (surface_ == nullptr || rects.empty()) return;
  if (!direct_) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    const int width = scaler_.outputWidth();
    const int bytesPerPixel = surface_->format->BytesPerPixel;
    for (const SDL_Rect& r : rects) {
      const std::uint32_t* from = output_.data() +
                                  static_cast<std::size_t>(r.y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(r.x);
      auto* to = static_cast<std::uint8_t*>(surface_->pixels) +
                 static_cast<std::ptrdiff_t>(r.y) * surface_->pitch +
                 static_cast<std::ptrdiff_t>(r.x) * bytesPerPixel;
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, width * 4,
                        surface_->format->format, to, surface_->pitch);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void WindowBackend::redrawAll() {
  surfaceStale_ = false;
  exposed_ = false;
  surface_ = SDL_GetWindowSurface(window_);  // anew after a resize: the old one is gone
  if (surface_ == nullptr) {
    if (direct_) output_.assign(pixels_.size(), Black);  // the old surface may be gone
    direct_ = false;
    pixels_ = output_;
    return;
  }
  scaler_.resize(surface_->w, surface_->h);
  const std::size_t count = static_cast<std::size_t>(scaler_.outputWidth()) *
                            static_cast<std::size_t>(scaler_.outputHeight());
  // A window whose own pixels are 32-bit 0x??RRGGBB rows without gaps (the usual X11 and
  // Wayland surface) is drawn into directly: no copy of the picture, no conversion.
  const std::uint32_t format = surface_->format->format;
  direct_ = (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
            !SDL_MUSTLOCK(surface_) && surface_->pitch == surface_->w * 4;
  if (direct_) {
    output_.clear();
    pixels_ = std::span(static_cast<std::uint32_t*>(surface_->pixels), count);
    std::fill(pixels_.begin(), pixels_.end(), Black);
  } else {
    output_.assign(count, Black);
    pixels_ = output_;
  }
  if (haveFrame() && !hidden()) text_.update(frame(), takeBlinkPhase());
  scaler_.scale(text_.pixels(), textmode::PixelRect{0, 0, text_.width(), text_.height()}, pixels_);
  const SDL_Rect all{0, 0, scaler_.outputWidth(), scaler_.outputHeight()};
  copyToSurface(std::span(&all, 1));
}

void WindowBackend::drawChanged(const console::Screen& frame, bool blinkOn) {
  if (surfaceStale_) {
    redrawAll();
    return;
  }
  rects_.clear();
  for (const textmode::PixelRect& changed : text_.update(frame, blinkOn)) {
    const textmode::PixelRect out = scaler_.scale(text_.pixels(), changed, pixels_);
    if (!out.empty()) rects_.push_back(SDL_Rect{out.x, out.y, out.width, out.height});
  }
  copyToSurface(rects_);
}

std::vector<std::uint32_t> WindowBackend::picture() {
  if (haveFrame() && !blinkOn() && text_.blinkingCells() > 0) {
    // The screenshot shows the blinking cells; the window itself catches up at the next flip.
    for (const textmode::PixelRect& changed : text_.update(frame(), true))
      scaler_.scale(text_.pixels(), changed, pixels_);
    drewBlinkPhase(true);
  }
  const textmode::PixelRect& box = scaler_.layout().box;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
  for (int y = box.y; y < box.y + box.height; ++y) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * scaler_.outputWidth();
    pixels.insert(pixels.end(), row + box.x, row + box.x + box.width);
  }
  return pixels;
}

void WindowBackend::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  surfaceStale_ = true;
}

// ---------------------------------------------------------------------------------------
// The title and dropped runs.

std::string WindowBackend::title() const {
  if (watching()) return "Tarnwick - " + pace().text();
  return note_.empty() ? "Tarnwick" : "Tarnwick - " + note_;
}

void WindowBackend::showTitle() { SDL_SetWindowTitle(window_, title().c_str()); }

void WindowBackend::watchChanged() {
  if (watching()) note_.clear();
  showTitle();
}

void WindowBackend::takeDrop(const std::filesystem::path& file) {
  if (!openRun_) return;
  const std::string name = console::quoteName(file.filename());
  std::string whyNot;
  console::FrontEndRun::RunPlay run = openRun_(file, whyNot);
  if (!run) {
    std::cerr << "tarnwick: " << whyNot << "\n";
    note_ = name + " cannot be watched: " + whyNot;
    showTitle();
    return;
  }
  nextRun_ = std::move(run);
  // A game under way is never lost: the run waits for its end.
  if (phase() == console::RunPhase::Games) {
    note_ = name + " plays when this game ends";
    showTitle();
    return;
  }
  throw RunReplaced{};
}

// ---------------------------------------------------------------------------------------
// Input and waits.

void WindowBackend::setHidden(bool hidden) {
  // Drawn whole when shown again: what changed meanwhile was not drawn.
  if (Shell::setHidden(hidden) && !hidden) surfaceStale_ = true;
}

void WindowBackend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: surfaceStale_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED: exposed_ = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: setHidden(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: setHidden(false); break;
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      if (textmode::isFullscreenToggle(pcKeyOf(event.key.keysym.scancode),
                                       modifiersOf(event.key.keysym.mod))) {
        if (event.key.repeat == 0) toggleFullscreen();
        break;
      }
      [[fallthrough]];
    case SDL_TEXTINPUT:
      for (console::Key& key : reader_.feed(event)) queueKey(std::move(key));
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        dropped_ = std::filesystem::path(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (gamepads_) {
        for (console::Key& key : gamepads_->handle(event, haveFrame() ? &frame() : nullptr))
          queueKey(std::move(key));
      }
      break;
    case SDL_SYSWMEVENT:
      if (x11_.destroys(event)) closed_ = true;  // destroyed from outside: as a close
      break;
    default: break;
  }
}

void WindowBackend::pump(double seconds) {
  // A direction held on a controller repeats: the wait ends in time for it. The directions
  // the events come with are taken once they have all been handled.
  if (gamepads_ && !hidden()) {
    if (const std::optional<std::uint32_t> ms = gamepads_->untilRepeat(SDL_GetTicks()))
      seconds = std::min(seconds, *ms / 1000.0);
  }
  SDL_Event event;
  int got = 0;
  const bool quiet = lookedAt_ && SDL_GetTicks() - *lookedAt_ < QuietSpellMs;
  if (seconds <= 0 && quiet) {
    // The display server had nothing moments ago: only what SDL holds already (a watched
    // signal's wake-up, a pushed event). A turn reads the keys a few times right after its
    // wait, and each look at the server costs some system calls.
    got = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  } else if (seconds <= 0) {
    got = SDL_PollEvent(&event);
  } else if (gamepads_ && gamepads_->open() > 0) {
    got = Gamepads::waitEvent(event, seconds);
  } else if (!std::isfinite(seconds)) {
    got = SDL_WaitEvent(&event);
  } else {
    // Rounded up: waking a little late is harmless, waking early would spin.
    const double ms = std::ceil(seconds * 1000.0);
    got = SDL_WaitEventTimeout(&event, ms >= INT_MAX ? INT_MAX : static_cast<int>(ms));
  }
  if (got) {
    handle(event);
    while (SDL_PollEvent(&event)) handle(event);
  }
  if (got || seconds > 0 || !quiet) lookedAt_ = SDL_GetTicks();  // and found nothing more
  if (gamepads_) {
    for (console::Key& key : gamepads_->steer(SDL_GetTicks())) queueKey(std::move(key));
  }
  if (caughtSignal_ != nullptr) {
    if (const int signal = caughtSignal_->load()) throw console::SignalStop{signal};
  }
  if (closed_ || x11_.gone()) throw WindowClosed{};
  if (dropped_) takeDrop(*std::exchange(dropped_, std::nullopt));
  if (surfaceStale_ && !hidden()) {
    redrawAll();
  } else if (exposed_) {
    exposed_ = false;
    SDL_UpdateWindowSurface(window_);
  }
}

}  // namespace tarnwick::sdl
