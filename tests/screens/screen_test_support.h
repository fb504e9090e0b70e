// Helpers for the screen tests: running a screen to its end and reading the screen back.
#pragma once

#include <string>
#include <utility>

#include "console/error_stop.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/headless_console.h"

namespace tarnwick::testing {

// How a screen's run ended: it returned, it ended the program, or it was left waiting for
// a key that the script no longer had.
enum class Outcome { Returned, ProgramEnded, WaitingForKey };

inline const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Returned: return "returned";
    case Outcome::ProgramEnded: return "ended the program";
    case Outcome::WaitingForKey: return "waiting for a key";
  }
  return "?";
}

template <typename Run>
Outcome runScreen(Run&& run) {
  try {
    std::forward<Run>(run)();
    return Outcome::Returned;
  } catch (const console::ProgramEnd&) {
    return Outcome::ProgramEnded;
  } catch (const console::ScriptExhausted&) {
    return Outcome::WaitingForKey;
  }
}

// Rows first..last of the screen, each with its trailing blanks cut, one per line.
inline std::string picture(const HeadlessConsole& hc, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    std::string text = hc.row(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
  }
  return out;
}

// True when every cell of the screen is blank.
inline bool screenBlank(const HeadlessConsole& hc) {
  for (int row = 1; row <= console::ScreenRows; ++row) {
    for (int column = 1; column <= console::ScreenColumns; ++column) {
      if (hc.code(row, column) != ' ') return false;
    }
  }
  return true;
}

inline const console::Key Escape = console::plainKey(console::EscapeChar);
inline const console::Key Enter = console::plainKey(console::EnterChar);
inline const console::Key Space = " ";
inline const console::Key ArrowUp = console::extendedKey(console::scan::Up);
inline const console::Key ArrowDown = console::extendedKey(console::scan::Down);
inline const console::Key ArrowLeft = console::extendedKey(console::scan::Left);
inline const console::Key ArrowRight = console::extendedKey(console::scan::Right);

// A readable name for a key in failure messages.
inline std::string keyName(const console::Key& key) {
  if (key.empty()) return "(none)";
  if (key == Escape) return "Escape";
  if (key == Enter) return "Enter";
  if (key == Space) return "Space";
  if (key.size() == 2 && key[0] == '\0')
    return "extended " + std::to_string(static_cast<int>(key[1]));
  return "\"" + key + "\"";
}

}  // namespace tarnwick::testing
