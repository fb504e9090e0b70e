// SDL scan codes, modifiers and text events to the game's keys.
#include "frontends/sdl/sdl_keys.h"

#include <cstring>
#include <string_view>

namespace tarnwick::sdl {

using textmode::PcKey;

// Reduces an SDL key press to what the game's keyboard rules need, and passes it on. feed takes
// the modifiers first, then chooses: a letter or digit pressed with Alt or Ctrl goes to joiner_ as
// that character, any other press as a physical key, and typed text as text. Each carries its
// event's timestamp. joiner_ is the only state; the three functions before feed depend on their
// arguments alone.
PcKey pcKeyOf(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return PcKey::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2: return PcKey::Enter;
    case SDL_SCANCODE_BACKSPACE: return PcKey::Backspace;
    case SDL_SCANCODE_TAB: return PcKey::Tab;
    case SDL_SCANCODE_INSERT: return PcKey::Insert;
    case SDL_SCANCODE_DELETE: return PcKey::Delete;
    case SDL_SCANCODE_HOME: return PcKey::Home;
    case SDL_SCANCODE_END: return PcKey::End;
    case SDL_SCANCODE_PAGEUP: return PcKey::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::PageDown;
    case SDL_SCANCODE_UP: return PcKey::Up;
    case SDL_SCANCODE_DOWN: return PcKey::Down;
    case SDL_SCANCODE_LEFT: return PcKey::Left;
    case SDL_SCANCODE_RIGHT: return PcKey::Right;
    case SDL_SCANCODE_KP_0: return PcKey::Keypad0;
    case SDL_SCANCODE_KP_1: return PcKey::Keypad1;
    case SDL_SCANCODE_KP_2: return PcKey::Keypad2;
    case SDL_SCANCODE_KP_3: return PcKey::Keypad3;
    case SDL_SCANCODE_KP_4: return PcKey::Keypad4;
    case SDL_SCANCODE_KP_5: return PcKey::Keypad5;
    case SDL_SCANCODE_KP_6: return PcKey::Keypad6;
    case SDL_SCANCODE_KP_7: return PcKey::Keypad7;
    case SDL_SCANCODE_KP_8: return PcKey::Keypad8;
    case SDL_SCANCODE_KP_9: return PcKey::Keypad9;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::KeypadPoint;
    case SDL_SCANCODE_KP_ENTER: return PcKey::KeypadEnter;
    default: break;
  }
  // SDL numbers F1 to F12 in one run, so the distance from F1 carries over: F5 is 4 past it and
  // gives PcKey::F1 + 4. PcKey must keep its twelve in the same unbroken order.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::F1) + (scancode - SDL_SCANCODE_F1));
  }
  return PcKey::Other;
}

textmode::Modifiers modifiersOf(std::uint16_t keymod) {
  textmode::Modifiers held;
  held.shift = (keymod & KMOD_SHIFT) != 0;
  held.ctrl = (keymod & KMOD_CTRL) != 0;
  held.alt = (keymod & KMOD_ALT) != 0;
  held.meta = (keymod & KMOD_GUI) != 0;
  held.numLock = (keymod & KMOD_NUM) != 0;
  return held;
}

char letterOrDigitOf(const SDL_Keysym& key) {
  // Letters as the layout has them; by the key's place only where the layout's letter is
  // no Latin one (Cyrillic, Greek, ...).
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return static_cast<char>(key.sym);
  // A Cyrillic letter typed by the key at A's place has a sym above 127 and gives 'a'. Punctuation
  // that a layout puts at a letter's place is ASCII and is not taken for that letter.
  if (key.sym > 127 && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A));
  // Digits by the top row, whatever it types without Shift.
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return static_cast<char>('1' + (key.scancode - SDL_SCANCODE_1));
  // SDL places 0 after 9, so the sum above would give ':' for it.
  if (key.scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

std::vector<console::Key> SdlKeyReader::feed(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const textmode::Modifiers held = modifiersOf(event.key.keysym.mod);
    // A key with no letter or digit, such as an arrow, goes on to press below even with Ctrl held.
    if (const char c = letterOrDigitOf(event.key.keysym); c != 0 && (held.alt || held.ctrl))
      return joiner_.letterPress(c, held, event.key.timestamp);
    return joiner_.press(pcKeyOf(event.key.keysym.scancode), held, event.key.timestamp);
  }
  if (event.type == SDL_TEXTINPUT) {
    // The text fills its array up to a terminating zero: never read past the array.
    const std::string_view text(event.text.text,
                                strnlen(event.text.text, SDL_TEXTINPUTEVENT_TEXT_SIZE));
    return joiner_.text(text, event.text.timestamp);
  }
  return {};
}

}  // namespace tarnwick::sdl
