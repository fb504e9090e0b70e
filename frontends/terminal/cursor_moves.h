// Cursor moves: the rule that finds the shortest bytes from one place to another, and the
// same answers looked up in tables built once per terminal, since a frame makes many moves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/terminal/terminal_caps.h"

namespace tarnwick::terminal {

// Where the terminal's cursor stands as far as the writer knows. Row 0: unknown. Column 0
// with a row: unknown too, as after a glyph in the last column (the wrap may be pending).
struct CursorPlace {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPlace&) const = default;
};

// The shortest bytes that take the cursor from `from` to (row, column): a full address,
// home, or a vertical part (vpa, cud/cuu with a count, cud1/cuu1 repeated) and a
// horizontal part (hpa, cuf/cub with a count, cuf1/cub1 repeated, CR and a move right, or
// `between`: the bytes that write the cells from the cursor up to the target again as they
// stand, when the caller says they may be written over). Relative moves down never leave
// the scroll region (rows 1..ScrollRows), where they would stop or scroll. Empty when the
// cursor is there already, or when the terminal cannot get it there. Of moves as short,
// the address first, then the relative one, then home's.
std::string cheapestMove(const TerminalCaps& caps, CursorPlace from, int row, int column,
                         std::optional<std::string_view> between = std::nullopt);

// cheapestMove's answers for one terminal, ready: the vertical part by the two rows, the
// horizontal part by the two columns, and for each place the address or home's way,
// whichever the rule prefers. Only `between` is weighed at each move.
class MoveTable {
 public:
  explicit MoveTable(const TerminalCaps& caps);

  // Appends cheapestMove(caps, from, row, column, between) to `out`.
  void append(std::string& out, CursorPlace from, int row, int column,
              std::optional<std::string_view> between) const;

 private:
  static constexpr int Rows = TerminalCaps::Rows, Columns = TerminalCaps::Columns;
  // Bytes kept in bytes_; `home`: by home's way rather than the address.
  struct Move {
    std::uint32_t start = 0;
    std::uint16_t size = 0;
    bool possible = false;
    bool home = false;
  };
  std::string_view bytes(const Move& move) const { return {bytes_.data() + move.start, move.size}; }

  std::vector<Move> vertical_;    // [from * (Rows + 1) + to], rows 1..Rows
  std::vector<Move> horizontal_;  // [from * (Columns + 1) + to], from 0 (unknown)..Columns
  std::vector<Move> absolute_;    // by console::cellIndex
  std::string bytes_;
};

}  // namespace tarnwick::terminal
