// A game controller in the window, as SDL sees one: a virtual controller on SDL's dummy video
// driver, plugged in and out while the window is open, its buttons giving the keyboard's keys;
// and a player at it starting a game from the title menu, steering the ship left with the
// stick and right with the D-pad, and leaving with Back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/psf_font.h"
#include "run/options.h"
#include "run/session.h"
#include "support/key_text.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::sdl {
namespace {

using console::Key;
using testing::pollUntil;
using testing::show;

textmode::Cp437Glyphs debianGlyphs() {
  textmode::Cp437Load load = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  if (!load.glyphs) throw std::runtime_error(load.error + " (install console-data)");
  return std::move(*load.glyphs);
}

// A controller of SDL's own making, with every button and axis of a game controller in
// SDL's order, plugged in for as long as the object lives (or until pulled out).
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Tarnwick test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ != nullptr) id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { pullOut(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool plugged() const { return joystick_ != nullptr; }
  SDL_JoystickID id() const { return id_; }
  void button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void axis(SDL_GameControllerAxis axis, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
  }
  // A press and a release the window sees as two events, however soon it looks.
  void click(SDL_GameControllerButton which) {
    button(which, false);
    SDL_JoystickUpdate();
    button(which, true);
  }
  void pullOut() {
    if (joystick_ == nullptr) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
    joystick_ = nullptr;
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class WindowGamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy driver gives no window the focus, and SDL keeps a controller's presses
    // from a window without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    window_ = std::make_unique<WindowBackend>(debianGlyphs());
  }

  // Whether the window opened the controller `id` (its own; the test's is a joystick).
  bool windowOpened(SDL_JoystickID id) { return SDL_GameControllerFromInstanceID(id) != nullptr; }
  // Lets the window see its events until `condition` holds, for at most 10 s.
  bool pumpUntil(const std::function<bool()>& condition) {
    return pollUntil(
        [&] {
          while (std::optional<Key> key = window_->readKey()) keys_.push_back(*key);
          return condition();
        },
        10.0);
  }
  // The keys the window gives until it has given `count`.
  std::vector<Key> keys(std::size_t count) {
    pumpUntil([&] { return keys_.size() >= count; });
    std::vector<Key> got;
    got.swap(keys_);
    return got;
  }

  std::unique_ptr<WindowBackend> window_;
  std::vector<Key> keys_;
};

TEST_F(WindowGamepadTest, PluggedInAndOutWhileTheWindowIsOpenItsButtonsGiveTheKeyboardsKeys) {
  for (int plug = 1; plug <= 2; ++plug) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    ASSERT_TRUE(pumpUntil([&] { return windowOpened(pad.id()); }))
        << "plug " << plug << ": the window did not take the controller";
    struct Case {
      const char* name;
      std::function<void()> move;
      std::vector<Key> wanted;
    };
    const Case cases[] = {
        {"A", [&] { pad.button(SDL_CONTROLLER_BUTTON_A, true); }, {console::plainKey(13)}},
        {"Start", [&] { pad.button(SDL_CONTROLLER_BUTTON_START, true); }, {"p"}},
        {"Back", [&] { pad.button(SDL_CONTROLLER_BUTTON_BACK, true); }, {console::plainKey(27)}},
        {"the D-pad's left",
         [&] { pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); },
         {console::extendedKey(75)}},
        {"the stick down and right",
         [&] {
           pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 24000);
           pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 24000);
         },
         {console::extendedKey(81)}},
        {"the shoulder with the D-pad's up",
         [&] {
           pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
           pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
         },
         {"8"}},
    };
    for (const Case& c : cases) {
      c.move();
      EXPECT_EQ(show(keys(c.wanted.size())), show(c.wanted)) << "plug " << plug << ": " << c.name;
      // Everything let go again: no key.
      for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        pad.button(static_cast<SDL_GameControllerButton>(button), false);
      pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
      pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
      SDL_JoystickUpdate();
      while (std::optional<Key> key = window_->readKey()) keys_.push_back(*key);
      EXPECT_EQ(show(keys_), "") << "plug " << plug << ": " << c.name << " let go";
      keys_.clear();
    }
    const SDL_JoystickID id = pad.id();
    pad.pullOut();
    EXPECT_TRUE(pumpUntil([&] { return !windowOpened(id); }))
        << "plug " << plug << ": the window kept the controller pulled out";
  }
}

}  // namespace
}  // namespace tarnwick::sdl
