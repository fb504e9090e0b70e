// SDL's scan codes and modifier state onto the PC keyboard's physical keys.
#include "frontends/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace tarnwick::sdl {
namespace {

using textmode::PcKey;

// Each row goes through pcKeyOf alone, and a failure prints SDL's own name for the scan code.
// RETURN and RETURN2 share one key while KP_ENTER keeps its own, and the digits of the keypad
// differ from those of the top row: KP_8 is Keypad8, but 8 is Other. The last six rows pin the
// fallback, Other, for keys with no place in the table of special keys.
TEST(SdlKeys, ScanCodesAreThePhysicalKeys) {
  struct Case {
    SDL_Scancode scancode;
    PcKey key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, PcKey::Escape},
      {SDL_SCANCODE_RETURN, PcKey::Enter},
      {SDL_SCANCODE_RETURN2, PcKey::Enter},
      {SDL_SCANCODE_KP_ENTER, PcKey::KeypadEnter},
      {SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
      {SDL_SCANCODE_TAB, PcKey::Tab},
      {SDL_SCANCODE_INSERT, PcKey::Insert},
      {SDL_SCANCODE_DELETE, PcKey::Delete},
      {SDL_SCANCODE_HOME, PcKey::Home},
      {SDL_SCANCODE_END, PcKey::End},
      {SDL_SCANCODE_PAGEUP, PcKey::PageUp},
      {SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
      {SDL_SCANCODE_UP, PcKey::Up},
      {SDL_SCANCODE_DOWN, PcKey::Down},
      {SDL_SCANCODE_LEFT, PcKey::Left},
      {SDL_SCANCODE_RIGHT, PcKey::Right},
      {SDL_SCANCODE_KP_0, PcKey::Keypad0},
      {SDL_SCANCODE_KP_1, PcKey::Keypad1},
      {SDL_SCANCODE_KP_2, PcKey::Keypad2},
      {SDL_SCANCODE_KP_3, PcKey::Keypad3},
      {SDL_SCANCODE_KP_4, PcKey::Keypad4},
      {SDL_SCANCODE_KP_5, PcKey::Keypad5},
      {SDL_SCANCODE_KP_6, PcKey::Keypad6},
      {SDL_SCANCODE_KP_7, PcKey::Keypad7},
      {SDL_SCANCODE_KP_8, PcKey::Keypad8},
      {SDL_SCANCODE_KP_9, PcKey::Keypad9},
      {SDL_SCANCODE_KP_PERIOD, PcKey::KeypadPoint},
      {SDL_SCANCODE_F1, PcKey::F1},
      {SDL_SCANCODE_F2, PcKey::F2},
      {SDL_SCANCODE_F10, PcKey::F10},
      {SDL_SCANCODE_F11, PcKey::F11},
      {SDL_SCANCODE_F12, PcKey::F12},
      {SDL_SCANCODE_F13, PcKey::Other},
      {SDL_SCANCODE_A, PcKey::Other},
      {SDL_SCANCODE_8, PcKey::Other},
      {SDL_SCANCODE_KP_PLUS, PcKey::Other},
      {SDL_SCANCODE_LSHIFT, PcKey::Other},
      {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pcKeyOf(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

// With Alt, a letter key stands for the letter its layout types (its place, where that is
// no Latin letter), a key of the top row for its digit.
TEST(SdlKeys, TheLetterOrDigitOfAKeyWithAlt) {
  // `scancode` is the key's place and `sym` what the layout types there. A `character` of 0 means
  // that the key stands for neither a letter nor a digit.
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    char character;
  };
  // The letter typed wins over the place: Q's place typing a gives 'a'. 0x430 is beyond the Latin
  // letters, so F's place decides and gives 'f'. A comma at M's place gives 0, not 'm', so
  // punctuation does not fall back to the place. The top row goes by place even when it types &,
  // but keypad 1 gives 0.
  const Case cases[] = {
      {"x", SDL_SCANCODE_X, SDLK_x, 'x'},
      {"a at the place of Q", SDL_SCANCODE_Q, SDLK_a, 'a'},
      {"y at the place of Z", SDL_SCANCODE_Z, SDLK_y, 'y'},
      {"a Cyrillic letter at F", SDL_SCANCODE_F, 0x430, 'f'},
      {"a comma at the place of M", SDL_SCANCODE_M, SDLK_COMMA, 0},
      {"m at the place of the semicolon", SDL_SCANCODE_SEMICOLON, SDLK_m, 'm'},
      {"1", SDL_SCANCODE_1, SDLK_1, '1'},
      {"& at the place of 1", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
      {"0", SDL_SCANCODE_0, SDLK_0, '0'},
      {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, 0},
      {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0},
  };
  for (const Case& c : cases) {
    // Zeroed first, so `mod` is KMOD_NONE: the answer comes from the scan code and the sym,
    // without Alt being set here.
    SDL_Keysym key{};
    key.scancode = c.scancode;
    key.sym = c.sym;
    EXPECT_EQ(letterOrDigitOf(key), c.character) << c.name;
  }
}

TEST(SdlKeys, ModifierStates) {
  struct Case {
    std::uint16_t keymod;
    textmode::Modifiers modifiers;
  };
  // Flags a row doesn't name are false, and the whole struct is compared, so a modifier too many
  // fails as well as one missing. Caps Lock and KMOD_MODE set no flag.
  const Case cases[] = {
      {KMOD_NONE, {}},
      {KMOD_LSHIFT, {.shift = true}},
      {KMOD_RSHIFT, {.shift = true}},
      {KMOD_RCTRL, {.ctrl = true}},
      {KMOD_LALT, {.alt = true}},
      {KMOD_RALT, {.alt = true}},  // AltGr
      {KMOD_LGUI, {.meta = true}},
      {KMOD_NUM, {.numLock = true}},
      {KMOD_CAPS | KMOD_MODE, {}},
      {KMOD_LSHIFT | KMOD_NUM | KMOD_LCTRL, {.shift = true, .ctrl = true, .numLock = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(modifiersOf(c.keymod), c.modifiers) << c.keymod;
}

}  // namespace
}  // namespace tarnwick::sdl
