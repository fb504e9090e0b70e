// Key strings and the case rules of the console.
#include "console/keys.h"

namespace tarnwick::console {

Key extendedKey(std::uint8_t code) { return Key{'\0', static_cast<char>(code)}; }

Key plainKey(std::uint8_t code) { return Key(1, static_cast<char>(code)); }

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
