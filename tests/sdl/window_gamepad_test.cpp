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

#include "common/game_types.h"
#include "console/backend.h"
#include "frontends/sdl/window_backend.h"
#include "frontends/textmode/psf_font.h"
#include "run/options.h"
#include "run/session.h"
#include "sdl/window_pictures.h"
#include "support/key_text.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tarnwick::sdl {
namespace {

using console::Key;
using tarnwick::testing::debianGlyphs;
using testing::pollUntil;
using testing::show;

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
  void TearDown() override {
    window_.reset();
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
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

// Whether `text` stands on `screen` from (row, column).
bool showsAt(const console::Screen& screen, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (screen.cell(row, column + static_cast<int>(i)).code != static_cast<unsigned char>(text[i]))
      return false;
  return true;
}
bool showsAnywhere(const console::Screen& screen, std::string_view text) {
  for (int row = 1; row <= console::ScreenRows; ++row)
    if (screen.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// The window with a player at the controller, who looks at each frame the game shows and
// moves the controller for it: A at the title menu, the stick left until the ship is three
// columns left of where it began, the D-pad right until it is three columns right of that,
// Back to leave the pit and again at the summary. A press of A goes on where the ship
// is lost. The time of day is fixed, so that the pit is always the same one.
class PadPlayer : public console::Backend {
 public:
  enum class Stage { AtTitle, Starting, SteeringLeft, SteeringRight, Leaving, Gone };
  struct GaveUp {};  // the game did not come to what the player waits for

  PadPlayer(WindowBackend& window, VirtualPad& pad) : window_(window), pad_(pad) {}

  void present(const console::Screen& screen) override {
    window_.present(screen);
    look(screen);
  }
  std::optional<Key> readKey() override { return window_.readKey(); }
  double now() override {
    if (window_.now() > 60) throw GaveUp{};  // a stage never came: the test fails, not hangs
    return window_.now();
  }
  std::int32_t hundredthsSinceMidnight() override { return 12 * 60 * 60 * 100; }
  void sleepUntil(double deadline) override { window_.sleepUntil(deadline); }
  bool waitForKey(double deadline) override {
    for (;;) {  // in steps, so that now() can give up
      const double step = std::min(deadline, now() + 1.0);
      if (window_.waitForKey(step)) return true;
      if (step >= deadline) return false;
    }
  }

  Stage stage = Stage::AtTitle;
  int startColumn = 0, leftmost = 0, rightmost = 0;
  int shipsLost = 0;
  console::Screen lastSeen;

 private:
  void look(const console::Screen& screen) {
    lastSeen = screen;
    std::optional<int> ship;
    for (int row = 2; row <= 23 && !ship; ++row)
      for (int column = 1; column <= console::ScreenColumns && !ship; ++column)
        if (screen.cell(row, column).code == glyph::ShipGlyph) ship = column;
    if (showsAnywhere(screen, "You have lost your ship!") &&
        showsAnywhere(screen, "Press any key")) {
      ++shipsLost;
      pad_.click(SDL_CONTROLLER_BUTTON_A);
      return;
    }
    switch (stage) {
      case Stage::AtTitle:
        if (padScreenOf(screen) == PadScreen::TitleMenu) {
          pad_.button(SDL_CONTROLLER_BUTTON_A, true);
          stage = Stage::Starting;
        }
        break;
      case Stage::Starting:
        if (ship) {
          pad_.button(SDL_CONTROLLER_BUTTON_A, false);
          startColumn = leftmost = *ship;
          pad_.axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
          stage = Stage::SteeringLeft;
        }
        break;
      case Stage::SteeringLeft:
        if (ship) leftmost = std::min(leftmost, *ship);
        if (leftmost <= startColumn - 3) {
          pad_.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
          pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
          rightmost = leftmost;
          stage = Stage::SteeringRight;
        }
        break;
      case Stage::SteeringRight:
        if (ship) rightmost = std::max(rightmost, *ship);
        if (rightmost >= startColumn + 3) {
          pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
          stage = Stage::Leaving;
        }
        break;
      case Stage::Leaving:
        // Back at every turn until the summary shows: a key that comes in one turn after
        // another (a repeat of the D-pad's) is thrown away, as the keyboard's is.
        pad_.click(SDL_CONTROLLER_BUTTON_BACK);
        if (showsAt(screen, 20, 10, "Press escape again to leave game")) stage = Stage::Gone;
        break;
      case Stage::Gone: break;
    }
  }

  WindowBackend& window_;
  VirtualPad& pad_;
};

TEST_F(WindowGamepadTest, APlayerAtTheControllerStartsAGameSteersTheShipAndLeaves) {
  VirtualPad pad;
  ASSERT_TRUE(pad.plugged()) << SDL_GetError();
  ASSERT_TRUE(pumpUntil([&] { return windowOpened(pad.id()); }));
  testing::TempDir folder;
  run::Options options;
  options.mute = true;
  options.scores = folder / "tarnwick.sco";
  run::Session session(options);
  PadPlayer player(*window_, pad);
  int status = -1;
  try {
    status = session.play(player, {});
  } catch (const PadPlayer::GaveUp&) {
    ADD_FAILURE() << "the game did not come to what the player waited for, at stage "
                  << static_cast<int>(player.stage) << ":\n"
                  << player.lastSeen.toText();
  }
  // Back at the summary ended the program.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(player.stage, PadPlayer::Stage::Gone);
  EXPECT_LE(player.leftmost, player.startColumn - 3) << "the stick did not steer left";
  EXPECT_GE(player.rightmost, player.startColumn + 3) << "the D-pad did not steer right";
  EXPECT_EQ(player.shipsLost, 0);
}

}  // namespace
}  // namespace tarnwick::sdl
