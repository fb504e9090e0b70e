// Keys in the browser page: a KeyboardEvent's code, key and modifiers onto the game's keys
// by the PC keyboard's rules (frontends/textmode), and which keys stay the browser's.
// Pure: no browser needed.
#pragma once

#include <string_view>
#include <vector>

#include "console/keys.h"
#include "frontends/textmode/pc_keyboard.h"

namespace tarnwick::web {

// A keydown as the page sees it.
struct KeyDown {
  std::string_view code;  // KeyboardEvent.code: the key's place ("ArrowUp", "Numpad8", "KeyA")
  std::string_view key;   // KeyboardEvent.key: what it means ("ArrowUp", "8", "a", "ë", "Shift")
  textmode::Modifiers modifiers;  // shiftKey, ctrlKey, altKey, metaKey, NumLock
  bool altGraph = false;          // getModifierState("AltGraph"): the key types a character
};

// Who a keydown is for: the browser (its default action stays), the game (the page
// prevents the default), or the page's own full-screen switch.
enum class KeyClaim { Browser, Game, FullScreen };

struct KeyDecision {
  KeyClaim claim = KeyClaim::Browser;
  std::vector<console::Key> keys;  // for the game, one for each key pressed
};

// The window's rules (textmode::keyForPress for the keys whose press means something by
// itself, textmode::keysForText for the character `key` types), with the browser's own
// keys left to it:
//   Alt with a letter or digit (without Ctrl or Meta): the game's, the PC's extended key
//     (Alt+X is 0 then 45), by the letter `key` holds (or, where Alt or the layout makes
//     it no Latin letter, the letter of `code`) and by the digit of the top row's `code`.
//   Ctrl, Alt or Meta held otherwise (without AltGraph): the browser's (Ctrl+R, Alt+Left,
//     ...); but Alt+Enter switches the page's full screen, as it switches the window's.
//   F5, F11 and F12: the browser's (reload, its own full screen, developer tools).
//   Keys that type nothing and mean nothing by themselves (Shift alone, dead keys):
//     the browser's, so that they never end a wait.
// A keypad key with Num Lock whose press gives nothing (the point) types its character.
KeyDecision decideKeyDown(const KeyDown& down);

}  // namespace tarnwick::web
