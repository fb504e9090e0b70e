// The PC keyboard's rules: presses, text and the join of the two.
#include "frontends/textmode/pc_keyboard.h"

#include <array>
#include <utility>

#include "console/cp437.h"

namespace tarnwick::textmode {

namespace {

using console::extendedKey;
using console::Key;
using console::plainKey;
namespace scan = console::scan;

// Zero can stand for "none" in both: the digit '0' is character 48, and no code in the table below
// is 0.
constexpr char NoDigit = 0;
constexpr std::uint8_t NoCode = 0;

// A key of the cursor block or the keypad: its extended code alone, with Ctrl and with
// Alt (NoCode: none), the digit Shift (or, on the keypad, Num Lock) makes of it.
struct PadKey {
  std::uint8_t code, ctrl, alt;
  char digit;
  // When true, Num Lock selects the digit just as Shift does; the grey keys ignore Num Lock.
  bool keypad;
};

// Gives nothing for a key outside the two blocks, which sends keyForPress on to the function keys
// and the rest. Each row has a Ctrl code, so only the Alt column and the digit need a check for
// "none".
std::optional<PadKey> padKeyOf(PcKey key) {
  switch (key) {
    case PcKey::Home: return PadKey{scan::Home, 119, 151, '7', false};
    case PcKey::Up: return PadKey{scan::Up, 141, 152, '8', false};
    case PcKey::PageUp: return PadKey{scan::PageUp, 132, 153, '9', false};
    case PcKey::Left: return PadKey{scan::Left, 115, 155, '4', false};
    case PcKey::Right: return PadKey{scan::Right, 116, 157, '6', false};
    case PcKey::End: return PadKey{scan::End, 117, 159, '1', false};
    case PcKey::Down: return PadKey{scan::Down, 145, 160, '2', false};
    case PcKey::PageDown: return PadKey{scan::PageDown, 118, 161, '3', false};
    case PcKey::Insert: return PadKey{scan::Insert, 146, 162, NoDigit, false};
    case PcKey::Delete: return PadKey{scan::Delete, 147, 163, NoDigit, false};
    // The keypad rows repeat the codes and Ctrl codes of the grey keys, but have no Alt code.
    case PcKey::Keypad7: return PadKey{scan::Home, 119, NoCode, '7', true};
    case PcKey::Keypad8: return PadKey{scan::Up, 141, NoCode, '8', true};
    case PcKey::Keypad9: return PadKey{scan::PageUp, 132, NoCode, '9', true};
    case PcKey::Keypad4: return PadKey{scan::Left, 115, NoCode, '4', true};
    case PcKey::Keypad5: return PadKey{scan::Centre, 143, NoCode, '5', true};
    case PcKey::Keypad6: return PadKey{scan::Right, 116, NoCode, '6', true};
    case PcKey::Keypad1: return PadKey{scan::End, 117, NoCode, '1', true};
    case PcKey::Keypad2: return PadKey{scan::Down, 145, NoCode, '2', true};
    case PcKey::Keypad3: return PadKey{scan::PageDown, 118, NoCode, '3', true};
    case PcKey::Keypad0: return PadKey{scan::Insert, 146, NoCode, '0', true};
    // Its text differs between layouts ("." or ","): that comes as text.
    case PcKey::KeypadPoint: return PadKey{scan::Delete, 147, NoCode, NoDigit, true};
    default: return std::nullopt;
  }
}

// The code of F1..F12 with the modifiers held (Alt before Ctrl before Shift).
std::optional<Key> functionKey(PcKey key, const Modifiers& held) {
  // Relies on F1 to F12 standing together and in order in PcKey; a key listed before F1 gives a
  // negative index.
  const int index = static_cast<int>(key) - static_cast<int>(PcKey::F1);
  if (index < 0 || index >= 12) return std::nullopt;
  int code = 0;
  if (index < 10) {
    // Shift+F3 is 59 + 2 + 25 = 86, and Ctrl+F3 is 59 + 2 + 35 = 96.
    code = scan::F1 + index + (held.alt ? 45 : held.ctrl ? 35 : held.shift ? 25 : 0);
  } else {
    // F11 and F12 do not follow on from F10's 68, so they have their own base and steps: Ctrl+F12
    // is 133 + 1 + 4 = 138.
    code = scan::F11 + (index - 10) + (held.alt ? 6 : held.ctrl ? 4 : held.shift ? 2 : 0);
  }
  return extendedKey(static_cast<std::uint8_t>(code));
}

bool isPrintable(const Key& key) {
  if (key.size() != 1) return false;
  // Where char is signed, codes from 128 up would be negative and fail the test below without this
  // cast.
  const auto c = static_cast<unsigned char>(key[0]);
  return c >= 32 && c != 127;
}

}  // namespace

PcKey pcKeyOfCode(std::string_view code) {
  static constexpr std::pair<std::string_view, PcKey> Codes[] = {
      {"Escape", PcKey::Escape},
      {"Enter", PcKey::Enter},
      {"Backspace", PcKey::Backspace},
      {"Tab", PcKey::Tab},
      {"Insert", PcKey::Insert},
      {"Delete", PcKey::Delete},
      {"Home", PcKey::Home},
      {"End", PcKey::End},
      {"PageUp", PcKey::PageUp},
      {"PageDown", PcKey::PageDown},
      {"ArrowUp", PcKey::Up},
      {"ArrowDown", PcKey::Down},
      {"ArrowLeft", PcKey::Left},
      {"ArrowRight", PcKey::Right},
      {"Numpad0", PcKey::Keypad0},
      {"Numpad1", PcKey::Keypad1},
      {"Numpad2", PcKey::Keypad2},
      {"Numpad3", PcKey::Keypad3},
      {"Numpad4", PcKey::Keypad4},
      {"Numpad5", PcKey::Keypad5},
      {"Numpad6", PcKey::Keypad6},
      {"Numpad7", PcKey::Keypad7},
      {"Numpad8", PcKey::Keypad8},
      {"Numpad9", PcKey::Keypad9},
      {"NumpadDecimal", PcKey::KeypadPoint},
      {"NumpadEnter", PcKey::KeypadEnter},
      {"F1", PcKey::F1},
      {"F2", PcKey::F2},
      {"F3", PcKey::F3},
      {"F4", PcKey::F4},
      {"F5", PcKey::F5},
      {"F6", PcKey::F6},
      {"F7", PcKey::F7},
      {"F8", PcKey::F8},
      {"F9", PcKey::F9},
      {"F10", PcKey::F10},
      {"F11", PcKey::F11},
      {"F12", PcKey::F12},
  };
  // The match is exact, case included; a name such as "KeyA" is not in the table and ends as
  // Other.
  for (const auto& [name, key] : Codes) {
    if (name == code) return key;
  }
  return PcKey::Other;
}

std::optional<Key> keyForPress(PcKey key, const Modifiers& held) {
  // Comes before every other rule, so that no combination with Meta reaches the game.
  if (held.meta) return std::nullopt;
  if (const std::optional<PadKey> pad = padKeyOf(key)) {
    if (held.alt) {
      if (pad->alt == NoCode) return std::nullopt;
      return extendedKey(pad->alt);
    }
    if (held.ctrl) return extendedKey(pad->ctrl);
    // Shift does not cancel Num Lock: keypad 8 gives "8" with either or both. Grey Up with Num
    // Lock alone stays extended 72.
    if (pad->keypad ? (held.shift || held.numLock) : held.shift) {
      // The grey Insert and Delete keep their codes with Shift, as on the PC.
      if (key == PcKey::Insert || key == PcKey::Delete) return extendedKey(pad->code);
      // Only the keypad point gets here without a digit, as Insert and Delete have returned above.
      if (pad->digit == NoDigit) return std::nullopt;
      return plainKey(static_cast<std::uint8_t>(pad->digit));
    }
    return extendedKey(pad->code);
  }
  if (auto function = functionKey(key, held)) return function;
  switch (key) {
    case PcKey::Escape:
      return held.alt ? extendedKey(1) : plainKey(static_cast<std::uint8_t>(console::EscapeChar));
    case PcKey::Enter:
    case PcKey::KeypadEnter:
      if (held.alt) return extendedKey(key == PcKey::Enter ? 28 : 166);
      return plainKey(held.ctrl ? 10 : static_cast<std::uint8_t>(console::EnterChar));
    case PcKey::Backspace:
      if (held.alt) return extendedKey(14);
      return plainKey(held.ctrl ? 127 : static_cast<std::uint8_t>(console::BackspaceChar));
    case PcKey::Tab:
      if (held.alt) return extendedKey(165);
      // Tested before Shift, so Ctrl+Shift+Tab is 148 and not 15.
      if (held.ctrl) return extendedKey(148);
      return held.shift ? extendedKey(15) : plainKey('\t');
    default: return std::nullopt;
  }
}

std::optional<Key> keyForAltPress(char character, const Modifiers& held) {
  if (!held.alt || held.ctrl || held.meta) return std::nullopt;
  return console::altKey(character);
}

std::optional<Key> keyForLetterPress(char character, const Modifiers& held) {
  if (held.ctrl && !held.alt && !held.meta) {
    // Ctrl+C is 'c' - 'a' + 1 = 3. Shift is not looked at, so a capital gives the same code.
    if (character >= 'a' && character <= 'z') return plainKey(character - 'a' + 1);
    if (character >= 'A' && character <= 'Z') return plainKey(character - 'A' + 1);
    return std::nullopt;
  }
  // Ctrl together with Alt also ends up here and is turned down by keyForAltPress.
  return keyForAltPress(character, held);
}

// keyForPress has codes for these presses too (Alt+Enter 28, F11 133), so a caller has to ask here
// first. Shift or Ctrl held as well does not spoil Alt+Enter, but does spoil F11.
bool isFullscreenToggle(PcKey key, const Modifiers& held) {
  if (held.meta) return false;
  if (key == PcKey::Enter || key == PcKey::KeypadEnter) return held.alt;
  return key == PcKey::F11 && !held.shift && !held.ctrl && !held.alt;
}

std::vector<Key> keysForText(std::string_view utf8) {
  std::vector<Key> keys;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // The loop counts on this call to move `at` forward, for malformed bytes as well; nothing else
    // here does.
    const std::optional<char32_t> c = console::nextUtf8Character(utf8, at);
    if (!c) {
      keys.push_back(plainKey('?'));
      continue;
    }
    // Enter or Tab arriving as text is dropped here, since its press has already given the key.
    if (*c < 32 || *c == 127 || (*c >= 0x80 && *c < 0xA0)) continue;
    keys.push_back(plainKey(console::unicodeToCp437(*c)));
  }
  return keys;
}

std::vector<Key> KeyJoiner::press(PcKey key, const Modifiers& modifiers, std::uint32_t timeMs) {
  // Forgotten before the key is looked up, so that even a press that gives nothing ends the wait
  // for an echo.
  echo_.clear();
  echoEitherCase_ = false;
  std::optional<Key> game = keyForPress(key, modifiers);
  if (!game) return {};
  // Of the plain keys that keyForPress gives, only digits pass; Enter, Escape and Ctrl+Backspace
  // (127) leave no echo to wait for.
  if (isPrintable(*game)) {
    echo_ = console::cp437ToUtf8(static_cast<std::uint8_t>((*game)[0]));
    echoTime_ = timeMs;
  }
  return {*game};
}

std::vector<Key> KeyJoiner::letterPress(char character, const Modifiers& modifiers,
                                        std::uint32_t timeMs) {
  // On an early return echoEitherCase_ may keep its old value; with echo_ empty, text() drops
  // nothing whatever it says.
  echo_.clear();
  std::optional<Key> game = keyForLetterPress(character, modifiers);
  if (!game) return {};  // its text, if any, types
  // The echo is the character on the key, not the game's key: Alt+X gives 0 then 45, but would
  // come back as "x" or "X".
  echo_.assign(1, character);
  echoEitherCase_ = true;
  echoTime_ = timeMs;
  return {*game};
}

std::vector<Key> KeyJoiner::text(std::string_view utf8, std::uint32_t timeMs) {
  // The whole text has to match: after keypad 8, "8" is an echo but "88" types both characters. As
  // for the clock, a press at 4294967200 and text at 100 are 196 ms apart, inside the window.
  const bool same =
      echoEitherCase_ ? console::lowerCase(utf8) == console::lowerCase(echo_) : utf8 == echo_;
  // Unsigned difference: right across the wrap of the millisecond clock too.
  const bool echo = !echo_.empty() && same && timeMs - echoTime_ <= EchoWindowMs;
  // Cleared whether or not the text matched, so one press swallows one text at most and a second
  // "8" types. The comparison has to be finished by now.
  echo_.clear();
  echoEitherCase_ = false;
  if (echo) return {};
  return keysForText(utf8);
}

}  // namespace tarnwick::textmode
