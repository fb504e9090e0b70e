// Game controllers' events to the game's keys: the stick's eighths and dead zone, the D-pad's
// diagonals, the double move, the buttons by the screen shown, the repeat of a held
// direction, and a controller pulled out.
#include "frontends/sdl/sdl_gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "screens/intermissions.h"
#include "screens/title_menu.h"
#include "support/headless_console.h"
#include "support/key_text.h"

namespace tarnwick::sdl {
namespace {

using console::extendedKey;
using console::Key;
using console::plainKey;
using testing::show;

// The stick at `degrees` (counter-clockwise from the right) and `lean` of 32767.
std::pair<int, int> stickAt(double degrees, double lean = 32767) {
  const double radians = degrees * std::numbers::pi / 180.0;
  // Rounding matters at the axes: at 90 degrees the cosine comes out as a tiny non-zero fraction,
  // which lround brings to 0. The sine is negated because SDL's vertical axis grows downwards, so
  // 90 degrees gives (0, -32767) and 45 degrees gives (23170, -23170).
  return {static_cast<int>(std::lround(lean * std::cos(radians))),
          static_cast<int>(std::lround(-lean * std::sin(radians)))};
}

// stickDirection keeps no state of its own: the direction already held is passed in, and the same
// stick position may give another answer for another one. At 28 degrees a stick that holds Right
// stays Right, though the plain edge of that eighth has been passed.
TEST(StickDirection, ByItsEighthAndItsDeadZone) {
  struct Case {
    const char* name;
    double degrees, lean;
    // `held` is the direction in force before this look. Centre asks for the plain edges, while a
    // direction asks for the wider ones that keep a stick resting on an edge from flickering
    // between two answers.
    Direction held, wanted;
  };
  using enum Direction;
  // Each eighth is 45 degrees wide and centred on its direction, so right ends at 22.5: 20 and 25
  // fall on either side. With right held, 28 still holds and 31 does not, which puts the edge 5.5
  // to 8.5 degrees further out. The dead zone has two edges as well: a lean must pass about 8000
  // to start steering, but 7000 keeps a held direction and 5999 drops it.
  const Case cases[] = {
      {"centred", 0, 0, Centre, Centre},
      {"just inside the dead zone", 0, 7999, Centre, Centre},
      {"just out of it", 0, 8001, Centre, Right},
      {"right", 0, 32767, Centre, Right},
      {"up", 90, 32767, Centre, Up},
      {"left", 180, 32767, Centre, Left},
      {"down", 270, 32767, Centre, Down},
      {"up and right", 45, 32767, Centre, UpRight},
      {"up and left", 135, 32767, Centre, UpLeft},
      {"down and left", 225, 32767, Centre, DownLeft},
      {"down and right", 315, 32767, Centre, DownRight},
      {"20 degrees: still right", 20, 32767, Centre, Right},
      {"25 degrees: up and right", 25, 32767, Centre, UpRight},
      {"-20 degrees: still right", -20, 32767, Centre, Right},
      {"-25 degrees: down and right", -25, 32767, Centre, DownRight},
      {"170 degrees: left", 170, 32767, Centre, Left},
      {"190 degrees: left, across the half turn", 190, 32767, Centre, Left},
      // Once steering, the stick turns a little past the eighth's edge before it changes,
      // and comes back a little into the dead zone before it stops.
      {"right held, turned to 28 degrees", 28, 32767, Right, Right},
      {"right held, turned to 31 degrees", 31, 32767, Right, UpRight},
      {"left held, turned to -152 degrees", -152, 32767, Left, Left},
      {"left held, turned to -149 degrees", -149, 32767, Left, DownLeft},
      {"up and right held, turned to 60 degrees", 60, 32767, UpRight, UpRight},
      {"up and right held, turned to 80 degrees", 80, 32767, UpRight, Up},
      {"right held, eased back to 7000", 0, 7000, Right, Right},
      {"right held, eased back to 5999", 0, 5999, Right, Centre},
  };
  for (const Case& c : cases) {
    const auto [x, y] = stickAt(c.degrees, c.lean);
    EXPECT_EQ(stickDirection(x, y, c.held), c.wanted) << c.name;
  }
}

// Opposite arrows cancel before the direction is made up, each axis for itself: up and down with
// left leave Left, and up and down alone leave Centre. Controllers with a worn or loose D-pad can
// report such pairs.
TEST(DpadDirection, TheArrowsAndTheirDiagonals) {
  struct Case {
    bool up, down, left, right;
    Direction wanted;
  };
  using enum Direction;
  const Case cases[] = {
      {false, false, false, false, Centre},  {true, false, false, false, Up},
      {false, true, false, false, Down},     {false, false, true, false, Left},
      {false, false, false, true, Right},    {true, false, true, false, UpLeft},
      {true, false, false, true, UpRight},   {false, true, true, false, DownLeft},
      {false, true, false, true, DownRight}, {true, true, false, false, Centre},
      {true, true, true, false, Left},       {true, false, true, true, Up},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dpadDirection(c.up, c.down, c.left, c.right), c.wanted)
        << "up " << c.up << " down " << c.down << " left " << c.left << " right " << c.right;
  }
}

TEST(MoveKey, TheKeypadsKeysAndTheShiftedKeypadsDigits) {
  struct Case {
    Direction direction;
    // `single` is the extended key of one step and `doubled` the digit as a plain character. The
    // two differ in kind, not only in value, so the game can tell them apart.
    Key single, doubled;
  };
  using enum Direction;
  const Case cases[] = {
      {UpLeft, extendedKey(71), "7"},  {Up, extendedKey(72), "8"},
      {UpRight, extendedKey(73), "9"}, {Left, extendedKey(75), "4"},
      {Right, extendedKey(77), "6"},   {DownLeft, extendedKey(79), "1"},
      {Down, extendedKey(80), "2"},    {DownRight, extendedKey(81), "3"},
  };
  for (const Case& c : cases) {
    // The number is for the failure message only; the expected keys are written out in the table
    // and not derived from it.
    const int digit = static_cast<int>(c.direction);
    EXPECT_EQ(moveKey(c.direction, false), c.single) << "keypad " << digit;
    EXPECT_EQ(moveKey(c.direction, true), c.doubled) << "keypad " << digit;
  }
  // Centre gives an empty key, even when doubled, so a caller must not pass it on as a key press.
  EXPECT_EQ(moveKey(Centre, true), "");
}

// The screens the game itself draws, on a headless console that types `key` when the
// screen waits.
void answerWaits(testing::HeadlessConsole& headless, const Key& key) {
  // The key is captured by value because callers pass a literal: the temporary Key made from it is
  // gone once answerWaits returns, while the console calls this later.
  headless.backend.onWait = [key](console::HeadlessBackend& backend, double) {
    // A key is pushed only when none is pending, so repeated waits do not pile up answers that a
    // later prompt would take.
    if (backend.pendingKeys() == 0) backend.pushKey(key);
  };
}
// Runs the real menu until the typed "s" lets it return, then hands back what is left on the
// screen. The result is returned by value, since the console that drew it ends with this function.
console::Screen titleMenu() {
  testing::HeadlessConsole headless;
  answerWaits(headless, "s");
  std::int16_t delay = 0, step = 0;
  screens::showTitleMenu(delay, step, headless.console);
  return headless.console.screen();
}
// Works as titleMenu does, with "y" as the answer that ends the question.
console::Screen playAgainQuestion() {
  testing::HeadlessConsole headless;
  answerWaits(headless, "y");
  std::string answer;
  screens::askPlayAgain(answer, headless.console);
  return headless.console.screen();
}
// A screen the game draws that also waits for a key but is neither the menu nor the question. It
// shows that waiting alone does not make padScreenOf take a screen for one of those two.
console::Screen escapeSummary() {
  testing::HeadlessConsole headless;
  answerWaits(headless, "x");
  std::int16_t again = 0;
  const std::int16_t pit = 3, strength = 5;
  const float score = 1200;
  screens::showEscapeSummary(pit, score, strength, again, headless.console);
  return headless.console.screen();
}

// padScreenOf has only the screen's contents to go by. The screens come from the game's own
// drawing code, so a change to their words or layout that padScreenOf does not follow fails here,
// before the buttons quietly send the wrong keys.
TEST(PadScreen, KnowsTheTitleMenuAndThePlayAgainQuestion) {
  EXPECT_EQ(padScreenOf(titleMenu()), PadScreen::TitleMenu);
  EXPECT_EQ(padScreenOf(playAgainQuestion()), PadScreen::PlayAgain);
  EXPECT_EQ(padScreenOf(escapeSummary()), PadScreen::Other);
  // A screen nothing was drawn on must count as Other too.
  EXPECT_EQ(padScreenOf(console::Screen()), PadScreen::Other);
  // The menu's words elsewhere on the screen are not the menu.
  console::Screen moved;
  moved.moveCursor(10, 36);
  moved.printRaw("Choose one:");
  moved.moveCursor(11, 36);
  moved.printRaw(" Start game");
  EXPECT_EQ(padScreenOf(moved), PadScreen::Other);
}

TEST(ButtonKey, ByTheScreen) {
  struct Case {
    SDL_GameControllerButton button;
    PadScreen screen;
    // nullopt means the button does nothing on that screen, which is not the same as an empty key.
    std::optional<Key> wanted;
  };
  // The same button changes meaning with the screen: A is "s" on the menu and "y" at the question.
  // B has a key only at the question, where it says "n" as Back does. Start keeps "p" there, so it
  // does not answer the question.
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, PadScreen::Other, plainKey(13)},
      {SDL_CONTROLLER_BUTTON_A, PadScreen::TitleMenu, "s"},
      {SDL_CONTROLLER_BUTTON_A, PadScreen::PlayAgain, "y"},
      {SDL_CONTROLLER_BUTTON_START, PadScreen::Other, "p"},
      {SDL_CONTROLLER_BUTTON_START, PadScreen::TitleMenu, "s"},
      {SDL_CONTROLLER_BUTTON_START, PadScreen::PlayAgain, "p"},
      {SDL_CONTROLLER_BUTTON_BACK, PadScreen::Other, plainKey(27)},
      {SDL_CONTROLLER_BUTTON_BACK, PadScreen::TitleMenu, plainKey(27)},
      {SDL_CONTROLLER_BUTTON_BACK, PadScreen::PlayAgain, "n"},
      {SDL_CONTROLLER_BUTTON_B, PadScreen::Other, std::nullopt},
      {SDL_CONTROLLER_BUTTON_B, PadScreen::TitleMenu, std::nullopt},
      {SDL_CONTROLLER_BUTTON_B, PadScreen::PlayAgain, "n"},
      {SDL_CONTROLLER_BUTTON_Y, PadScreen::TitleMenu, std::nullopt},
      {SDL_CONTROLLER_BUTTON_GUIDE, PadScreen::Other, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buttonKey(c.button, c.screen), c.wanted)
        << SDL_GameControllerGetStringForButton(c.button) << " on screen "
        << static_cast<int>(c.screen);
  }
}

// SDL's events of controller `which`, as the window gets them.
SDL_Event buttonEvent(SDL_JoystickID which, SDL_GameControllerButton button, bool down) {
  SDL_Event event{};
  // SDL tells a press twice, by the event's type and by its state. Both are set to agree, so the
  // tests do not depend on which one is read.
  event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  event.cbutton.which = which;
  event.cbutton.button = static_cast<Uint8>(button);
  event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return event;
}
SDL_Event axisEvent(SDL_JoystickID which, SDL_GameControllerAxis axis, int value) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERAXISMOTION;
  event.caxis.which = which;
  event.caxis.axis = static_cast<Uint8>(axis);
  // SDL's axis values are signed 16-bit, from -32768 to 32767; a test value outside that range
  // would be changed by the cast.
  event.caxis.value = static_cast<Sint16>(value);
  return event;
}
SDL_Event removedEvent(SDL_JoystickID which) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERDEVICEREMOVED;
  // For a removal SDL puts the instance ID here, the same ID that button and axis events carry, so
  // the held state can be matched to the controller that left.
  event.cdevice.which = which;
  return event;
}

// What the window does with them: events fed as they come, then the directions taken at
// `steerAt` (milliseconds), each step in turn.
struct Step {
  // All events of a step are fed before the single steer call, so they count as having come
  // together. Events that must be seen apart belong in separate steps.
  std::vector<SDL_Event> events;
  std::uint32_t steerAt;
};

// Collects the keys in the order the window would get them: those feed returns at once, then those
// steer returns for the step's time. `keys` is changed in place, so a later call carries on with
// the directions still held. A null `shown` means no screen is given.
std::vector<Key> play(GamepadKeys& keys, const std::vector<Step>& steps,
                      const console::Screen* shown = nullptr) {
  std::vector<Key> got;
  for (const Step& step : steps) {
    for (const SDL_Event& event : step.events)
      for (Key& key : keys.feed(event, shown)) got.push_back(std::move(key));
    for (Key& key : keys.steer(step.steerAt)) got.push_back(std::move(key));
  }
  return got;
}

// Two distinct IDs that are not 0 and 1, as instance IDs need not count up from zero.
constexpr SDL_JoystickID Pad1 = 3, Pad2 = 7;
// These are SDL's buttons, not directions. The tests above use the same names for Direction's
// values, through a `using enum` inside each function that hides the outer names there.
constexpr auto Up = SDL_CONTROLLER_BUTTON_DPAD_UP, Down = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
               Left = SDL_CONTROLLER_BUTTON_DPAD_LEFT, Right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
               Shoulder = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
               OtherShoulder = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
constexpr auto StickX = SDL_CONTROLLER_AXIS_LEFTX, StickY = SDL_CONTROLLER_AXIS_LEFTY;
// Taken from GamepadKeys, so the times in the tables follow when the delay or the interval is
// changed.
constexpr std::uint32_t Delay = GamepadKeys::RepeatDelayMs,
                        Interval = GamepadKeys::RepeatIntervalMs;

// feed only records what is held, and steer decides from the state it finds. That is why two
// arrows in one step give one diagonal, and two axes returning to zero in one step give no stray
// arrow. A press released before the next look must still give its key, so the press has to be
// remembered apart from the held state.
TEST(GamepadKeys, DirectionsAsHeldKeys) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Key> wanted;
  };
  // The single moves by name; the double moves stand in the table as digits, such as "4" for left
  // and "3" for down-right.
  const Key up = extendedKey(72), left = extendedKey(75), right = extendedKey(77),
            upLeft = extendedKey(71), downRight = extendedKey(81);
  // Doubling while steering restarts the delay, and undoubling does not. Right pressed at 0 and
  // the shoulder at 100 give "6" at once and the next at 100 + Delay; a shoulder let go at 100
  // gives nothing, and the single key comes at Delay as already due. A trigger has two thresholds:
  // it takes hold at TriggerHeld, still holds at TriggerLetGo and ends one below that. For the
  // wrap, 0xFFFFFF00 lies 256 ms before the 32-bit clock returns to zero, so due times cannot be
  // compared simply by size.
  const std::vector<Case> cases = {
      {"a press and its release",
       {{{buttonEvent(Pad1, Up, true)}, 0}, {{buttonEvent(Pad1, Up, false)}, 50}, {{}, 2000}},
       {up}},
      {"the two arrows of a diagonal that come together: one key",
       {{{buttonEvent(Pad1, Up, true), buttonEvent(Pad1, Left, true)}, 0}},
       {upLeft}},
      {"a diagonal, then one arrow let go",
       {{{buttonEvent(Pad1, Up, true), buttonEvent(Pad1, Left, true)}, 0},
        {{buttonEvent(Pad1, Up, false)}, 30}},
       {upLeft, left}},
      {"a diagonal let go, one arrow after the other: nothing more",
       {{{buttonEvent(Pad1, Down, true), buttonEvent(Pad1, Right, true)}, 0},
        {{buttonEvent(Pad1, Down, false), buttonEvent(Pad1, Right, false)}, 30}},
       {downRight}},
      {"the stick let go, one axis after the other: nothing more",
       {{{axisEvent(Pad1, StickX, 24000), axisEvent(Pad1, StickY, 24000)}, 0},
        {{axisEvent(Pad1, StickX, 0), axisEvent(Pad1, StickY, 0)}, 30}},
       {downRight}},
      {"a tap that came and went between two looks",
       {{{buttonEvent(Pad1, Right, true), buttonEvent(Pad1, Right, false)}, 0}},
       {right}},
      {"held: repeats after the delay, then at the interval",
       {{{buttonEvent(Pad1, Up, true)}, 1000},
        {{}, 1000 + Delay - 1},
        {{}, 1000 + Delay},
        {{}, 1000 + Delay + Interval - 1},
        {{}, 1000 + Delay + Interval},
        {{buttonEvent(Pad1, Up, false)}, 1000 + Delay + 2 * Interval},
        {{}, 1000 + Delay + 5 * Interval}},
       {up, up, up}},
      {"a late look gives one repeat, not a burst",
       {{{buttonEvent(Pad1, Up, true)}, 0}, {{}, Delay + 10 * Interval}},
       {up, up}},
      {"the repeat across the clock's wrap",
       {{{buttonEvent(Pad1, Left, true)}, 0xFFFFFF00u}, {{}, 0xFFFFFF00u + Delay}},
       {left, left}},
      {"shoulder held: the double moves",
       {{{buttonEvent(Pad1, Shoulder, true)}, 0},
        {{buttonEvent(Pad1, Left, true)}, 10},
        {{}, 10 + Delay}},
       {"4", "4"}},
      {"the other shoulder too",
       {{{buttonEvent(Pad1, OtherShoulder, true), buttonEvent(Pad1, Down, true),
          buttonEvent(Pad1, Right, true)},
         0}},
       {"3"}},
      {"shoulder pressed while steering: the double move at once, then its repeats",
       {{{buttonEvent(Pad1, Right, true)}, 0},
        {{buttonEvent(Pad1, Shoulder, true)}, 100},
        {{}, 100 + Delay - 1},
        {{}, 100 + Delay}},
       {right, "6", "6"}},
      {"shoulder let go while steering: single again at the next repeat, no key of its own",
       {{{buttonEvent(Pad1, Shoulder, true), buttonEvent(Pad1, Right, true)}, 0},
        {{buttonEvent(Pad1, Shoulder, false)}, 100},
        {{}, Delay}},
       {"6", right}},
      {"shoulder alone: nothing", {{{buttonEvent(Pad1, Shoulder, true)}, 0}, {{}, 1000}}, {}},
      {"the stick up and left",
       {{{axisEvent(Pad1, StickX, -23000), axisEvent(Pad1, StickY, -23000)}, 0}},
       {upLeft}},
      {"the stick swept from right to down-right: both",
       {{{axisEvent(Pad1, StickX, 32000)}, 0}, {{axisEvent(Pad1, StickY, 30000)}, 16}},
       {right, downRight}},
      {"the stick's small wobble in its dead zone: nothing",
       {{{axisEvent(Pad1, StickX, 3000), axisEvent(Pad1, StickY, -2000)}, 0},
        {{axisEvent(Pad1, StickX, -4000)}, 16},
        {{}, 2000}},
       {}},
      {"the right stick and a trigger alone steer nothing",
       {{{axisEvent(Pad1, SDL_CONTROLLER_AXIS_RIGHTX, 32767),
          axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)},
         0}},
       {}},
      {"a trigger pulled doubles as a shoulder does, at once while steering",
       {{{buttonEvent(Pad1, Left, true)}, 0},
        {{axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerHeld)}, 20},
        {{}, 20 + Delay}},
       {left, "4", "4"}},
      {"a trigger short of half way, or wavering while held: no double, no new key",
       {{{buttonEvent(Pad1, Left, true),
          axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerHeld - 1)},
         0},
        {{axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)}, 20},
        {{axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerLetGo)}, 40},
        {{axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)}, 60},
        {{axisEvent(Pad1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerLetGo - 1)}, 80},
        {{}, 80 + Delay}},
       {left, "4", left}},
      {"the D-pad before the stick",
       {{{axisEvent(Pad1, StickX, 32000)}, 0},
        {{buttonEvent(Pad1, Up, true)}, 16},
        {{buttonEvent(Pad1, Up, false)}, 32}},
       {right, up, right}},
      {"pulled out while held: no more repeats",
       {{{buttonEvent(Pad1, Up, true)}, 0}, {{removedEvent(Pad1)}, 10}, {{}, 2000}},
       {up}},
      {"two controllers steer on their own",
       {{{buttonEvent(Pad1, Left, true), buttonEvent(Pad2, Right, true)}, 0},
        {{buttonEvent(Pad1, Left, false)}, 20},
        {{}, Delay}},
       {left, right, right}},
  };
  for (const Case& c : cases) {
    // A new object for each case, as held buttons and due times would otherwise carry over into
    // the next.
    GamepadKeys keys;
    EXPECT_EQ(show(play(keys, c.steps)), show(c.wanted)) << c.name;
  }
}

// The result serves as a time limit for a wait: nullopt when no direction is held, otherwise the
// milliseconds until the nearest repeat over all controllers.
TEST(GamepadKeys, TheNextRepeatIsDueWhenAWaitMustEnd) {
  GamepadKeys keys;
  EXPECT_EQ(keys.untilRepeat(0), std::nullopt);
  play(keys, {{{buttonEvent(Pad1, Up, true)}, 1000}});
  EXPECT_EQ(keys.untilRepeat(1000), Delay);
  // Five milliseconds late gives 0. The times are unsigned, so a plain subtraction would wrap to a
  // huge wait and the repeat would not come.
  EXPECT_EQ(keys.untilRepeat(1000 + Delay + 5), 0u);
  play(keys, {{{buttonEvent(Pad2, Down, true)}, 1100}});
  // The second controller's repeat is due at 1100 + Delay, the first one's still at 1000 + Delay.
  // The earlier one counts, and from 1100 it is Delay - 100 away.
  EXPECT_EQ(keys.untilRepeat(1100), Delay - 100);
  play(keys, {{{buttonEvent(Pad1, Up, false), buttonEvent(Pad2, Down, false)}, 1200}});
  EXPECT_EQ(keys.untilRepeat(1200), std::nullopt);
}

TEST(GamepadKeys, ButtonsGiveTheirKeysAsTheyComeByTheScreenShown) {
  // The screens are kept in variables because the cases hold pointers to them, which must stay
  // valid through the loop.
  const console::Screen title = titleMenu(), question = playAgainQuestion();
  struct Case {
    const char* name;
    // With a null screen the buttons give the keys they have on PadScreen::Other.
    const console::Screen* shown;
    std::vector<SDL_Event> events;
    std::vector<Key> wanted;
  };
  const std::vector<Case> cases = {
      {"A, Start, Back in play (a press each; releases nothing)",
       nullptr,
       {buttonEvent(Pad1, SDL_CONTROLLER_BUTTON_A, true),
        buttonEvent(Pad1, SDL_CONTROLLER_BUTTON_A, false),
        buttonEvent(Pad1, SDL_CONTROLLER_BUTTON_START, true),
        buttonEvent(Pad1, SDL_CONTROLLER_BUTTON_BACK, true)},
       {plainKey(13), "p", plainKey(27)}},
      {"A on the title menu", &title, {buttonEvent(Pad1, SDL_CONTROLLER_BUTTON_A, true)}, {"s"}},
      {"A and Back at the question",
       &question,
       {buttonEvent(Pad2, SDL_CONTROLLER_BUTTON_A, true),
        buttonEvent(Pad2, SDL_CONTROLLER_BUTTON_BACK, true)},
       {"y", "n"}},
  };
  for (const Case& c : cases) {
    GamepadKeys keys;
    std::vector<Key> got;
    for (const SDL_Event& event : c.events)
      for (Key& key : keys.feed(event, c.shown)) got.push_back(std::move(key));
    EXPECT_EQ(show(got), show(c.wanted)) << c.name;
    // Buttons are answered by feed alone. A key from steer here would mean the button was taken
    // for a held direction, and it would then repeat.
    EXPECT_EQ(show(keys.steer(0)), "") << c.name << ": a button steered";
  }
}

}  // namespace
}  // namespace tarnwick::sdl
