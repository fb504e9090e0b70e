// Game controllers in the window: the D-pad or the left stick steers as the keypad does, a
// shoulder button or trigger held makes the moves double (the shifted keypad), Start pauses,
// Back is Escape and A is Enter; on the title menu A and Start start the game, and at the
// play-again question A answers Y and Back or B N. The buttons give the keys the keyboard gives.
// The mapping (GamepadKeys) is plain logic on SDL's events; Gamepads also opens and closes the
// controllers as SDL finds them, at start and whenever one is plugged in or out.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace tarnwick::sdl {

// The eight directions and the centre (none), by the keypad digit that moves the ship that way.
enum class Direction : std::uint8_t {
  Centre = 0,
  DownLeft = 1,
  Down = 2,
  DownRight = 3,
  Left = 4,
  Right = 6,
  UpLeft = 7,
  Up = 8,
  UpRight = 9,
};

// How far the stick must lean (of 32767) to steer, and how far back it must come to stop:
// the gap keeps a stick resting near the edge of its dead zone from steering in bursts.
inline constexpr int StickEngage = 8000, StickRelease = 6000;
// How far a trigger must be pulled (of 32767) to count as held, and let back to count as let
// go: a trigger doubles the moves as a shoulder does.
inline constexpr int TriggerHeld = 16384, TriggerLetGo = 8192;
// How far (in degrees) past the edge of its eighth the stick may turn before the direction
// changes: the same against a stick held near a diagonal's edge.
inline constexpr double StickTurnSlack = 7.5;

// The direction of the left stick at (x, y) (SDL's axes: y grows downwards), the direction
// it steered in so far being `held`: by its angle, the eight directions each an eighth of
// the circle centred on it; Centre within the dead zone.
Direction stickDirection(int x, int y, Direction held);
// The direction of the D-pad's arrows held; opposite arrows cancel.
Direction dpadDirection(bool up, bool down, bool left, bool right);

// The game's key for a move in `direction`: the keypad key's, or with `doubled` the shifted
// keypad's digit, exactly as the keyboard gives them; no key for Centre.
console::Key moveKey(Direction direction, bool doubled);

// The screens where a button means something of its own.
enum class PadScreen : std::uint8_t { Other, TitleMenu, PlayAgain };
// Which of them `screen` shows, by their fixed texts at their places.
PadScreen padScreenOf(const console::Screen& screen);

// The key of a press of `button` on `screen`, or nothing: A Enter ("s" on the title menu,
// "y" at the play-again question), Start "p" ("s" on the title menu), Back Escape ("n" at
// the play-again question), B "n" at the play-again question. The arrows, shoulders and
// triggers steer (GamepadKeys); the rest do nothing.
std::optional<console::Key> buttonKey(SDL_GameControllerButton button, PadScreen screen);

// SDL's controller events to game keys. The buttons give their keys as their events come;
// the directions are taken once the events waiting have been fed (steer), so that the two
// arrows of a diagonal that come together give one key, and a tap from rest that came and
// went gives its key too. A direction taken gives its key (again when a shoulder is pressed while
// it is held), then repeats as a held key does, RepeatDelayMs later and every RepeatIntervalMs
// after that, until it is let go. Each controller steers on its own.
class GamepadKeys {
 public:
  static constexpr std::uint32_t RepeatDelayMs = 300, RepeatIntervalMs = 40;

  // SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN and UP, SDL_CONTROLLERDEVICEREMOVED
  // (its directions end); other events do nothing. Returns the keys of the buttons pressed;
  // `shown`, when there is a screen, says what a button means there.
  std::vector<console::Key> feed(const SDL_Event& event, const console::Screen* shown);
  // The keys of the directions taken since the last call and of the repeats due, at `nowMs`
  // (SDL_GetTicks; it may wrap).
  std::vector<console::Key> steer(std::uint32_t nowMs);
  // Milliseconds from `nowMs` until the next repeat is due (0: now), nothing with no
  // direction held.
  std::optional<std::uint32_t> untilRepeat(std::uint32_t nowMs) const;

 private:
  struct Pad {
    bool up = false, down = false, left = false, right = false;  // the D-pad
    int x = 0, y = 0;                                            // the left stick
    Direction stick = Direction::Centre;
    bool leftShoulder = false, rightShoulder = false, leftTrigger = false, rightTrigger = false;
    Direction held = Direction::Centre;    // the direction keyed last, until it is let go
    Direction tapped = Direction::Centre;  // the last one taken from rest since steer
    bool again = false;                    // a shoulder pressed on the held direction
    std::uint32_t nextRepeatMs = 0;
    // By the D-pad before the stick.
    Direction direction() const;
    bool doubled() const { return leftShoulder || rightShoulder || leftTrigger || rightTrigger; }
  };
  void moved(Pad& pad);
  static void setDoubler(Pad& pad, bool& doubler, bool held);

  std::map<SDL_JoystickID, Pad> pads_;
};

// The controllers SDL finds, opened for their events, and their keys.
class Gamepads {
 public:
  // Starts SDL's game controllers (the window opens them once its video is up); where they cannot
  // start there are none, and nothing is said. SDL then tells of the controllers present.
  Gamepads();
  ~Gamepads() { stop(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Handles a controller's event (SDL_CONTROLLER*): opens a controller plugged in, closes
  // one pulled out, and returns the keys of the others, with the screen `shown` if any.
  std::vector<console::Key> handle(const SDL_Event& event, const console::Screen* shown);
  std::vector<console::Key> steer(std::uint32_t nowMs) { return keys_.steer(nowMs); }
  std::optional<std::uint32_t> untilRepeat(std::uint32_t nowMs) const {
    return keys_.untilRepeat(nowMs);
  }
  // The controllers open now.
  int open() const { return static_cast<int>(open_.size()); }
  // Waits up to `seconds` (infinite: no limit) for an event, as SDL_WaitEventTimeout does,
  // for while a controller is open: SDL's own wait then looks for events every millisecond
  // (some 4 % of a core under Xvfb); this looks every LookMs, a display frame, well within a
  // turn (some 0.5 %).
  static constexpr int LookMs = 16;
  static int waitEvent(SDL_Event& event, double seconds);
  // Closes the controllers and stops SDL's game controllers, before SDL quits.
  void stop();

 private:
  bool started_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
  GamepadKeys keys_;
};

}  // namespace tarnwick::sdl
