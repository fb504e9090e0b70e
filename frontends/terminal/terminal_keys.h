// Key decoding for the terminal: what the terminal sends (ncurses key codes, characters,
// escape sequences) turned into the game's keys. Pure: no terminal needed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace tarnwick::terminal {

using console::Key;

// The key codes ncurses gives for the function keys and the modified keys of this terminal
// (KEY_F(13), or a code assigned at run time to kUP5), with the key each gives: the key that
// its sequence decodes to, so that ncurses and the decoder always agree.
struct NamedKeyCodes {
  std::vector<std::pair<int, Key>> codes;
};

// The terminfo names of those keys: kf1..kf63, Insert, Delete, Shift+Tab, and the cursor and
// editing keys with Shift (kUP, kLFT, ...) and with xterm's modifiers (kUP3..kUP8, ...).
const std::vector<std::string>& namedKeys();

// The one key a whole sequence gives (decodeBytes), or nothing.
std::optional<Key> keyForSequence(std::string_view sequence);

// The sequences the backend binds itself (define_key), with the character code each
// gives: the keypad in application mode (ESC O p .. ESC O y, as tmux and xterm send it
// with Num Lock on) types digits, ESC O M is Enter, and so on.
const std::vector<std::pair<std::string, int>>& keypadBindings();

// The game's key for an ncurses key code (KEY_UP, KEY_SHOME, KEY_F(1), a code of `named`),
// or nothing for a code that is no key of the PC (KEY_MOUSE). A code below 256 is a character
// (bound by keypadBindings).
std::optional<Key> keyForCode(int code, const NamedKeyCodes& named);

// A state machine over the terminal's input. Characters come one at a time; escape
// sequences that ncurses did not recognise are read to their end by the ECMA-48 rules and
// decoded when they are cursor, keypad, editing or function keys (with Shift, Ctrl or Alt as
// the PC gave them), dropped otherwise, so an unknown sequence never types letters. Control
// characters are keys as on the PC (Ctrl+A is character 1). Decoded keys queue up in order.
class KeyDecoder {
 public:
  explicit KeyDecoder(NamedKeyCodes named = {}) : named_(std::move(named)) {}

  // One character (a Unicode code point, control characters included).
  void feedCharacter(char32_t c);
  // One ncurses function key code.
  void feedKeyCode(int code);
  // Nothing more came within the escape delay: a lone ESC becomes the Escape key. An
  // unfinished CSI or SS3 sequence stays open for its remaining bytes.
  void endOfInput();

  bool hasKey() const { return !keys_.empty(); }
  // The oldest decoded key, removed; nothing when none is waiting.
  std::optional<Key> takeKey();
  // True while in the middle of an escape sequence.
  bool midSequence() const { return state_ != State::Ground; }
  void clear();

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction };
  void finishCsi(char32_t final);
  void finishSs3(char32_t final);
  void emit(Key key) { keys_.push_back(std::move(key)); }

  NamedKeyCodes named_;
  std::deque<Key> keys_;
  State state_ = State::Ground;
  std::string params_;
};

// A whole byte stream (UTF-8) decoded as the terminal would send it, with no ncurses key
// tree in between: the fallback rules alone. Invalid UTF-8 gives "?".
std::vector<Key> decodeBytes(std::string_view bytes);

}  // namespace tarnwick::terminal
