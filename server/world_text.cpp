// Names between the screen's code page and the web's Unicode.
#include "server/world_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "console/cp437.h"
#include "halloffame/hall_of_fame.h"
#include "halloffame/score_table.h"

namespace tarnwick::server {

// Turns names from code page 437 to UTF-8 and back, and writes text and numbers for JSON and HTML.
// Going out, a name is converted byte by byte; coming in, it may be refused. Both escapers pass
// bytes of 0x80 and above through, so UTF-8 sequences stay whole.
std::string cp437NameToUtf8(std::string_view cp437) {
  std::string utf8;
  for (const char byte : cp437) utf8 += console::cp437ToUtf8(static_cast<std::uint8_t>(byte));
  return utf8;
}

std::optional<std::string> sentNameToCp437(std::string_view utf8) {
  std::string codes;
  // nextUtf8Character moves `at` on, so the loop has no step of its own.
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> character = console::nextUtf8Character(utf8, at);
    if (!character) return std::nullopt;
    const std::uint8_t code = console::unicodeToCp437(*character);
    // '?' also stands for a character without a code, so it counts only if the sender wrote one.
    if (code == '?' && *character != U'?') return std::nullopt;
    codes += static_cast<char>(code);
  }
  const std::optional<std::string> name = halloffame::readTypedName(codes);
  if (!name) return std::nullopt;
  return halloffame::storableName(*name);
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for controls below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsonNumber(double value) {
  // JSON has no infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char text[64];
  // The longest shortest form of a double has 24 characters, so 64 are enough.
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

}  // namespace tarnwick::server
