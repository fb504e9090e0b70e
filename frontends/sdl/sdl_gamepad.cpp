// Game controllers to the game's keys.
#include "frontends/sdl/sdl_gamepad.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string_view>
#include <thread>

#include "frontends/textmode/pc_keyboard.h"

namespace tarnwick::sdl {

namespace {

using console::Key;
using textmode::PcKey;

// The directions counter-clockwise from the right, an eighth of the circle apart.
constexpr std::array<Direction, 8> Ring = {
    Direction::Right, Direction::UpRight,  Direction::Up,   Direction::UpLeft,
    Direction::Left,  Direction::DownLeft, Direction::Down, Direction::DownRight};

// Gives the place in Ring times 45, so Up, at index 2, is 90. Centre is not in Ring and would come
// out as 360; the caller rules it out first.
double degreesOf(Direction direction) {
  const auto at = std::find(Ring.begin(), Ring.end(), direction);
  return 45.0 * static_cast<double>(at - Ring.begin());
}

// Whether `text` stands on the screen from (row, column).
bool showsAt(const console::Screen& screen, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.cell(row, column + static_cast<int>(i)).code != static_cast<std::uint8_t>(text[i]))
      return false;
  }
  return true;
}

// Wrapping millisecond times: whether `time` is at or after `mark`.
bool reached(std::uint32_t time, std::uint32_t mark) {
  // The unsigned difference wraps, so its sign holds across the counter's overflow: time 5 against
  // mark 4294967291 gives 10, reached. The two must lie less than 2^31 ms, about 24 days, apart.
  return static_cast<std::int32_t>(time - mark) >= 0;
}

}  // namespace

Direction stickDirection(int x, int y, Direction held) {
  const double radius = std::hypot(static_cast<double>(x), static_cast<double>(y));
  // From rest the stick must get as far out as StickEngage; once a direction is held, only a
  // radius below StickRelease ends it.
  if (radius < (held == Direction::Centre ? StickEngage : StickRelease)) return Direction::Centre;
  // Degrees counter-clockwise from the right, up being positive.
  const double angle =
      std::atan2(-static_cast<double>(y), static_cast<double>(x)) * 180.0 / std::numbers::pi;
  if (held != Direction::Centre) {
    // The remainder takes the shorter way round the circle: with Left held (180) and an angle of
    // -170, the difference of -350 becomes 10.
    const double off = std::abs(std::remainder(angle - degreesOf(held), 360.0));
    // Half an eighth is 22.5 degrees; the slack widens the held direction's share, so a stick
    // resting on a border does not flicker between two neighbours.
    if (off <= 22.5 + StickTurnSlack) return held;
  }
  // Rounds to the nearest eighth: 50 degrees gives 1, UpRight. Angles below the horizontal are
  // negative, so -90 gives -2, which the next line turns into 6, Down; a bare % would leave a
  // negative index.
  const int eighth = static_cast<int>(std::floor(angle / 45.0 + 0.5));
  return Ring[static_cast<std::size_t>(((eighth % 8) + 8) % 8)];
}

Direction dpadDirection(bool up, bool down, bool left, bool right) {
  // Opposite arrows cancel out. Up with left makes across -1 and upwards 1, hence 5 - 1 + 3 = 7,
  // the keypad's upper left.
  const int across = (right ? 1 : 0) - (left ? 1 : 0);
  const int upwards = (up ? 1 : 0) - (down ? 1 : 0);
  if (across == 0 && upwards == 0) return Direction::Centre;
  // The keypad's digits: 7 8 9 above, 4 6 beside, 1 2 3 below.
  return static_cast<Direction>(5 + across + 3 * upwards);
}

Key moveKey(Direction direction, bool doubled) {
  if (direction == Direction::Centre) return Key();
  // Relies on each direction's value being its keypad digit and on PcKey numbering the keypad
  // digits in a row: UpLeft is Keypad0 + 7.
  const auto keypad =
      static_cast<PcKey>(static_cast<int>(PcKey::Keypad0) + static_cast<int>(direction));
  textmode::Modifiers held;
  held.shift = doubled;
  return textmode::keyForPress(keypad, held).value_or(Key());
}

// Screens are told apart by their text at fixed cells. If that wording or position changes, it
// must change here too, or the buttons fall back to their keys for Other.
PadScreen padScreenOf(const console::Screen& screen) {
  if (showsAt(screen, 10, 35, "Choose one:") && showsAt(screen, 11, 35, " Start game"))
    return PadScreen::TitleMenu;
  if (showsAt(screen, 20, 28, "Do you wish to play again? (Y/N)")) return PadScreen::PlayAgain;
  return PadScreen::Other;
}

// An empty result means the button does nothing on this screen.
std::optional<Key> buttonKey(SDL_GameControllerButton button, PadScreen screen) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      if (screen == PadScreen::TitleMenu) return "s";
      if (screen == PadScreen::PlayAgain) return "y";
      return textmode::keyForPress(PcKey::Enter, {});
    case SDL_CONTROLLER_BUTTON_START:
      if (screen == PadScreen::TitleMenu) return "s";
      return "p";
    case SDL_CONTROLLER_BUTTON_BACK:
      if (screen == PadScreen::PlayAgain) return "n";
      return textmode::keyForPress(PcKey::Escape, {});
    case SDL_CONTROLLER_BUTTON_B:
      if (screen == PadScreen::PlayAgain) return "n";
      return std::nullopt;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------
// Keys.

Direction GamepadKeys::Pad::direction() const {
  // The D-pad wins over the stick; when its arrows are up or cancel out, the stick counts.
  const Direction dpad = dpadDirection(up, down, left, right);
  return dpad != Direction::Centre ? dpad : stick;
}

void GamepadKeys::moved(Pad& pad) {
  // Only from rest: on its way from one direction to another or back to the centre, a stick
  // or the D-pad passes others (the two axes, the two arrows, one after the other).
  const Direction now = pad.direction();
  // held changes only in steer, so a direction pressed and let go between two calls of steer is
  // kept here and still gives a key. Of several passed meanwhile, the last one stays.
  if (now != Direction::Centre && pad.held == Direction::Centre) pad.tapped = now;
}

void GamepadKeys::setDoubler(Pad& pad, bool& doubler, bool held) {
  // doubler refers to one of the pad's own flags, so the old state has to be read before the
  // assignment.
  const bool was = pad.doubled();
  doubler = held;
  // Pressed while steering: the double move at once, as a new press of the key.
  if (!was && pad.doubled()) pad.again = true;
}

// Only the plain buttons return keys from here. Steering and doublers just update the pad's state,
// which steer turns into keys, so steer has to run after the events are fed.
std::vector<Key> GamepadKeys::feed(const SDL_Event& event, const console::Screen* shown) {
  switch (event.type) {
    // Dropping the pad's state also ends its repeats; a direction held at that moment would
    // otherwise go on moving.
    case SDL_CONTROLLERDEVICEREMOVED: pads_.erase(event.cdevice.which); return {};
    case SDL_CONTROLLERAXISMOTION: {
      Pad& pad = pads_[event.caxis.which];
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        pad.x = event.caxis.value;
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        pad.y = event.caxis.value;
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                 event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        bool& trigger = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? pad.leftTrigger
                                                                            : pad.rightTrigger;
        // Two thresholds again: a trigger not yet held must reach TriggerHeld, a held one stays so
        // down to TriggerLetGo.
        setDoubler(pad, trigger, event.caxis.value >= (trigger ? TriggerLetGo : TriggerHeld));
        return {};
      } else {
        return {};
      }
      // Each event brings one axis, so the other keeps its last value. Passing the previous
      // direction is what makes the release radius and the turn slack work.
      pad.stick = stickDirection(pad.x, pad.y, pad.stick);
      moved(pad);
      return {};
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad& pad = pads_[event.cbutton.which];
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: pad.up = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: pad.down = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: pad.left = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: pad.right = down; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
          setDoubler(
              pad,
              button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? pad.leftShoulder : pad.rightShoulder,
              down);
          return {};
        default: {
          if (!down) return {};
          // With no screen given, the buttons act as on Other: A gives Enter.
          const std::optional<Key> key =
              buttonKey(button, shown != nullptr ? padScreenOf(*shown) : PadScreen::Other);
          if (!key) return {};
          return {*key};
        }
      }
      moved(pad);
      return {};
    }
    default: return {};
  }
}

// Gives at most one key per pad and call: at once for a new direction, again after RepeatDelayMs,
// then every RepeatIntervalMs. A doubler pressed while steering counts as a new press and starts
// the delay afresh.
std::vector<Key> GamepadKeys::steer(std::uint32_t nowMs) {
  std::vector<Key> keys;
  for (auto& [id, pad] : pads_) {
    const Direction now = pad.direction();
    if (now == Direction::Centre) {
      // Let go; a direction tapped meanwhile still gives its key.
      if (pad.tapped != Direction::Centre) keys.push_back(moveKey(pad.tapped, pad.doubled()));
      pad.held = Direction::Centre;
    } else if (now != pad.held || pad.again) {
      keys.push_back(moveKey(now, pad.doubled()));
      pad.held = now;
      pad.nextRepeatMs = nowMs + RepeatDelayMs;
    } else if (reached(nowMs, pad.nextRepeatMs)) {
      keys.push_back(moveKey(now, pad.doubled()));
      // From now, not from when it was due: a late wake gives one repeat, not a burst.
      pad.nextRepeatMs = nowMs + RepeatIntervalMs;
    }
    pad.tapped = Direction::Centre;
    pad.again = false;
  }
  return keys;
}

// Empty when no pad holds a direction, so no repeat limits the wait. It goes by what steer last
// recorded, so call it after steer.
std::optional<std::uint32_t> GamepadKeys::untilRepeat(std::uint32_t nowMs) const {
  std::optional<std::uint32_t> soonest;
  for (const auto& [id, pad] : pads_) {
    if (pad.held == Direction::Centre) continue;
    // An overdue repeat must be caught first: the unsigned subtraction would wrap to a wait of
    // weeks.
    const std::uint32_t wait = reached(nowMs, pad.nextRepeatMs) ? 0 : pad.nextRepeatMs - nowMs;
    if (!soonest || wait < *soonest) soonest = wait;
  }
  return soonest;
}

// ---------------------------------------------------------------------------------------
// Devices.

Gamepads::Gamepads() { started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

std::vector<Key> Gamepads::handle(const SDL_Event& event, const console::Screen* shown) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is the device's index here; the instance id names it from now on.
    if (!started_) return {};
    SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
    if (pad == nullptr) return {};
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // Told twice of one controller: SDL counts the second open, so it is closed again.
    if (!open_.emplace(id, pad).second) SDL_GameControllerClose(pad);
    return {};
  }
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    // Here `which` is already the instance id. The event still goes on to feed below, which
    // forgets the pad's state.
    if (const auto at = open_.find(event.cdevice.which); at != open_.end()) {
      SDL_GameControllerClose(at->second);
      open_.erase(at);
    }
  }
  return keys_.feed(event, shown);
}

int Gamepads::waitEvent(SDL_Event& event, double seconds) {
  using Clock = std::chrono::steady_clock;
  // An infinite time waits until an event comes.
  const bool limited = std::isfinite(seconds);
  const Clock::time_point until = limited
                                      ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(seconds))
                                      : Clock::time_point::max();
  for (;;) {
    // Polled before the clock is looked at, so an event already queued is returned even when no
    // time is left.
    if (SDL_PollEvent(&event)) return 1;
    const Clock::time_point now = Clock::now();
    if (now >= until) return 0;
    // Sleeps in slices of at most LookMs, so an event is noticed about one slice late at worst;
    // the last slice is cut to end at the deadline.
    std::this_thread::sleep_for(
        std::min<Clock::duration>(std::chrono::milliseconds(LookMs), until - now));
  }
}

// The controllers are closed while their subsystem still runs. Clearing both the map and started_
// makes a second call do nothing and lets later device-added events be ignored.
void Gamepads::stop() {
  for (const auto& [id, pad] : open_) SDL_GameControllerClose(pad);
  open_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

}  // namespace tarnwick::sdl
