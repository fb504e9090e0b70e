// Bytes from outside (a file's contents, a file name, an option) as a message shows them:
// quoted, printable ASCII only, so that nothing in them can act on a terminal or move a row.
#pragma once

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::console {

// How many bytes of a file's contents a message shows before it cuts them.
inline constexpr std::size_t QuotedBytesShown = 40;
// How many bytes of a name (a file, a path, an option) a message shows before it cuts it:
// enough for any path a player types, not a screenful of a hostile one.
inline constexpr std::size_t QuotedNameShown = 160;

// `bytes` in double quotes: printable ASCII (32..126) as it is, but for the double quote and
// the backslash, every other byte as \xNN ("s", "\x1b"). The replay file's own string form.
std::string quoteBytes(std::string_view bytes);

// `bytes` quoted for a message (quoteBytes), cut after `shown` bytes, saying how many there
// were: "aaaa"... (1000 bytes).
std::string quoteForMessage(std::string_view bytes, std::size_t shown = QuotedBytesShown);

// A name for a message: its bytes as given, quoted and cut as above after QuotedNameShown.
std::string quoteName(std::string_view name);
// A path's bytes, as the system has them (a template, so that text never converts to a path).
template <typename Path>
requires std::same_as<Path, std::filesystem::path> std::string quoteName(const Path& name) {
  return quoteName(std::string_view(name.native()));
}

}  // namespace tarnwick::console
