// Key strings and the case rules of the console.
#include "console/keys.h"

namespace tarnwick::console {

Key extendedKey(std::uint8_t code) { return Key{'\0', static_cast<char>(code)}; }

Key plainKey(std::uint8_t code) { return Key(1, static_cast<char>(code)); }

std::optional<Key> altKey(char c) {
  // The scan codes of the letters a to z: where each sits on the PC's keyboard.
  static constexpr std::uint8_t LetterCodes[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a .. m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n .. z
  };
  if (c >= 'a' && c <= 'z') return extendedKey(LetterCodes[c - 'a']);
  if (c >= 'A' && c <= 'Z') return extendedKey(LetterCodes[c - 'A']);
  if (c >= '1' && c <= '9') return extendedKey(static_cast<std::uint8_t>(120 + (c - '1')));
  if (c == '0') return extendedKey(129);
  return std::nullopt;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace tarnwick::console
