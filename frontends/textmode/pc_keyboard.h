// The PC keyboard's rules, from a physical key, the modifiers held and the text typed to
// the game's keys: what the window (SDL scan codes) and the browser page
// (KeyboardEvent.code) share. Pure: no platform needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace tarnwick::textmode {

// The keys whose press means something by itself. Every other key (letters, digits,
// punctuation, space, the modifiers) is Other: what it types comes as text.
enum class PcKey : std::uint8_t {
  Other,
  Escape,
  Enter,
  Backspace,
  Tab,
  // The grey cursor block.
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  // The keypad.
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPoint,
  KeypadEnter,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;  // the Windows, Command or Super key: the desktop's
  bool numLock = false;
  bool operator==(const Modifiers&) const = default;
};

// The physical key of a browser KeyboardEvent.code ("ArrowUp", "Numpad8", "F1"), Other
// for the rest.
PcKey pcKeyOfCode(std::string_view code);

// The game's key for a press of `key` with `modifiers`, or nothing:
//   The cursor block and keypad 1..9 (Home Up PgUp Left 5 Right End Down PgDn): the
//     extended keys 71 72 73 75 76 77 79 80 81. With Shift, or on the keypad with Num
//     Lock, the digit instead, as the PC's shifted keypad typed it (Shift gives the digit
//     with Num Lock on too: the game reads digits as the double moves).
//   Keypad 0 and point: Insert 82 and Delete 83 as the grey keys; with Shift or Num Lock
//     keypad 0 gives "0" and the point nothing (its "." or "," comes as text).
//   Ctrl with those: the PC's Ctrl forms (Ctrl+Left 115, Ctrl+Up 141, ...); Alt with the
//     grey keys: the Alt forms (Alt+Up 152, ...); Alt with the keypad: nothing (the PC
//     entered a character code that way).
//   Escape 27 (Alt: extended 1); Enter 13 (Ctrl: 10; Alt: extended 28, keypad Enter 166);
//   Backspace 8 (Ctrl: 127; Alt: extended 14); Tab 9 (Shift: extended 15, Ctrl 148, Alt 165).
//   F1..F10: extended 59..68, with Shift 84..93, Ctrl 94..103, Alt 104..113; F11 and F12:
//     133 and 134, with Shift 135/136, Ctrl 137/138, Alt 139/140.
//   Where several modifiers are held, Alt counts before Ctrl and Ctrl before Shift. With
//   Meta held: nothing.
std::optional<console::Key> keyForPress(PcKey key, const Modifiers& modifiers);

// The game's key for a press of a letter or digit key with Alt held, or nothing: the PC's
// extended key (console::altKey: Alt+X is 0 then 45, Alt+1 is 0 then 120). `character` is
// the letter the keyboard layout puts on the key (either case), or the digit of a key of the
// top row. Nothing without Alt, or with Ctrl (AltGr, on some systems) or Meta held.
std::optional<console::Key> keyForAltPress(char character, const Modifiers& modifiers);
// The same with Ctrl as well: Ctrl alone with a letter is its control character, as the PC
// and the terminal give it (Ctrl+A 1 .. Ctrl+J 10 .. Ctrl+Z 26); nothing for a digit.
std::optional<console::Key> keyForLetterPress(char character, const Modifiers& modifiers);

// Whether a press asks for full screen or back: Alt+Enter (either Enter) or F11 alone.
// The front end acts on it and does not pass it to the game.
bool isFullscreenToggle(PcKey key, const Modifiers& modifiers);

// The game's keys for typed text (UTF-8), one per character, in code page 437 ('?' for a
// character it lacks and for malformed UTF-8); control characters give none.
std::vector<console::Key> keysForText(std::string_view utf8);

// Joins presses and typed text so that each key pressed gives one game key. A press whose
// key types a character itself (the keypad's digits) may also come back as text (as with
// Shift+keypad on X11, or a browser's keypress): the next text, if it is that character
// and comes within EchoWindowMs of the press, is dropped. Any other press or text ends
// the wait; a release does not (an input method may send its text after it).
class KeyJoiner {
 public:
  static constexpr std::uint32_t EchoWindowMs = 500;

  // A press (or its auto-repeat) at `timeMs` on a millisecond clock (it may wrap).
  std::vector<console::Key> press(PcKey key, const Modifiers& modifiers, std::uint32_t timeMs);
  // A press of a letter or digit key with Alt or Ctrl (keyForLetterPress). When it gives a
  // key, the letter or digit itself, in either case, is dropped as its echo if it comes as
  // text (X11 types it with Alt); any other text types (AltGr where it passes for Alt).
  std::vector<console::Key> letterPress(char character, const Modifiers& modifiers,
                                        std::uint32_t timeMs);
  // Typed text at `timeMs`.
  std::vector<console::Key> text(std::string_view utf8, std::uint32_t timeMs);

 private:
  std::string echo_;             // the text the last press typed already; empty for none
  bool echoEitherCase_ = false;  // the echo is a letter, typed with or without Shift
  std::uint32_t echoTime_ = 0;
};

}  // namespace tarnwick::textmode
