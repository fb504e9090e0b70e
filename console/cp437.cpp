// Code page 437: the table of its 256 glyphs in Unicode and the map back.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tarnwick::console {

namespace {

// The PC's screen glyphs, sixteen codes a row. Code 0 shows as a space like code 32;
// 1..31 and 127 are the faces, suits, arrows and house that the PC's screen draws for
// those codes; 255 is a no-break space.
// clang-format off
constexpr std::u32string_view GlyphRows[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",  // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  // 0x10
    U" !\"#$%&'()*+,-./",  // 0x20
    U"0123456789:;<=>?",  // 0x30
    U"@ABCDEFGHIJKLMNO",  // 0x40
    U"PQRSTUVWXYZ[\\]^_",  // 0x50
    U"`abcdefghijklmno",  // 0x60
    U"pqrstuvwxyz{|}~⌂",  // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ",  // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»",  // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩",  // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xF0
};
// clang-format on

constexpr bool everyRowHasSixteen() {
  for (const std::u32string_view& row : GlyphRows) {
    if (row.size() != 16) return false;
  }
  return true;
}
static_assert(everyRowHasSixteen());

constexpr char32_t glyphOf(int code) { return GlyphRows[code >> 4][code & 15]; }

// Characters that people type for a glyph of the table under another code point.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 8> Aliases = {{
    {U'\u03B2', 0xE1},  // Greek beta for the sharp s the PC used as beta
    {U'\u2211', 0xE4},  // n-ary sum for capital sigma
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign for capital omega
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2205', 0xED},  // empty set, drawn as phi
    {U'\u2208', 0xEE},  // element of, drawn as epsilon
    {U'\u220A', 0xEE},  // small element of
}};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) { return glyphOf(code); }

std::uint8_t unicodeToCp437(char32_t codePoint) {
  // ASCII, control characters included, is the same code in code page 437.
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (glyphOf(code) == codePoint) return static_cast<std::uint8_t>(code);
  }
  for (int code = 1; code < 0x20; ++code) {
    if (glyphOf(code) == codePoint) return static_cast<std::uint8_t>(code);
  }
  if (codePoint == glyphOf(0x7F)) return 0x7F;
  const auto* alias = std::find_if(Aliases.begin(), Aliases.end(), [codePoint](const auto& entry) {
    return entry.first == codePoint;
  });
  if (alias != Aliases.end()) return alias->second;
  return '?';
}

std::optional<char32_t> nextUtf8Character(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  int length = 0;
  char32_t c = 0, least = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  bool valid = length > 0 && utf8.size() - at >= static_cast<std::size_t>(length);
  for (int k = 1; valid && k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) valid = false;
    c = (c << 6) | (next & 0x3F);
  }
  if (!valid || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;  // resynchronise on the next byte
    return std::nullopt;
  }
  at += static_cast<std::size_t>(length);
  return c;
}

std::string cp437ToUtf8(std::uint8_t code) {
  const char32_t c = cp437ToUnicode(code);
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every glyph of the table lies in the basic plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string codeString(std::uint8_t code, std::size_t count) {
  return std::string(count, static_cast<char>(code));
}

}  // namespace tarnwick::console
