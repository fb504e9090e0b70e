// Key decoding for the terminal: ncurses key codes, characters and escape sequences.
#include "frontends/terminal/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include "console/cp437.h"

namespace tarnwick::terminal {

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
constexpr char32_t LineFeed = 10;
constexpr char32_t Tab = 9;
// The 8-bit forms of CSI and SS3, for terminals that send them.
constexpr char32_t Csi8 = 0x9B;
constexpr char32_t Ss38 = 0x8F;
// The xterm modifier parameter of Shift alone (1 + 1); 1 is no modifier.
constexpr int ShiftModifier = 2;
constexpr int NoModifier = 1;

// A cursor or keypad key: its extended code when pressed alone and the digit it gives
// with Shift, as the shifted keypad did on the PC.
struct PadKey {
  std::uint8_t scanCode;
  char shiftedDigit;
};
constexpr PadKey HomeKey{scan::Home, '7'}, UpKey{scan::Up, '8'}, PageUpKey{scan::PageUp, '9'},
    LeftKey{scan::Left, '4'}, CentreKey{scan::Centre, '5'}, RightKey{scan::Right, '6'},
    EndKey{scan::End, '1'}, DownKey{scan::Down, '2'}, PageDownKey{scan::PageDown, '3'};

// The key of a pad key under an xterm modifier parameter: alone, with Shift, or ignored
// (Ctrl, Alt and their mixes mean nothing to the game).
std::optional<Key> padKey(PadKey key, int modifier) {
  if (modifier == NoModifier) return extendedKey(key.scanCode);
  if (modifier == ShiftModifier) return plainKey(static_cast<std::uint8_t>(key.shiftedDigit));
  return std::nullopt;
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
std::optional<PadKey> cursorFinal(char32_t final) {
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

// The pad key of a "CSI n ~" sequence (VT220 editing keys; 7 and 8 are rxvt's).
std::optional<PadKey> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return HomeKey;
    case 4:
    case 8: return EndKey;
    case 5: return PageUpKey;
    case 6: return PageDownKey;
    default: return std::nullopt;
  }
}

}  // namespace

const std::vector<std::pair<std::string, Key>>& namedKeys() {
  static const std::vector<std::pair<std::string, Key>> names = {
      {"kUP", plainKey('8')},  {"kDN", plainKey('2')},  {"kHOM", plainKey('7')},
      {"kEND", plainKey('1')}, {"kPRV", plainKey('9')}, {"kNXT", plainKey('3')},
      {"kLFT", plainKey('4')}, {"kRIT", plainKey('6')},
  };
  return names;
}

const std::vector<std::pair<std::string, int>>& keypadBindings() {
  static const std::vector<std::pair<std::string, int>> bindings = {
      {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'},       {"\033Os", '3'}, {"\033Ot", '4'},
      {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'},       {"\033Ox", '8'}, {"\033Oy", '9'},
      {"\033Oj", '*'}, {"\033Ok", '+'}, {"\033Ol", ','},       {"\033Om", '-'}, {"\033On", '.'},
      {"\033Oo", '/'}, {"\033OX", '='}, {"\033OM", EnterChar},
  };
  return bindings;
}

std::optional<Key> keyForCode(int code, const NamedKeyCodes& named) {
  if (code >= 0 && code < 256) return plainKey(static_cast<std::uint8_t>(code));
  switch (code) {
    case KEY_HOME:
    case KEY_A1: return extendedKey(scan::Home);
    case KEY_UP: return extendedKey(scan::Up);
    case KEY_PPAGE:
    case KEY_A3: return extendedKey(scan::PageUp);
    case KEY_LEFT: return extendedKey(scan::Left);
    case KEY_B2:
    case KEY_BEG: return extendedKey(scan::Centre);
    case KEY_RIGHT: return extendedKey(scan::Right);
    case KEY_END:
    case KEY_C1: return extendedKey(scan::End);
    case KEY_DOWN: return extendedKey(scan::Down);
    case KEY_NPAGE:
    case KEY_C3: return extendedKey(scan::PageDown);
    case KEY_SHOME: return plainKey('7');
    case KEY_SR: return plainKey('8');
    case KEY_SPREVIOUS: return plainKey('9');
    case KEY_SLEFT: return plainKey('4');
    case KEY_SRIGHT: return plainKey('6');
    case KEY_SEND: return plainKey('1');
    case KEY_SF: return plainKey('2');
    case KEY_SNEXT: return plainKey('3');
    case KEY_ENTER: return plainKey(EnterChar);
    case KEY_BACKSPACE: return plainKey(BackspaceChar);
    default: break;
  }
  for (const auto& [namedCode, key] : named.codes) {
    if (namedCode == code) return key;
  }
  return std::nullopt;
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
      if (c == '$') {  // rxvt ends its shifted editing keys with '$'
        params_ += ";2";
        finishCsi('~');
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
      if (c >= 0x40 && c <= 0x7E) return;  // a function key: ignored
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
  } else if (c == static_cast<char32_t>(EnterChar) || c == LineFeed) {
    emit(plainKey(EnterChar));
  } else if (c == static_cast<char32_t>(BackspaceChar) || c == Delete) {
    emit(plainKey(BackspaceChar));
  } else if (c == Tab) {
    emit(plainKey(static_cast<std::uint8_t>(Tab)));
  } else if (c < 32 || (c >= 0x80 && c < 0xA0)) {
    // Other control characters are keys the game does not know.
  } else {
    emit(plainKey(unicodeToCp437(c)));
  }
}

void KeyDecoder::feedKeyCode(int code) {
  // ncurses decoded a whole sequence: whatever was pending before it is over.
  if (state_ == State::Escape) emit(plainKey(EscapeChar));
  state_ = State::Ground;
  if (auto key = keyForCode(code, named_)) emit(*key);
}

void KeyDecoder::endOfInput() {
  if (state_ == State::Escape) {
    emit(plainKey(EscapeChar));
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
  std::optional<PadKey> key;
  int modifier = modifierOf(numbers);
  if (final == '~') {
    key = tildeKey(numbers[0]);
  } else if (final >= 'a' && final <= 'd') {
    // rxvt: Shift with the cursor keys is ESC [ a .. d.
    key = cursorFinal(final - 'a' + 'A');
    modifier = ShiftModifier;
  } else {
    key = cursorFinal(final);
  }
  if (!key) return;
  if (auto k = padKey(*key, modifier)) emit(*k);
}

void KeyDecoder::finishSs3(char32_t final) {
  state_ = State::Ground;
  const std::vector<int> numbers = parseParams(params_);
  const int modifier = params_.empty() || numbers.empty() ? NoModifier : numbers[0];
  if (auto key = cursorFinal(final)) {
    if (auto k = padKey(*key, modifier)) emit(*k);
    return;
  }
  if (modifier != NoModifier) return;
  for (const auto& [sequence, code] : keypadBindings()) {
    if (sequence.size() == 3 && static_cast<char32_t>(sequence[2]) == final) {
      emit(plainKey(static_cast<std::uint8_t>(code)));
      return;
    }
  }
  // F1..F4 (ESC O P .. S) and the rest: ignored.
}

std::vector<Key> decodeBytes(std::string_view bytes) {
  KeyDecoder decoder;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 1;
    char32_t c = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else if (lead >= 0x80) {
      length = 0;  // a stray continuation byte or an invalid lead
    }
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      decoder.feedCharacter(U'\uFFFD');  // shows as "?"
      i += 1;
      continue;
    }
    decoder.feedCharacter(c);
    i += static_cast<std::size_t>(length);
  }
  decoder.endOfInput();
  std::vector<Key> keys;
  while (auto key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

}  // namespace tarnwick::terminal
