// KeyboardEvents onto the game's keys.
#include "frontends/web/web_keys.h"

namespace tarnwick::web {

namespace {

using textmode::PcKey;

// One character of UTF-8: what KeyboardEvent.key holds for a key that types.
bool isOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.size() == length;
}

// The letter or digit a keydown stands for with Alt, 0 for none: the letter `key` holds, or
// the key's place when Alt made `key` something else (a Mac's Option+X is "≈", a dead key
// "Dead") or the layout is not Latin; the digit of a key of the top row.
char altCharacter(const KeyDown& down) {
  if (down.key.size() == 1) {
    const char c = down.key[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return c;
  }
  const std::string_view code = down.code;
  const bool notLatin = down.key == "Dead" || (!down.key.empty() && (down.key[0] & 0x80) != 0);
  if (notLatin && code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return code[3];
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return code[5];
  return 0;
}

KeyDecision forGame(std::vector<console::Key> keys) {
  if (keys.empty()) return {};
  return KeyDecision{KeyClaim::Game, std::move(keys)};
}

}  // namespace

KeyDecision decideKeyDown(const KeyDown& down) {
  const PcKey key = textmode::pcKeyOfCode(down.code);
  textmode::Modifiers held = down.modifiers;
  if (down.altGraph) held.ctrl = held.alt = false;  // Windows reports AltGr as Ctrl+Alt
  if (textmode::isFullscreenToggle(key, held) && key != PcKey::F11) {
    return KeyDecision{KeyClaim::FullScreen, {}};
  }
  if (const char c = altCharacter(down); c != 0) {
    if (std::optional<console::Key> alt = textmode::keyForAltPress(c, held))
      return forGame({std::move(*alt)});
  }
  if (held.ctrl || held.alt || held.meta) return {};
  // A keypad key that types a character has Num Lock on, whatever getModifierState says
  // (a browser without it, a Mac's keypad).
  if (key >= PcKey::Keypad0 && key <= PcKey::KeypadPoint && isOneCharacter(down.key))
    held.numLock = true;
  if (key == PcKey::F5 || key == PcKey::F11 || key == PcKey::F12) return {};
  if (key != PcKey::Other) {
    if (std::optional<console::Key> pressed = textmode::keyForPress(key, held))
      return forGame({std::move(*pressed)});
  }
  if (!isOneCharacter(down.key)) return {};
  return forGame(textmode::keysForText(down.key));
}

}  // namespace tarnwick::web
