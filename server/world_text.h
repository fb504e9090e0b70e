// The world table's text: names in code page 437 shown as Unicode, and escaped for JSON and
// HTML so that nothing in a name ever acts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::server {

// A name of the game's screen (code page 437 bytes) as UTF-8, every byte as its glyph:
// control codes become their faces and arrows, never control characters.
std::string cp437NameToUtf8(std::string_view cp437);

// A name sent with a run (UTF-8) held to the hall of fame's rules for a typed name: read as a
// typed line (readTypedName), then made storable (storableName). Each character becomes its
// code page 437 code. Nothing when it is not UTF-8, has a character the screen cannot show, or
// the hall of fame would refuse the line.
std::optional<std::string> sentNameToCp437(std::string_view utf8);

// `text` (UTF-8) inside a JSON string: quotes, backslashes, controls and <, >, & escaped.
std::string jsonString(std::string_view text);
// `text` (UTF-8) as HTML text or an attribute's value.
std::string htmlEscape(std::string_view text);
// A score as JSON's number (the shortest form that reads back exactly).
std::string jsonNumber(double value);

}  // namespace tarnwick::server
