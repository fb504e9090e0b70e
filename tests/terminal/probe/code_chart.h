// The screen of every code and colour that the terminal probe shows and the platform
// tests compare with what the terminal shows.
#pragma once

#include "console/screen.h"

namespace tarnwick::testing {

// Rows 1..16: code 16 * (row - 1) + k at column 1 + 5 * k, in foreground k on black.
// Rows 17..24: wall glyph and "A" in every foreground on background row - 17.
// Row 25: "BLINK" blinking yellow, then "steady".
inline console::Screen codeChart() {
  console::Screen screen;
  for (int code = 0; code < 256; ++code) {
    const int row = 1 + code / 16, k = code % 16;
    screen.setColor(k, 0);
    screen.moveCursor(row, 1 + 5 * k);
    screen.putGlyph(static_cast<std::uint8_t>(code));
  }
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      screen.setColor(foreground, background);
      screen.moveCursor(17 + background, 1 + 5 * foreground);
      screen.printRaw(
          "\xB1"
          "A");
    }
  }
  screen.setColor(16 + 14, 0);
  screen.moveCursor(25, 1);
  screen.printRaw("BLINK");
  screen.setColor(7, 0);
  screen.moveCursor(25, 10);
  screen.printRaw("steady");
  return screen;
}

}  // namespace tarnwick::testing
