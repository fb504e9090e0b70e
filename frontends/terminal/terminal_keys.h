// Key decoding for the terminal: what the terminal sends (bytes in the locale's encoding,
// characters, escape sequences) turned into the game's keys. Pure: no terminal needed.
#pragma once

#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace tarnwick::terminal {

using console::Key;

// The sequences of the keypad in application mode (ESC O p .. ESC O y, as tmux and xterm
// send it with Num Lock on) with the character each types: digits, ESC O M is Enter, and
// so on.
const std::vector<std::pair<std::string, int>>& keypadBindings();

// A state machine over the terminal's input. Characters come one at a time; escape
// sequences are read to their end by the ECMA-48 rules and decoded when they are cursor,
// keypad, editing or function keys (with Shift, Ctrl or Alt as the PC gave them), dropped
// otherwise, so an unknown sequence never types letters. Control characters are keys as on
// the PC (Ctrl+A is character 1). Decoded keys queue up in order.
class KeyDecoder {
 public:
  // One character (a Unicode code point, control characters included).
  void feedCharacter(char32_t c);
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

  std::deque<Key> keys_;
  State state_ = State::Ground;
  std::string params_;
};

// The terminal's bytes as characters, in the pieces they are read in: UTF-8, or the
// locale's multibyte encoding (mbrtowc). A character split across reads waits for its
// rest; a byte that starts no character, or one cut off, gives U+FFFD (shown as "?").
class InputText {
 public:
  explicit InputText(bool utf8) : utf8_(utf8) {}

  // Decodes `bytes` and hands each character to `keys`.
  void feed(std::string_view bytes, KeyDecoder& keys);
  // The input is over: an unfinished character counts as invalid.
  void finish(KeyDecoder& keys);

 private:
  void feedUtf8(unsigned char byte, KeyDecoder& keys);

  bool utf8_;
  // UTF-8: the bytes of the character so far and how many it needs in all.
  std::string pending_;
  std::size_t needed_ = 0;
  std::mbstate_t state_{};  // other encodings
};

// A whole byte stream (UTF-8) decoded as the terminal would send it. Invalid UTF-8 gives
// "?".
std::vector<Key> decodeBytes(std::string_view bytes);

}  // namespace tarnwick::terminal
