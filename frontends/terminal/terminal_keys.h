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
// otherwise, so an unknown sequence never types letters. ESC and a letter or digit that come
// together (within the escape delay) are Alt with it, the PC's extended key (Alt+X is 0 then
// 45); ESC alone, then the escape delay, is the Escape key. Control characters are keys as
// on the PC (Ctrl+A is character 1, Ctrl+J 10). Decoded keys queue up in order.
class KeyDecoder {
 public:
  // One character (a Unicode code point, control characters included).
  void feedCharacter(char32_t c);
  // A character the terminal sent with its eighth bit set for Meta (Alt): Alt with it when
  // it is a letter or digit, "?" otherwise.
  void feedMeta(char c);
  // Nothing more came within the escape delay: a lone ESC becomes the Escape key, ESC O
  // Alt+O. An unfinished CSI sequence, or SS3 with a parameter, stays open for its
  // remaining bytes.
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
// rest until endOfInput.
// A byte with the eighth bit set is text wherever the encoding reads it as (the start of) a
// character; only a byte that starts none is the terminal's Meta (Alt) with its low seven
// bits (KeyDecoder::feedMeta): in UTF-8 an invalid lead, a stray continuation byte or a
// lead whose character never comes; in the C locale's ASCII every high byte. So a terminal
// that sets the eighth bit for Alt gives Alt+letter in the C locale and, with raw bytes, in
// UTF-8; in Latin-1 and other 8-bit locales such bytes are their letters. The rest of a
// cut-off character gives U+FFFD (shown as "?").
class InputText {
 public:
  explicit InputText(bool utf8) : utf8_(utf8) {}

  // Decodes `bytes` and hands each character to `keys`.
  void feed(std::string_view bytes, KeyDecoder& keys);
  // True while a character has begun and not ended: its rest may still come.
  bool midCharacter() const { return needed_ > 0; }
  // Nothing more came within the escape delay: a character begun is cut off.
  void endOfInput(KeyDecoder& keys);
  // The input is over: an unfinished character counts as invalid.
  void finish(KeyDecoder& keys);

 private:
  void feedUtf8(unsigned char byte, KeyDecoder& keys);
  void cutOff(KeyDecoder& keys);
  void highByte(unsigned char byte, KeyDecoder& keys);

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
