// Keys in the window: SDL's scan codes and modifier state onto the PC keyboard's physical
// keys, and SDL's key and text events joined into one game key per key pressed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "console/keys.h"
#include "frontends/textmode/pc_keyboard.h"

namespace tarnwick::sdl {

// The physical key at SDL scan code `scancode` (the key's place, whatever the layout).
textmode::PcKey pcKeyOf(SDL_Scancode scancode);
// The modifiers of an SDL key event's state.
textmode::Modifiers modifiersOf(std::uint16_t keymod);
// The letter ('a'..'z') or digit a key stands for with Alt or Ctrl
// (textmode::keyForLetterPress), 0 for none: the layout's letter, or the key's place where
// that is not a Latin letter; the digit of the top row's key.
char letterOrDigitOf(const SDL_Keysym& key);

// SDL_KEYDOWN (auto-repeats too) and SDL_TEXTINPUT events to game keys, by the PC
// keyboard's rules and the join of presses and text. Presses that isFullscreenToggle
// claims are the window's and should not be fed.
class SdlKeyReader {
 public:
  std::vector<console::Key> feed(const SDL_Event& event);

 private:
  textmode::KeyJoiner joiner_;
};

}  // namespace tarnwick::sdl
