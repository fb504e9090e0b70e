// The model terminal against the virtual screen: what a terminal must show for each cell
// of a frame (its glyph, its colours as the entry draws them), and the first cell that
// differs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/cp437.h"
#include "console/frame_diff.h"
#include "console/screen.h"
#include "frontends/terminal/stand_ins.h"
#include "frontends/terminal/terminal_caps.h"
#include "terminal/vt_model.h"

namespace tarnwick::testing {

// The model's settings for `entry`, on a terminal of `rows` x `columns`.
inline VtModel::Settings settingsFor(const terminal::TerminfoEntry& entry, int rows = 25,
                                     int columns = 80) {
  VtModel::Settings settings;
  settings.rows = rows;
  settings.columns = columns;
  settings.backColourErase = entry.backColourErase;
  settings.autoMargins = entry.autoMargins;
  settings.lateWrap = entry.lateWrap;
  return settings;
}

// The PC's colour as the ANSI number a terminal shows.
inline int ansi(int pc) {
  static constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Order[pc & 7] + (pc & 8);
}

inline bool blankCode(std::uint8_t code) { return code == 0 || code == ' ' || code == 255; }

// What a terminal must show for `code`: its UTF-8 glyph, or in the C locale ASCII as it is,
// the look-alike among the entry's alternate characters, or the ASCII look-alike.
inline VtModel::Cell expectedGlyph(std::uint8_t code, bool utf8,
                                   const terminal::TerminfoEntry& entry) {
  VtModel::Cell cell;
  const char32_t glyph = console::cp437ToUnicode(code);
  if (utf8) {
    cell.text = console::cp437ToUtf8(code);
  } else if (glyph < 0x80) {
    cell.text = std::string(1, static_cast<char>(glyph));
  } else {
    const terminal::StandIn standIn = terminal::standInFor(code);
    const std::string_view acsc = entry.string("acsc");
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; standIn.acs != 0 && i + 1 < acsc.size(); i += 2) {
      if (acsc[i] == standIn.acs) at = i;
    }
    if (at != std::string_view::npos && !entry.string("smacs").empty()) {
      cell.text = std::string(1, acsc[at + 1]);
      cell.alternate = true;
    } else {
      cell.text = std::string(1, standIn.ascii);
    }
  }
  return cell;
}

// The first cell where the model differs from `screen` in this phase of the blink, or "".
inline std::string firstMismatch(const VtModel& model, const console::Screen& screen, bool blinkOn,
                                 bool utf8, const terminal::TerminfoEntry& entry, int colours) {
  for (int row = 1; row <= console::ScreenRows; ++row) {
    for (int column = 1; column <= console::ScreenColumns; ++column) {
      const console::ShownCell want = console::shownCell(screen.cell(row, column), blinkOn);
      const VtModel::Cell& got = model.cell(row, column);
      const VtModel::Cell glyph = expectedGlyph(want.code, utf8, entry);
      std::string why;
      if (got.text != glyph.text || got.alternate != glyph.alternate) {
        why = "glyph \"" + got.text + "\" for code " + std::to_string(want.code);
      } else if (got.background != ansi(want.background)) {
        why = "background " + std::to_string(got.background) + " for " +
              std::to_string(want.background);
      } else if (!blankCode(want.code)) {
        const int foreground = colours >= 16 ? ansi(want.foreground) : ansi(want.foreground & 7);
        const bool bold = colours < 16 && want.foreground >= console::colour::Bright;
        if (got.foreground != foreground || got.bold != bold) {
          why = "foreground " + std::to_string(got.foreground) + (got.bold ? " bold" : "") +
                " for " + std::to_string(want.foreground);
        }
      }
      if (!why.empty()) {
        return "(" + std::to_string(row) + ", " + std::to_string(column) + "): " + why;
      }
    }
  }
  return "";
}

}  // namespace tarnwick::testing
