// Keys in the browser page: KeyboardEvents as browsers send them, onto the game's keys or
// left to the browser.
#include "frontends/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::web {
namespace {

using console::extendedKey;
using console::Key;
using console::plainKey;
using textmode::Modifiers;

Key ext(std::uint8_t code) { return extendedKey(code); }
Key ch(unsigned char c) { return plainKey(c); }

std::string show(const KeyDecision& decision) {
  std::string out = decision.claim == KeyClaim::Game         ? "game"
                    : decision.claim == KeyClaim::FullScreen ? "full screen"
                                                             : "browser";
  for (const Key& key : decision.keys) {
    out += " [";
    for (unsigned char c : key) out += std::to_string(c) + " ";
    out += "]";
  }
  return out;
}

KeyDecision game(std::vector<Key> keys) { return {KeyClaim::Game, std::move(keys)}; }
const KeyDecision Browser{};
const KeyDecision FullScreen{KeyClaim::FullScreen, {}};

const Modifiers None{}, Shift{.shift = true}, Ctrl{.ctrl = true}, Alt{.alt = true},
    Meta{.meta = true}, Num{.numLock = true}, ShiftNum{.shift = true, .numLock = true},
    AltCtrl{.ctrl = true, .alt = true};

TEST(WebKeys, KeyboardEventsOntoTheGamesKeys) {
  struct Case {
    const char* name;
    KeyDown down;
    KeyDecision expected;
  };
  const Case cases[] = {
      // The cursor block and the keypad steer; Shift makes the double moves' digits.
      {"up", {"ArrowUp", "ArrowUp", None}, game({ext(72)})},
      {"shift up", {"ArrowUp", "ArrowUp", Shift}, game({ch('8')})},
      {"page down", {"PageDown", "PageDown", None}, game({ext(81)})},
      {"keypad 7, Num Lock off", {"Numpad7", "Home", None}, game({ext(71)})},
      {"keypad 5, Num Lock off", {"Numpad5", "Clear", None}, game({ext(76)})},
      {"keypad 8, Num Lock on", {"Numpad8", "8", Num}, game({ch('8')})},
      // Num Lock told by what the key types, where getModifierState does not say.
      {"keypad 8 typing 8", {"Numpad8", "8", None}, game({ch('8')})},
      // Shift with Num Lock on: the browser says ArrowUp (Shift turns the keypad back).
      {"shift keypad 8, Num Lock on", {"Numpad8", "ArrowUp", ShiftNum}, game({ch('8')})},
      {"keypad point, Num Lock off", {"NumpadDecimal", "Delete", None}, game({ext(83)})},
      {"keypad point typing a comma", {"NumpadDecimal", ",", Num}, game({ch(',')})},
      {"keypad plus", {"NumpadAdd", "+", Num}, game({ch('+')})},
      {"keypad enter", {"NumpadEnter", "Enter", None}, game({ch(13)})},
      // What the game reads on its screens.
      {"escape", {"Escape", "Escape", None}, game({ch(27)})},
      {"enter", {"Enter", "Enter", None}, game({ch(13)})},
      {"backspace", {"Backspace", "Backspace", None}, game({ch(8)})},
      {"tab", {"Tab", "Tab", None}, game({ch('\t')})},
      {"shift tab", {"Tab", "Tab", Shift}, game({ext(15)})},
      {"a letter", {"KeyS", "s", None}, game({ch('s')})},
      {"a capital", {"KeyS", "S", Shift}, game({ch('S')})},
      {"space", {"Space", " ", None}, game({ch(' ')})},
      {"a digit", {"Digit8", "8", None}, game({ch('8')})},
      {"an e with diaeresis", {"KeyE", "\xc3\xab", None}, game({ch(137)})},
      {"a character code page 437 lacks", {"KeyE", "\xe2\x82\xac", None}, game({ch('?')})},
      {"another layout's letter", {"KeyQ", "a", None}, game({ch('a')})},
      {"AltGr types its character", {"KeyQ", "@", AltCtrl, true}, game({ch('@')})},
      {"F1", {"F1", "F1", None}, game({ext(59)})},
      {"shift F10", {"F10", "F10", Shift}, game({ext(93)})},
      {"insert", {"Insert", "Insert", None}, game({ext(82)})},
      // The browser's own keys.
      {"reload", {"F5", "F5", None}, Browser},
      {"the browser's full screen", {"F11", "F11", None}, Browser},
      {"developer tools", {"F12", "F12", None}, Browser},
      {"ctrl R", {"KeyR", "r", Ctrl}, Browser},
      {"ctrl left", {"ArrowLeft", "ArrowLeft", Ctrl}, Browser},
      {"alt left: back", {"ArrowLeft", "ArrowLeft", Alt}, Browser},
      {"alt home", {"Home", "Home", Alt}, Browser},
      {"alt minus", {"Minus", "-", Alt}, Browser},
      {"ctrl alt x", {"KeyX", "x", AltCtrl}, Browser},
      {"meta alt x", {"KeyX", "x", {.alt = true, .meta = true}}, Browser},
      {"ctrl J", {"KeyJ", "j", Ctrl}, Browser},
      // Alt with a letter or digit: the PC's extended key, by the letter the layout types
      // (by the key's place where Alt or the layout types no Latin letter) and the digit of
      // the top row.
      {"alt x", {"KeyX", "x", Alt}, game({ext(45)})},
      {"alt shift x", {"KeyX", "X", {.shift = true, .alt = true}}, game({ext(45)})},
      {"alt q on a layout with a at Q", {"KeyQ", "a", Alt}, game({ext(30)})},
      {"a Mac's option x", {"KeyX", "\xe2\x89\x88", Alt}, game({ext(45)})},
      {"a Mac's option e, a dead key", {"KeyE", "Dead", Alt}, game({ext(18)})},
      {"alt and a Cyrillic letter", {"KeyF", "\xd0\xb0", Alt}, game({ext(33)})},
      {"alt and the key at M typing a comma", {"KeyM", ",", Alt}, Browser},
      {"alt 1", {"Digit1", "1", Alt}, game({ext(120)})},
      {"alt 0", {"Digit0", "0", Alt}, game({ext(129)})},
      {"alt and the top row's 1 typing &", {"Digit1", "&", Alt}, game({ext(120)})},
      {"alt keypad 1", {"Numpad1", "End", Alt}, Browser},
      {"altgr q types its character, on Linux", {"KeyQ", "@", Alt, true}, game({ch('@')})},
      {"meta up", {"ArrowUp", "ArrowUp", Meta}, Browser},
      {"alt enter: the page's full screen", {"Enter", "Enter", Alt}, FullScreen},
      {"alt keypad enter", {"NumpadEnter", "Enter", Alt}, FullScreen},
      // Keys that neither type nor mean anything alone never end a wait.
      {"shift alone", {"ShiftLeft", "Shift", Shift}, Browser},
      {"caps lock", {"CapsLock", "CapsLock", None}, Browser},
      {"a dead key", {"BracketLeft", "Dead", None}, Browser},
      {"an input method", {"KeyA", "Process", None}, Browser},
      {"an unknown key", {"", "Unidentified", None}, Browser},
  };
  for (const Case& c : cases) EXPECT_EQ(show(decideKeyDown(c.down)), show(c.expected)) << c.name;
}

}  // namespace
}  // namespace tarnwick::web
