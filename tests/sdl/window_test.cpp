// The window backend on SDL's dummy video driver: the pixels it shows, the keys SDL's events
// give, the 4:3 box in any size, the clock while minimised, and closing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "console/blink.h"
#include "console/colours.h"
#include "console/error_stop.h"
#include "console/freezable_clock.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/pc_palette.h"
#include "frontends/textmode/psf_font.h"
#include "sdl/window_pictures.h"
#include "support/key_text.h"
#include "terminal/recorded_frames.h"

namespace tarnwick::sdl {
namespace {

using console::Key;
using tarnwick::testing::debianGlyphs;
namespace colour = console::colour;
using textmode::pcColour;

// Code page 437 codes outside printable ASCII. gameCells() puts them on the screen and shows()
// looks the same codes up in the font, so the tests also cover glyphs a letter would not reach.
constexpr std::uint8_t WallGlyph = 177, ShipGlyph = 157, CruiserGlyph = 2;

// Each row gives the three environment values, null standing for an unset variable, then what must
// come out. An empty value counts as unset: {"", ":0", "wayland-0"} still gets the hint
// "x11,wayland", and {nullptr, "", ""} is refused like three nulls. X11 comes first when both
// displays are there, and a named SDL driver leaves the hint empty even beside displays.
TEST(VideoDrivers, ChosenByTheEnvironment) {
  struct Case {
    const char *sdl, *display, *wayland;
    std::string hint;
    bool askedFor, refused;
  };
  const Case cases[] = {
      {"dummy", nullptr, nullptr, "", true, false},
      {"x11", ":0", "wayland-0", "", true, false},
      {nullptr, ":0", nullptr, "x11,wayland", false, false},
      {"", ":0", "wayland-0", "x11,wayland", false, false},
      {nullptr, nullptr, "wayland-0", "wayland", false, false},
      {nullptr, "", "", "", false, true},
      {nullptr, nullptr, nullptr, "", false, true},
  };
  for (const Case& c : cases) {
    const VideoDrivers drivers = videoDriversFor(c.sdl, c.display, c.wayland);
    EXPECT_EQ(drivers.hint, c.hint);
    EXPECT_EQ(drivers.askedFor, c.askedFor);
    // A refusal is told by its reason alone: whyNot is empty exactly when a driver may be tried.
    EXPECT_EQ(!drivers.whyNot.empty(), c.refused) << drivers.whyNot;
  }
  for (const char* name : {"offscreen", "dummy", "evdev"}) EXPECT_TRUE(isInvisibleDriver(name));
  for (const char* name : {"x11", "wayland", "KMSDRM"}) EXPECT_FALSE(isInvisibleDriver(name));
}

TEST(WindowBackendOpening, WithoutADisplayItSaysSo) {
  // All three have to go: by the table above, a driver named in SDL_VIDEODRIVER counts as asked
  // for and is not refused for want of a display. The environment belongs to the whole process, so
  // the change outlasts this test and WindowTest sets its driver afresh.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  try {
    WindowBackend window(debianGlyphs());
    FAIL() << "a window opened without a display";
  } catch (const WindowUnavailable& unavailable) {
    EXPECT_NE(std::string(unavailable.what()).find("no display"), std::string::npos)
        << unavailable.what();
  }
  // A display that is not there: SDL's reason, never its invisible drivers.
  setenv("DISPLAY", ":97", 1);
  // With DISPLAY set the table above refuses nothing, so this covers a failure found only on
  // opening, not the missing display of the first half.
  EXPECT_THROW(WindowBackend window(debianGlyphs()), WindowUnavailable);
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs before each test, so each has a new window at its opening size with nothing presented
  // yet. The driver must be set before the window is built, because SDL picks it when its video
  // starts; the 1 overwrites whatever an earlier test or the caller's environment left.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window_ = std::make_unique<WindowBackend>(debianGlyphs());
  }

  // The window's pixels as 0xAARRGGBB, read from its surface.
  std::vector<std::uint32_t> surfacePixels(int& width, int& height) {
    // Asked for anew at each call: the surface belongs to the window, and SDL makes the old
    // pointer invalid when the window changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_->sdlWindow());
    width = surface->w, height = surface->h;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    // The surface's rows may be padded, so its own pitch is passed; the copy is packed at 4 bytes
    // a pixel, which lets callers index it as y * width + x.
    SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    // The surface's format may carry no alpha. Forcing it opaque lets the pixels be compared
    // directly with palette colours such as 0xFFFFFF55.
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
  }

  // Resizes the window and lets it see the change.
  void resize(int width, int height) {
    // SDL only queues the size change; the read below takes it from the queue and makes the window
    // lay out again. The read's result is dropped, so a key already waiting would be lost: resize
    // before pushing keys.
    SDL_SetWindowSize(window_->sdlWindow(), width, height);
    window_->readKey();
  }

  // Whether the cell at (row, column) shows `code` in `ink` on `paper` in the window at
  // scale 2: each pixel of the glyph, read in the middle of its crisp output rows.
  ::testing::AssertionResult shows(int row, int column, std::uint8_t code, std::uint32_t ink,
                                   std::uint32_t paper) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> out = surfacePixels(width, height);
    const textmode::PixelRect& box = window_->layout().box;
    const textmode::Cp437Glyphs& glyphs = window_->text().glyphs();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Rows and columns count from 1, and cells are 8 by 16 in a 640 by 400 picture. Glyph
        // pixel (0, 0) of cell (2, 10) is picture pixel (72, 16).
        const int px = (column - 1) * 8 + x, py = (row - 1) * 16 + y;
        const int ox = box.x + px * box.width / 640;
        // In a 1280 by 960 box a picture row is 2.4 output rows tall. Picture row 16 covers 38.4
        // to 40.8, its middle is 39.6, and output row 39 lies wholly within it; a row on the edge
        // could mix two picture rows. Across, the scale is exactly 2, so the first column will do.
        const int oy = box.y + static_cast<int>((py + 0.5) * box.height / 400);
        const std::uint32_t got = out[static_cast<std::size_t>(oy * width + ox)];
        const std::uint32_t wanted = glyphs.lit(code, x, y) ? ink : paper;
        if (got != wanted) {
          return ::testing::AssertionFailure()
                 << "glyph pixel (" << x << ", " << y << ") of cell " << row << "," << column
                 << " is " << std::hex << got << ", not " << wanted;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The event is taken by value because SDL wants a pointer it may write through. SDL returns 1
  // only if the event was queued, 0 if a filter dropped it. A failed ASSERT here leaves push()
  // alone, not the test that called it.
  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  // Owns the SDL window; the pointers the tests get from sdlWindow() are borrowed and last no
  // longer than this.
  std::unique_ptr<WindowBackend> window_;
};

// A screen with cells at its edges, where a slip in the position would show: the first cell, the
// last column (5, 80) and the last row (25, 1). Cells not put here stay blank on black, which the
// tests check at (12, 40).
console::Screen gameCells() {
  console::Screen screen;
  auto put = [&](int row, int column, int foreground, int background, std::uint8_t code) {
    screen.moveCursor(row, column);
    screen.setColor(foreground, background);
    screen.putGlyph(code);
  };
  put(1, 1, colour::White, colour::Black, 'A');
  put(2, 10, colour::Brown, colour::Black, WallGlyph);
  put(3, 40, colour::BrightWhite, colour::Black, ShipGlyph);
  // Blink is added to the foreground number, so the colour to expect in the lit phase is plain
  // White. This is the one blinking cell.
  put(4, 50, colour::White + colour::Blink, colour::Black, CruiserGlyph);
  put(5, 80, colour::Yellow, colour::Black, 'G');
  put(25, 1, colour::Black, colour::White, 'S');
  return screen;
}

TEST_F(WindowTest, OpensAtAWholeScaleOf4To3) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_->sdlWindow(), &width, &height);
  EXPECT_EQ(width % 640, 0);
  // The 640 by 400 picture is stretched to 4:3, as in 1280 by 960, so the height is not a whole
  // multiple of 400. The box must fill the window, with no bars.
  EXPECT_EQ(width * 3, height * 4);
  EXPECT_EQ(window_->layout().box, (textmode::PixelRect{0, 0, width, height}));
}

TEST_F(WindowTest, CellsShowTheFontsGlyphsInThePalettesColours) {
  // shows() samples for scale 2, so the size is fixed here and the scale asserted before a pixel
  // is read.
  resize(1280, 960);
  ASSERT_EQ(window_->layout().scale, 2);
  window_->present(gameCells());
  EXPECT_TRUE(shows(1, 1, 'A', pcColour(colour::White), pcColour(colour::Black)));
  EXPECT_TRUE(shows(2, 10, WallGlyph, pcColour(colour::Brown), pcColour(colour::Black)));
  EXPECT_TRUE(shows(3, 40, ShipGlyph, pcColour(colour::BrightWhite), pcColour(colour::Black)));
  // Written out as numbers, so that at least one colour is not checked against pcColour() itself.
  EXPECT_TRUE(shows(5, 80, 'G', 0xFFFFFF55u, 0xFF000000u));  // yellow: bright on black
  EXPECT_TRUE(shows(25, 1, 'S', pcColour(colour::Black), pcColour(colour::White)));
  // A space has no lit pixels, so the ink of 0 matches nothing: were a pixel lit, the check would
  // fail.
  EXPECT_TRUE(shows(12, 40, ' ', 0, pcColour(colour::Black)));
}

TEST_F(WindowTest, ABlinkingCellShowsInBothPhases) {
  resize(1280, 960);
  const console::Screen screen = gameCells();
  window_->present(screen);
  // The wait redraws the blinking cell at each flip by itself: after waits past the next
  // flip, both phases have been drawn, each as it should look (a busy machine may sleep past
  // two flips at once, so the phases are counted, not taken in turn).
  std::set<bool> drawn;
  for (int wait = 0; wait < 20 && drawn.size() < 2; ++wait) {
    // Read once, with no wait before the pixels are checked, since a wait may redraw the cell in
    // the other phase.
    const bool on = window_->blinkOn();
    EXPECT_TRUE(on ? shows(4, 50, CruiserGlyph, pcColour(colour::White), pcColour(colour::Black))
                   : shows(4, 50, ' ', 0, pcColour(colour::Black)))
        << "blink " << (on ? "on" : "off");
    drawn.insert(on);
    // The time to the flip is a length, so it can be added to the window's own clock even though
    // it was worked out from the steady one. The extra 20 ms puts the flip inside the wait.
    window_->sleepUntil(window_->now() + console::secondsToNextBlinkFlip(console::steadyNanos()) +
                        0.02);
  }
  EXPECT_EQ(drawn.size(), 2u) << "the blink was not redrawn by the waits";
  // Redrawing the blinking cell must leave the steady ones as they were.
  EXPECT_TRUE(shows(2, 10, WallGlyph, pcColour(colour::Brown), pcColour(colour::Black)));
}

TEST_F(WindowTest, AnySizeKeepsThe4To3PictureBetweenBlackBars) {
  // Presented once only: at each size below, the window has to draw the picture again from the
  // screen it kept.
  window_->present(gameCells());
  // Two sizes wider than 4:3, one taller, and one exactly 4:3. The 1280 by 960 must stay last, as
  // the picture's size is checked after the loop.
  for (const auto& [w, h] : {std::pair{1000, 700}, {1920, 1080}, {700, 1000}, {1280, 960}}) {
    resize(w, h);
    const textmode::PictureLayout layout = textmode::fitPicture(w, h, 640);
    EXPECT_EQ(window_->layout(), layout) << w << "x" << h;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> out = surfacePixels(width, height);
    ASSERT_EQ(width, w);
    const textmode::PixelRect& box = layout.box;
    // Black bars alone would also pass for a window left all black; counting lit pixels in the box
    // rules that out.
    std::size_t lit = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = out[static_cast<std::size_t>(y * width + x)];
        const bool inside =
            x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!inside) {
          ASSERT_EQ(p, 0xFF000000u) << "bar pixel " << x << "," << y;
        }
        if (inside && p != 0xFF000000u) ++lit;
      }
    }
    EXPECT_GT(lit, 0u) << "the picture was drawn again at " << w << "x" << h;
  }
  // The screenshot is the box as shown.
  EXPECT_EQ(window_->picture().size(), 1280u * 960u);
}

TEST_F(WindowTest, APlayedRunShowsWhatAWholeDrawingShows) {
  // The window draws only the cells that changed; at every frame, in both phases of the
  // blink, it shows what a renderer and scaler of their own draw from nothing.
  const std::vector<console::Screen> frames = tarnwick::testing::replayFrames(
      std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/completed_pit.replay");
  ASSERT_FALSE(frames.empty());
  for (const auto& [w, h] : {std::pair{1280, 960}, {1000, 700}}) {
    resize(w, h);
    std::set<bool> phases;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Waits at frame 0 and then at each third of the run: with 300 frames, at 0, 100 and 200.
      // The replay needs at least three frames, or the divisor would be 0.
      if (i % (frames.size() / 3) == 0) {  // past the next flip of the blink, now and then
        window_->sleepUntil(window_->now() +
                            console::secondsToNextBlinkFlip(console::steadyNanos()) + 0.02);
      }
      window_->present(frames[i]);
      // Read after present(), so that it is the phase this frame was drawn in, and the comparison
      // drawing below uses the same one.
      const bool on = window_->blinkOn();
      phases.insert(on);
      // Built anew for each frame, so nothing from an earlier frame can hide a cell the window
      // failed to redraw.
      textmode::TextRenderer text(window_->text().glyphs());
      textmode::PictureScaler scaler(text.width(), text.height());
      scaler.resize(w, h);
      // Starts as opaque black because the scaler's picture need not cover it all: at 1000 by 700
      // the bars are compared too.
      std::vector<std::uint32_t> whole(static_cast<std::size_t>(w * h), 0xFF000000u);
      text.update(frames[i], on);
      scaler.scale(text.pixels(), textmode::PixelRect{0, 0, text.width(), text.height()}, whole);
      int width = 0, height = 0;
      const std::vector<std::uint32_t> out = surfacePixels(width, height);
      ASSERT_EQ(out.size(), whole.size());
      // std::mismatch runs to the end of the first range only, hence the equal sizes asserted
      // above. The index found gives the column as its remainder by w and the row as its quotient.
      const auto differs = std::mismatch(out.begin(), out.end(), whole.begin());
      ASSERT_TRUE(differs.first == out.end())
          << w << "x" << h << " frame " << i << ": pixel " << (differs.first - out.begin()) % w
          << "," << (differs.first - out.begin()) / w << " is " << std::hex << *differs.first
          << ", not " << *differs.second;
    }
    EXPECT_EQ(phases.size(), 2u) << "the run was shown in one phase of the blink only";
  }
}

// SDL's events for a key press, as the window gets them.
SDL_Event keyDown(SDL_Scancode scancode, std::uint16_t modifiers, SDL_Window* window) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.timestamp = SDL_GetTicks();
  event.key.windowID = SDL_GetWindowID(window);
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  // A pushed event does not change SDL's own keyboard state, so the modifiers reach the window
  // through this field alone.
  event.key.keysym.mod = modifiers;
  return event;
}
SDL_Event keyUp(SDL_Scancode scancode, std::uint16_t modifiers, SDL_Window* window) {
  SDL_Event event = keyDown(scancode, modifiers, window);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}
SDL_Event textInput(const char* text, SDL_Window* window) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.timestamp = SDL_GetTicks();
  event.text.windowID = SDL_GetWindowID(window);
  // The event was zeroed and the last byte is left out of the copy, so the text always ends in a
  // null, cut short if it is too long.
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

using testing::show;

TEST_F(WindowTest, KeysFromSdlsEvents) {
  SDL_Window* w = window_->sdlWindow();
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Key> keys;
  };
  using console::extendedKey;
  using console::plainKey;
  // A typing key sends both a press and its text but must give one key, and the text decides
  // which: the key at Z gives y on a German layout. Keys without text come from the press, as
  // extended codes or control characters: Ctrl+J is 10, J being the tenth letter. Text is turned
  // from UTF-8 to code page 437, so C3 A9 becomes 130. After Alt+1, which brought no text, the
  // text of the 2 must not be swallowed.
  const std::vector<Case> cases = {
      {"a letter: press, text, release",
       {keyDown(SDL_SCANCODE_A, 0, w), textInput("a", w), keyUp(SDL_SCANCODE_A, 0, w)},
       {plainKey('a')}},
      {"the key at Z typing y (a German layout)",
       {keyDown(SDL_SCANCODE_Z, 0, w), textInput("y", w)},
       {plainKey('y')}},
      {"Up", {keyDown(SDL_SCANCODE_UP, 0, w)}, {extendedKey(72)}},
      {"Shift+Down", {keyDown(SDL_SCANCODE_DOWN, KMOD_LSHIFT, w)}, {plainKey('2')}},
      {"keypad 5, Num Lock off", {keyDown(SDL_SCANCODE_KP_5, 0, w)}, {extendedKey(76)}},
      {"keypad 3, Num Lock off", {keyDown(SDL_SCANCODE_KP_3, 0, w)}, {extendedKey(81)}},
      {"keypad 8, Num Lock on, with its text",
       {keyDown(SDL_SCANCODE_KP_8, KMOD_NUM, w), textInput("8", w)},
       {plainKey('8')}},
      {"Shift+keypad 9 with its text",
       {keyDown(SDL_SCANCODE_KP_9, KMOD_LSHIFT, w), textInput("9", w)},
       {plainKey('9')}},
      {"Escape at once", {keyDown(SDL_SCANCODE_ESCAPE, 0, w)}, {plainKey(27)}},
      {"Enter", {keyDown(SDL_SCANCODE_RETURN, 0, w)}, {plainKey(13)}},
      {"Backspace", {keyDown(SDL_SCANCODE_BACKSPACE, 0, w)}, {plainKey(8)}},
      {"F1", {keyDown(SDL_SCANCODE_F1, 0, w)}, {extendedKey(59)}},
      {"Shift+F12", {keyDown(SDL_SCANCODE_F12, KMOD_RSHIFT, w)}, {extendedKey(136)}},
      {"Delete", {keyDown(SDL_SCANCODE_DELETE, 0, w)}, {extendedKey(83)}},
      {"e acute as text", {textInput("\xC3\xA9", w)}, {plainKey(130)}},
      {"two keys in a row",
       {keyDown(SDL_SCANCODE_S, 0, w), textInput("s", w), keyDown(SDL_SCANCODE_LEFT, 0, w)},
       {plainKey('s'), extendedKey(75)}},
      // Alt with a letter or digit: the PC's extended key; the letter X11 types with it is
      // no key of its own.
      {"Alt+X", {keyDown(SDL_SCANCODE_X, KMOD_LALT, w)}, {extendedKey(45)}},
      {"Alt+X with its text",
       {keyDown(SDL_SCANCODE_X, KMOD_LALT, w), textInput("x", w)},
       {extendedKey(45)}},
      {"Alt+Shift+Y with its text",
       {keyDown(SDL_SCANCODE_Y, KMOD_RALT | KMOD_LSHIFT, w), textInput("Y", w)},
       {extendedKey(21)}},
      {"Alt+1, then 2 typed",
       {keyDown(SDL_SCANCODE_1, KMOD_LALT, w), keyDown(SDL_SCANCODE_2, 0, w), textInput("2", w)},
       {extendedKey(120), plainKey('2')}},
      {"Ctrl+J, Ctrl+G",
       {keyDown(SDL_SCANCODE_J, KMOD_LCTRL, w), keyDown(SDL_SCANCODE_G, KMOD_RCTRL, w)},
       {plainKey(10), plainKey(7)}},
      {"Ctrl+Alt+Q (AltGr) types its text",
       {keyDown(SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, w), textInput("@", w)},
       {plainKey('@')}},
  };
  for (const Case& c : cases) {
    // The whole case is queued before the first read, so a press and its text are there together.
    // Reading until nothing comes back then empties the queue for the next case.
    for (const SDL_Event& event : c.events) push(event);
    std::vector<Key> keys;
    while (std::optional<Key> key = window_->readKey()) keys.push_back(*key);
    EXPECT_EQ(show(keys), show(c.keys)) << c.name;
  }
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullScreenAndTypeNothing) {
  SDL_Window* w = window_->sdlWindow();
  // The desktop flag includes the bit of plain full screen, so the test is true for either kind.
  auto fullScreen = [w] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
  ASSERT_FALSE(fullScreen());
  // Num Lock is on here: a lock must not count as a modifier that turns F11 into something else.
  // The switch happens inside readKey(), so the flags are looked at after it.
  push(keyDown(SDL_SCANCODE_F11, KMOD_NUM, w));
  EXPECT_EQ(window_->readKey(), std::nullopt);
  EXPECT_TRUE(fullScreen());
  push(keyDown(SDL_SCANCODE_RETURN, KMOD_LALT, w));
  EXPECT_EQ(window_->readKey(), std::nullopt);
  EXPECT_FALSE(fullScreen());
}

TEST_F(WindowTest, TheClockStandsStillWhileMinimised) {
  SDL_Window* w = window_->sdlWindow();
  auto windowEvent = [w](SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(w);
    event.window.event = static_cast<Uint8>(id);
    return event;
  };
  push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // The window learns that it is minimised only by reading its events, so the clock stops here and
  // not at the push.
  window_->readKey();
  ASSERT_TRUE(window_->hidden());
  const double frozen = window_->now();
  const double wallAtFreeze = static_cast<double>(console::steadyNanos()) / 1e9;
  // Keys typed at a window that cannot be seen are not the player's.
  push(keyDown(SDL_SCANCODE_UP, 0, w));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(window_->readKey(), std::nullopt);
  // Compared exactly: the clock must not move at all over the 60 ms slept.
  EXPECT_EQ(window_->now(), frozen);
  // A wait stands still too, until the window comes back.
  std::thread restore([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SDL_Event event = windowEvent(SDL_WINDOWEVENT_RESTORED);
    SDL_PushEvent(&event);
  });
  // The deadline is on the stopped clock, so it cannot be reached until the other thread brings
  // the window back after 100 ms; then 50 ms more have to pass.
  window_->sleepUntil(frozen + 0.05);
  restore.join();
  EXPECT_FALSE(window_->hidden());
  EXPECT_GE(window_->now(), frozen + 0.05);
  // The 160 ms or more away did not count, however long the machine took besides.
  const double wallElapsed = static_cast<double>(console::steadyNanos()) / 1e9 - wallAtFreeze;
  // Real time less window time is the time spent hidden: at least 60 + 100 = 160 ms. The bound of
  // 150 leaves room for the moments between reading the two clocks.
  EXPECT_GE(wallElapsed - (window_->now() - frozen), 0.15);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheWaitAtOnce) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Queued before the wait starts, so the wait must look at events already there. It has no
  // deadline, and the exception is its way out.
  push(quit);
  const double start = window_->now();
  EXPECT_THROW(window_->waitForKey(console::Forever), WindowClosed);
  EXPECT_LT(window_->now() - start, 0.5);
}

TEST_F(WindowTest, AWatchedSignalEndsTheWait) {
  std::atomic<int> caught{0};
  // The window keeps the address and looks at the value during its waits; a value other than 0 is
  // the signal that came.
  window_->watchSignal(&caught);
  std::thread signal([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stored before the event is pushed: the event only wakes the wait, which must then find the
    // signal already set.
    caught = SIGTERM;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
  try {
    // Far longer than the 50 ms before the signal, so reaching the next line means the signal was
    // missed.
    window_->sleepUntil(window_->now() + 30);
    ADD_FAILURE() << "the wait went on";
  } catch (const console::SignalStop& stop) {
    EXPECT_EQ(stop.signal, SIGTERM);
  }
  // Reached whether the wait threw or not, as the exception is caught above; a thread destroyed
  // unjoined would end the process.
  signal.join();
}

}  // namespace
}  // namespace tarnwick::sdl
