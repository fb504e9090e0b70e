// Keys as the game sees them: the string one keyboard poll returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::console {

// Empty when no key was waiting; one character (a code page 437 code) for an ordinary
// key; character 0 and the scan code for an extended key such as an arrow.
using Key = std::string;

inline constexpr char EscapeChar = 27;
inline constexpr char EnterChar = 13;
inline constexpr char BackspaceChar = 8;

// Scan codes of the extended keys the game and its terminal use, as the PC gave them.
namespace scan {
inline constexpr std::uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Centre = 76, Right = 77,
                              End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83;
// F1..F10 are 59..68; F11 and F12 came later and stand apart.
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68, F11 = 133, F12 = 134;
// Shift+Tab, and Ctrl+2 (the NUL character).
inline constexpr std::uint8_t BackTab = 15, Null = 3;
}  // namespace scan

// The two-character key of an extended key with scan code `code`.
Key extendedKey(std::uint8_t code);
// The one-character key of code `code`.
Key plainKey(std::uint8_t code);
// Alt with a letter (either case) or a digit, as the PC gave it: the extended key of the
// letter's or digit's scan code (Alt+Q 16 .. Alt+P 25, Alt+A 30 .. Alt+L 38, Alt+Z 44 ..
// Alt+M 50, Alt+1 120 .. Alt+9 128, Alt+0 129). Nothing for any other character.
std::optional<Key> altKey(char c);

// Only the letters a..z (A..Z) change; every other character stays.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

}  // namespace tarnwick::console
