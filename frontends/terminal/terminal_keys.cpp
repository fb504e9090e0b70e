// Key decoding for the terminal: bytes, characters and escape sequences.
#include "frontends/terminal/terminal_keys.h"

#include "console/cp437.h"

namespace tarnwick::terminal {

using console::altKey;
using console::BackspaceChar;
using console::EnterChar;
using console::EscapeChar;
using console::extendedKey;
using console::plainKey;
using console::unicodeToCp437;
namespace scan = console::scan;

namespace {

constexpr char32_t Esc = 27;
constexpr char32_t Delete = 127;
constexpr char32_t Tab = 9;
// The 8-bit forms of CSI and SS3, for terminals that send them.
constexpr char32_t Csi8 = 0x9B;
constexpr char32_t Ss38 = 0x8F;
// xterm's modifier parameter: 1 plus these bits (1 alone is no modifier).
constexpr int NoModifier = 1;
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4, MetaBit = 8;
constexpr int ShiftModifier = NoModifier + ShiftBit;
constexpr int CtrlModifier = NoModifier + CtrlBit;
constexpr int LargestModifier = NoModifier + ShiftBit + AltBit + CtrlBit + MetaBit;

// A key of the PC beyond the typewriter keys, and what it gave alone, with Shift, with Ctrl
// and with Alt. Shift with a pad key gives the digit (or point) of the shifted keypad, a
// one-character key; 0 where the PC gave nothing of its own, so that the plain key stands in.
struct PcKey {
  std::uint8_t plain;
  char shiftedCharacter;  // Shift: this character, or (when 0) the extended key `shifted`
  std::uint8_t shifted;
  std::uint8_t ctrl;
  std::uint8_t alt;
};
constexpr PcKey HomeKey{scan::Home, '7', 0, 119, 151}, UpKey{scan::Up, '8', 0, 141, 152},
    PageUpKey{scan::PageUp, '9', 0, 132, 153}, LeftKey{scan::Left, '4', 0, 115, 155},
    CentreKey{scan::Centre, '5', 0, 143, 0}, RightKey{scan::Right, '6', 0, 116, 157},
    EndKey{scan::End, '1', 0, 117, 159}, DownKey{scan::Down, '2', 0, 145, 160},
    PageDownKey{scan::PageDown, '3', 0, 118, 161}, InsertKey{scan::Insert, '0', 0, 146, 162},
    DeleteKey{scan::Delete, '.', 0, 147, 163};

// F1..F12: F1..F10 with Shift 84..93, Ctrl 94..103, Alt 104..113; F11 and F12 after them.
PcKey functionKey(int number) {
  if (number <= 10) {
    const auto i = static_cast<std::uint8_t>(number - 1);
    return {static_cast<std::uint8_t>(scan::F1 + i), 0, static_cast<std::uint8_t>(84 + i),
            static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
  }
  const auto i = static_cast<std::uint8_t>(number - 11);
  return {static_cast<std::uint8_t>(scan::F11 + i), 0, static_cast<std::uint8_t>(135 + i),
          static_cast<std::uint8_t>(137 + i), static_cast<std::uint8_t>(139 + i)};
}

// The key a PC key gives under an xterm modifier parameter. As on the PC, Alt (or Meta)
// counts before Ctrl, and Ctrl before Shift. Nothing for a parameter no keyboard sends.
std::optional<Key> pcKey(PcKey key, int modifier) {
  if (modifier < NoModifier || modifier > LargestModifier) return std::nullopt;
  const int bits = modifier - NoModifier;
  std::uint8_t code = key.plain;
  if ((bits & (AltBit | MetaBit)) != 0) {
    code = key.alt;
  } else if ((bits & CtrlBit) != 0) {
    code = key.ctrl;
  } else if ((bits & ShiftBit) != 0) {
    if (key.shiftedCharacter != 0) return plainKey(static_cast<std::uint8_t>(key.shiftedCharacter));
    code = key.shifted;
  }
  return extendedKey(code != 0 ? code : key.plain);
}

// The numbers of a CSI parameter string such as "1;2"; missing numbers are 0.
std::vector<int> parseParams(const std::string& params) {
  std::vector<int> numbers{0};
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
      if (numbers.back() > 9999) numbers.back() = 9999;
    } else if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else {
      return {};  // private parameters ('<', '?', ...): not a key the game knows
    }
  }
  return numbers;
}

int modifierOf(const std::vector<int>& numbers) {
  if (numbers.size() < 2 || numbers[1] == 0) return NoModifier;
  return numbers[1];
}

// The pad key of a cursor final byte (CSI or SS3): A B C D H F, and E or G for the
// keypad's centre (xterm, the Linux console).
std::optional<PcKey> cursorFinal(char32_t final) {
  switch (final) {
    case 'A': return UpKey;
    case 'B': return DownKey;
    case 'C': return RightKey;
    case 'D': return LeftKey;
    case 'H': return HomeKey;
    case 'F': return EndKey;
    case 'E':
    case 'G': return CentreKey;
    default: return std::nullopt;
  }
}

// The F-key of a final byte P, Q, R or S (F1..F4: ESC O P, or CSI 1 ; m P with a modifier).
std::optional<PcKey> functionFinal(char32_t final) {
  if (final < 'P' || final > 'S') return std::nullopt;
  return functionKey(static_cast<int>(final - 'P') + 1);
}

// The key of a "CSI n ~" sequence (VT220 editing and function keys; 7 and 8 are rxvt's
// Home and End), and whether Shift is part of it: rxvt and the Linux console give Shift with
// F3..F10 as VT220's F13..F20 (25..34).
struct TildeKey {
  PcKey key;
  bool shifted;
};
std::optional<TildeKey> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return TildeKey{HomeKey, false};
    case 2: return TildeKey{InsertKey, false};
    case 3: return TildeKey{DeleteKey, false};
    case 4:
    case 8: return TildeKey{EndKey, false};
    case 5: return TildeKey{PageUpKey, false};
    case 6: return TildeKey{PageDownKey, false};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return TildeKey{functionKey(number - 10), false};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return TildeKey{functionKey(number - 11), false};
    case 23:
    case 24: return TildeKey{functionKey(number - 12), false};
    case 25:
    case 26: return TildeKey{functionKey(number - 22), true};
    case 28:
    case 29: return TildeKey{functionKey(number - 23), true};
    case 31:
    case 32:
    case 33:
    case 34: return TildeKey{functionKey(number - 24), true};
    default: return std::nullopt;
  }
}

// Adds Shift to an xterm modifier parameter.
int withShift(int modifier) { return ((modifier - NoModifier) | ShiftBit) + NoModifier; }

}  // namespace

const std::vector<std::pair<std::string, int>>& keypadBindings() {
  static const std::vector<std::pair<std::string, int>> bindings = {
      {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'},       {"\033Os", '3'}, {"\033Ot", '4'},
      {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'},       {"\033Ox", '8'}, {"\033Oy", '9'},
      {"\033Oj", '*'}, {"\033Ok", '+'}, {"\033Ol", ','},       {"\033Om", '-'}, {"\033On", '.'},
      {"\033Oo", '/'}, {"\033OX", '='}, {"\033OM", EnterChar},
  };
  return bindings;
}

void KeyDecoder::feedCharacter(char32_t c) {
  switch (state_) {
    case State::Ground: break;
    case State::Escape:
      if (c == '[') {
        state_ = State::Csi;
        params_.clear();
        return;
      }
      if (c == 'O') {
        state_ = State::Ss3;
        params_.clear();
        return;
      }
      if (c == Tab) {  // the Linux console's Shift+Tab (elsewhere Alt+Tab, seldom let through)
        emit(extendedKey(scan::BackTab));
        state_ = State::Ground;
        return;
      }
      if (c < 0x80) {
        // ESC and a letter or digit within the escape delay: Alt with it, as terminals send
        // it (xterm's metaSendsEscape, tmux, VTE, the Linux console).
        if (std::optional<Key> alt = altKey(static_cast<char>(c))) {
          emit(std::move(*alt));
          state_ = State::Ground;
          return;
        }
      }
      // ESC and another character: the Escape key, then that character on its own.
      emit(plainKey(EscapeChar));
      state_ = State::Ground;
      break;
    case State::Csi:
      if (c == '[' && params_.empty()) {
        state_ = State::LinuxFunction;  // the Linux console's F1..F5: ESC [ [ A .. E
        return;
      }
      if (c >= 0x30 && c <= 0x3F) {  // parameter bytes
        if (params_.size() < 32) params_ += static_cast<char>(c);
        return;
      }
      if (c == '$') {  // rxvt ends its shifted editing and function keys with '$'
        finishCsi(c);
        return;
      }
      if (c >= 0x20 && c <= 0x2F) return;  // intermediate bytes: keys never use them
      if (c >= 0x40 && c <= 0x7E) {
        finishCsi(c);
        return;
      }
      // A control character cuts the sequence off; it counts on its own.
      state_ = State::Ground;
      break;
    case State::Ss3:
      if (c >= '0' && c <= '9') {  // old xterm: ESC O 2 A for Shift+Up
        if (params_.size() < 32) params_ += static_cast<char>(c);
        return;
      }
      if (c >= 0x40 && c <= 0x7E) {
        finishSs3(c);
        return;
      }
      state_ = State::Ground;
      break;
    case State::LinuxFunction:
      state_ = State::Ground;
      if (c >= 'A' && c <= 'E') {
        if (auto key = pcKey(functionKey(static_cast<int>(c - 'A') + 1), NoModifier)) emit(*key);
        return;
      }
      if (c >= 0x40 && c <= 0x7E) return;  // another final: no key
      break;
  }

  // Ground: one character on its own.
  if (c == Esc) {
    state_ = State::Escape;
  } else if (c == Csi8) {
    state_ = State::Csi;
    params_.clear();
  } else if (c == Ss38) {
    state_ = State::Ss3;
    params_.clear();
  } else if (c == static_cast<char32_t>(EnterChar)) {
    emit(plainKey(EnterChar));
  } else if (c == static_cast<char32_t>(BackspaceChar) || c == Delete) {
    emit(plainKey(BackspaceChar));
  } else if (c == 0) {
    emit(extendedKey(scan::Null));  // Ctrl+2 or Ctrl+Space, an extended key on the PC
  } else if (c < 32) {
    // Tab and the Ctrl letters, as the PC gave them: Ctrl+J is the line feed, 10.
    emit(plainKey(static_cast<std::uint8_t>(c)));
  } else if (c >= 0x80 && c < 0xA0) {
    // C1 control characters come from no key.
  } else {
    emit(plainKey(unicodeToCp437(c)));
  }
}

void KeyDecoder::feedMeta(char c) {
  std::optional<Key> alt = altKey(c);
  if (!alt || state_ != State::Ground) {
    feedCharacter(U'\uFFFD');
    return;
  }
  emit(std::move(*alt));
}

void KeyDecoder::endOfInput() {
  if (state_ == State::Escape) {
    emit(plainKey(EscapeChar));
    state_ = State::Ground;
  } else if (state_ == State::Ss3 && params_.empty()) {
    emit(*altKey('O'));  // ESC O and nothing after it: Alt+Shift+O, not a keypad key
    state_ = State::Ground;
  }
}

std::optional<Key> KeyDecoder::takeKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::clear() {
  keys_.clear();
  state_ = State::Ground;
  params_.clear();
}

void KeyDecoder::finishCsi(char32_t final) {
  state_ = State::Ground;
  const std::vector<int> numbers = parseParams(params_);
  if (numbers.empty()) return;
  int modifier = modifierOf(numbers);
  std::optional<PcKey> key;
  switch (final) {
    case '~':
    case '$':    // rxvt: with Shift
    case '^':    // rxvt: with Ctrl
    case '@': {  // rxvt: with Ctrl and Shift
      const std::optional<TildeKey> tilde = tildeKey(numbers[0]);
      if (!tilde) return;
      if (final != '~') modifier = final == '^' ? CtrlModifier : ShiftModifier;
      if (final == '@') modifier = withShift(CtrlModifier);
      if (tilde->shifted) modifier = withShift(modifier);
      key = tilde->key;
      break;
    }
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      // rxvt: Shift with the cursor keys is ESC [ a .. d.
      key = cursorFinal(final - 'a' + 'A');
      modifier = ShiftModifier;
      break;
    case 'Z':
      if (numbers[0] > 1) return;
      emit(extendedKey(scan::BackTab));
      return;
    default:
      // Cursor and F1..F4 keys carry 1 (or nothing) before their modifier; anything else
      // with these finals is a report, never a key.
      if (numbers[0] > 1) return;
      key = cursorFinal(final);
      if (!key) key = functionFinal(final);
      break;
  }
  if (!key) return;
  if (auto k = pcKey(*key, modifier)) emit(*k);
}

void KeyDecoder::finishSs3(char32_t final) {
  state_ = State::Ground;
  const std::vector<int> numbers = parseParams(params_);
  const int modifier = params_.empty() || numbers.empty() ? NoModifier : numbers[0];
  std::optional<PcKey> key = cursorFinal(final);
  if (!key) key = functionFinal(final);
  if (key) {
    if (auto k = pcKey(*key, modifier)) emit(*k);
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the cursor keys
    if (auto k = pcKey(*cursorFinal(final - 'a' + 'A'), CtrlModifier)) emit(*k);
    return;
  }
  // The keypad in application mode, with or without a modifier: its character.
  for (const auto& [sequence, code] : keypadBindings()) {
    if (sequence.size() == 3 && static_cast<char32_t>(sequence[2]) == final) {
      emit(plainKey(static_cast<std::uint8_t>(code)));
      return;
    }
  }
  // Any other final: no key.
}

void InputText::feed(std::string_view bytes, KeyDecoder& keys) {
  for (const char byte : bytes) {
    if (utf8_) {
      feedUtf8(static_cast<unsigned char>(byte), keys);
      continue;
    }
    wchar_t c = 0;
    const bool starts = std::mbsinit(&state_) != 0;
    const std::size_t result = std::mbrtowc(&c, &byte, 1, &state_);
    if (result == static_cast<std::size_t>(-2)) continue;  // more bytes to come
    if (result == static_cast<std::size_t>(-1)) {
      state_ = {};
      if (starts) {
        highByte(static_cast<unsigned char>(byte), keys);
      } else {
        keys.feedCharacter(U'\uFFFD');
      }
      continue;
    }
    keys.feedCharacter(static_cast<char32_t>(c));
  }
}

void InputText::feedUtf8(unsigned char byte, KeyDecoder& keys) {
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      pending_ += static_cast<char>(byte);
      if (pending_.size() < needed_) return;
      std::size_t at = 0;
      const std::optional<char32_t> c = console::nextUtf8Character(pending_, at);
      needed_ = 0;
      pending_.clear();
      keys.feedCharacter(c ? *c : U'\uFFFD');  // an overlong form or a surrogate shows as "?"
      return;
    }
    cutOff(keys);
  }
  if (byte < 0x80) {
    keys.feedCharacter(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    needed_ = byte <= 0xDF ? 2 : byte <= 0xEF ? 3 : 4;
    pending_.assign(1, static_cast<char>(byte));
  } else {
    highByte(byte, keys);  // a stray continuation byte or an invalid lead
  }
}

void InputText::cutOff(KeyDecoder& keys) {
  // A lead alone starts no character: perhaps a Meta key. The bytes of a longer cut-off
  // character start none either.
  if (pending_.size() == 1) {
    highByte(static_cast<unsigned char>(pending_[0]), keys);
  } else {
    for (std::size_t k = 0; k < pending_.size(); ++k) keys.feedCharacter(U'\uFFFD');
  }
  needed_ = 0;
  pending_.clear();
}

void InputText::highByte(unsigned char byte, KeyDecoder& keys) {
  keys.feedMeta(static_cast<char>(byte & 0x7F));
}

void InputText::endOfInput(KeyDecoder& keys) {
  if (needed_ > 0) cutOff(keys);
}

void InputText::finish(KeyDecoder& keys) {
  endOfInput(keys);
  if (std::mbsinit(&state_) == 0) keys.feedCharacter(U'\uFFFD');
  state_ = {};
}

std::vector<Key> decodeBytes(std::string_view bytes) {
  KeyDecoder decoder;
  InputText text(true);
  text.feed(bytes, decoder);
  text.finish(decoder);
  decoder.endOfInput();
  std::vector<Key> keys;
  while (auto key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

}  // namespace tarnwick::terminal
