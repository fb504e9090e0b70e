// Help and messages as a reader takes them, whatever their line breaks.
#pragma once

#include <string>

namespace tarnwick::testing {

// The text with every run of spaces and line ends made one space.
inline std::string flowed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

}  // namespace tarnwick::testing
