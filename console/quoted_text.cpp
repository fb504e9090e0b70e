// Quoting bytes from outside for messages.
#include "console/quoted_text.h"

namespace tarnwick::console {

namespace {
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char LastPrintable = 0x7e;
}  // namespace

std::string quoteBytes(std::string_view bytes) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    // Unsigned, so bytes from 0x80 up compare above LastPrintable and the shift below gives an
    // index of 0 to 15.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= FirstPrintable && byte <= LastPrintable && c != '"' && c != '\\') {
      out += c;
    } else {
      // Two digits even for small values: byte 0x0a gives indices 0 and 10, so \x0a.
      out += {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xf]};
    }
  }
  return out + "\"";
}

std::string quoteForMessage(std::string_view bytes, std::size_t shown) {
  // The limit counts input bytes before escaping, so 40 bytes can fill 160 columns between the
  // quotes.
  if (bytes.size() <= shown) return quoteBytes(bytes);
  return quoteBytes(bytes.substr(0, shown)) + "... (" + std::to_string(bytes.size()) + " bytes)";
}

std::string quoteName(std::string_view name) { return quoteForMessage(name, QuotedNameShown); }

}  // namespace tarnwick::console
