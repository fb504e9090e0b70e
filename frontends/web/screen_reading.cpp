// The screen as a screen reader reads it.
#include "frontends/web/screen_reading.h"

#include <string_view>

#include "console/cp437.h"

namespace tarnwick::web {

namespace {

constexpr int StatusRow = console::ScreenRows;

// Where each turn prints the status line's labels.
struct Label {
  int column;
  std::string_view text;
};
constexpr Label StatusLabels[] = {{20, "level"}, {40, "SCORE"}, {60, "strength"}};

bool holds(const console::Screen& screen, int row, const Label& label) {
  for (std::size_t i = 0; i < label.text.size(); ++i) {
    if (screen.cell(row, label.column + static_cast<int>(i)).code !=
        static_cast<std::uint8_t>(label.text[i]))
      return false;
  }
  return true;
}

// Codes that show as blank: 0, the space, and 255 (a space without a break).
bool blank(std::uint8_t code) { return code == 0 || code == ' ' || code == 255; }

}  // namespace

bool showsPit(const console::Screen& screen) {
  for (const Label& label : StatusLabels) {
    if (!holds(screen, StatusRow, label)) return false;
  }
  return true;
}

std::string spokenText(const console::Screen& screen) {
  if (showsPit(screen)) return "";
  std::string text;
  for (int row = 1; row <= console::ScreenRows; ++row) {
    if (row > 1) text += '\n';
    bool gap = false, started = false;
    for (int column = 1; column <= console::ScreenColumns; ++column) {
      const std::uint8_t code = screen.cell(row, column).code;
      if (blank(code)) {
        gap = started;
        continue;
      }
      if (gap) text += ' ';
      gap = false;
      started = true;
      text += console::cp437ToUtf8(code);
    }
  }
  return text;
}

}  // namespace tarnwick::web
