// Code page 437: the character set of the game's screen, its glyphs in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::console {

// The Unicode code point that shows code page 437 code `code` as a glyph. Codes 0..31
// and 127 give the faces, suits, arrows and house of the PC's screen, never a control
// character; code 0 (and 32) is a space.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code of a Unicode character, or '?' when it has none.
std::uint8_t unicodeToCp437(char32_t codePoint);

// The code point of the UTF-8 character of `utf8` at byte `at` (which must be inside it),
// moving `at` past it; nothing, and `at` one byte on, for a malformed one: a stray or
// invalid byte, an overlong form, a surrogate, a value past U+10FFFF, or one cut short.
std::optional<char32_t> nextUtf8Character(std::string_view utf8, std::size_t& at);

// The UTF-8 text of one code, as cp437ToUnicode shows it.
std::string cp437ToUtf8(std::uint8_t code);

// CR and LF: the codes that end a line, on the screen, in a typed line and in files.
inline constexpr bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A string of `count` copies of the character with code `code`, for printText.
std::string codeString(std::uint8_t code, std::size_t count = 1);

}  // namespace tarnwick::console
