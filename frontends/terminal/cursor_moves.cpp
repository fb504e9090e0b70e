// Cursor moves: each candidate's size compared first, the bytes copied once.
#include "frontends/terminal/cursor_moves.h"

#include <cstdlib>
#include <limits>

namespace tarnwick::terminal {

namespace {

using console::cellIndex;
using console::ScrollRows;

// A capability written `times` times.
struct Piece {
  std::string_view text;
  int times = 0;
  std::size_t size() const { return text.size() * static_cast<std::size_t>(times); }
};

// One part of a move, the vertical or the horizontal: at most two pieces (CR and a move
// right). Candidates are compared by size before any bytes are copied.
struct Step {
  Piece first, second;
  bool possible = false;
  std::size_t size() const { return first.size() + second.size(); }
  // Keeps `a` then `b` if the terminal has them and they are shorter than what it holds;
  // of equal ones the first offered.
  void offer(std::string_view a, int aTimes, std::string_view b = {}, int bTimes = 0) {
    if (a.empty() || (bTimes > 0 && b.empty())) return;
    const Step candidate{{a, aTimes}, {b, bTimes}, true};
    if (!possible || candidate.size() < size()) *this = candidate;
  }
};

Step nothing() { return Step{{}, {}, true}; }

// A relative move down stops at the scroll region's bottom (or scrolls there): it may not
// leave the region for the status line below. Up, nothing stands in the way: the region
// starts at row 1, and from below it a move up goes on into it.
bool canMoveRelatively(int from, int to) {
  return to < from || (from <= ScrollRows) == (to <= ScrollRows);
}

Step verticalStep(const TerminalCaps& caps, int from, int to) {
  if (from == to) return nothing();
  Step best;
  best.offer(caps.row[to], 1);
  if (canMoveRelatively(from, to)) {
    const int count = std::abs(to - from);
    best.offer(to > from ? caps.down[count] : caps.up[count], 1);
    best.offer(to > from ? caps.down1 : caps.up1, count);
  }
  return best;
}

// `from` 0: the column is not known.
Step horizontalStep(const TerminalCaps& caps, int from, int to,
                    std::optional<std::string_view> between) {
  if (from == to) return nothing();
  Step best;
  best.offer(caps.column[to], 1);
  if (to == 1) {
    best.offer(caps.carriageReturn, 1);
  } else {
    best.offer(caps.carriageReturn, 1, caps.right[to - 1], 1);
    best.offer(caps.carriageReturn, 1, caps.right1, to - 1);
  }
  if (from != 0) {
    const int count = std::abs(to - from);
    best.offer(to > from ? caps.right[count] : caps.left[count], 1);
    best.offer(to > from ? caps.right1 : caps.left1, count);
    if (to > from && between) best.offer(*between, 1);
  }
  return best;
}

void append(std::string& out, const Piece& piece) {
  for (int i = 0; i < piece.times; ++i) out += piece.text;
}

// Appends the cheapest move (see cheapestMove).
void appendCheapestMove(std::string& out, const TerminalCaps& caps, CursorPlace from, int row,
                        int column, std::optional<std::string_view> between) {
  if (from.row == row && from.column == column) return;
  const std::string_view address =
      caps.address.empty() ? std::string_view() : caps.address[cellIndex(row, column)];
  std::size_t best = address.empty() ? std::string::npos : address.size();
  Piece lead;  // home, or nothing
  Step vertical, horizontal;
  if (from.row != 0) {
    const Step v = verticalStep(caps, from.row, row);
    const Step h = horizontalStep(caps, from.column, column, between);
    if (v.possible && h.possible && v.size() + h.size() < best) {
      best = v.size() + h.size();
      vertical = v;
      horizontal = h;
    }
  }
  if (!caps.home.empty()) {
    const Step v = verticalStep(caps, 1, row);
    const Step h = horizontalStep(caps, 1, column, std::nullopt);
    if (v.possible && h.possible && caps.home.size() + v.size() + h.size() < best) {
      best = caps.home.size() + v.size() + h.size();
      lead = {caps.home, 1};
      vertical = v;
      horizontal = h;
    }
  }
  if (best == std::string::npos) return;
  if (!vertical.possible) {
    out += address;
    return;
  }
  append(out, lead);
  append(out, vertical.first);
  append(out, vertical.second);
  append(out, horizontal.first);
  append(out, horizontal.second);
}

// Appends a step's bytes.
void appendStep(std::string& out, const Step& step) {
  append(out, step.first);
  append(out, step.second);
}

}  // namespace

std::string cheapestMove(const TerminalCaps& caps, CursorPlace from, int row, int column,
                         std::optional<std::string_view> between) {
  std::string out;
  appendCheapestMove(out, caps, from, row, column, between);
  return out;
}

MoveTable::MoveTable(const TerminalCaps& caps)
    : vertical_((Rows + 1) * (Rows + 1)),
      horizontal_((Columns + 1) * (Columns + 1)),
      absolute_(console::CellCount) {
  // The bytes appended to bytes_ since `start`, as a move.
  const auto kept = [this](std::size_t start, bool possible, bool home = false) {
    return Move{static_cast<std::uint32_t>(start),
                static_cast<std::uint16_t>(bytes_.size() - start), possible, home};
  };
  for (int from = 1; from <= Rows; ++from) {
    for (int to = 1; to <= Rows; ++to) {
      const Step step = verticalStep(caps, from, to);
      const std::size_t start = bytes_.size();
      appendStep(bytes_, step);
      vertical_[static_cast<std::size_t>(from * (Rows + 1) + to)] = kept(start, step.possible);
    }
  }
  for (int from = 0; from <= Columns; ++from) {
    for (int to = 1; to <= Columns; ++to) {
      const Step step = horizontalStep(caps, from, to, std::nullopt);
      const std::size_t start = bytes_.size();
      appendStep(bytes_, step);
      horizontal_[static_cast<std::size_t>(from * (Columns + 1) + to)] = kept(start, step.possible);
    }
  }
  for (int row = 1; row <= Rows; ++row) {
    const Move& down = vertical_[static_cast<std::size_t>(Rows + 1 + row)];
    for (int column = 1; column <= Columns; ++column) {
      const Move& across = horizontal_[static_cast<std::size_t>(Columns + 1 + column)];
      const std::size_t index = cellIndex(row, column);
      const std::string_view address =
          caps.address.empty() ? std::string_view() : caps.address[index];
      const bool home = !caps.home.empty() && down.possible && across.possible;
      const std::size_t start = bytes_.size();
      // Home's way only when shorter, as the rule weighs it after the address.
      if (home &&
          (address.empty() || caps.home.size() + down.size + across.size < address.size())) {
        std::string way = caps.home;
        way += bytes(down);
        way += bytes(across);
        bytes_ += way;
        absolute_[index] = kept(start, true, true);
      } else {
        bytes_ += address;
        absolute_[index] = kept(start, !address.empty());
      }
    }
  }
}

void MoveTable::append(std::string& out, CursorPlace from, int row, int column,
                       std::optional<std::string_view> between) const {
  if (from.row == row && from.column == column) return;
  const Move& absolute = absolute_[cellIndex(row, column)];
  if (from.row != 0) {
    const Move& vertical = vertical_[static_cast<std::size_t>(from.row * (Rows + 1) + row)];
    const Move& horizontal =
        horizontal_[static_cast<std::size_t>(from.column * (Columns + 1) + column)];
    std::string_view across = bytes(horizontal);
    bool possible = horizontal.possible;
    // Writing the cells over is offered last: taken only when shorter.
    if (between && !between->empty() && from.column != 0 && column > from.column &&
        (!possible || between->size() < across.size())) {
      across = *between;
      possible = true;
    }
    if (vertical.possible && possible) {
      // The relative move beats the address only when shorter, home's way when as short.
      const std::size_t size = vertical.size + across.size();
      if (!absolute.possible || size < absolute.size || (size == absolute.size && absolute.home)) {
        out += bytes(vertical);
        out += across;
        return;
      }
    }
  }
  if (absolute.possible) out += bytes(absolute);
}

}  // namespace tarnwick::terminal
