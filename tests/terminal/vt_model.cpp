// The test terminal: the byte parser, the cursor rules at the margins, the cells.
#include "terminal/vt_model.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick::testing {

namespace {

// Acts as a terminal in memory: feed takes the bytes one at a time through a small state machine,
// which passes finished characters to put and finished sequences to the code that moves the
// cursor, sets margins and colours, scrolls or erases. The parser's state lives in members, so a
// sequence or UTF-8 character may be split between two calls of feed. Input it does not know is
// recorded as a problem and parsing goes on. Rows and columns count from 0 inside, but from 1 in
// cell().
constexpr unsigned char Esc = 0x1B;

// Turns raw bytes into plain ASCII for messages, so that a reported sequence cannot act on the
// terminal that shows it: ESC [ BEL becomes \e[\x07.
std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == Esc) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The numbers of a CSI parameter string; an empty one is 0.
std::vector<int> numbers(std::string_view text) {
  // Starts with one 0, so the result is never empty and p[0] can be read unchecked. "12;5" gives
  // 12 and 5, ";5" gives 0 and 5.
  std::vector<int> out{0};
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing int.
      out.back() = std::min(out.back() * 10 + (c - '0'), 99999);
    }
  }
  return out;
}

}  // namespace

// The scroll region starts as the whole screen, so bottom_ is 24 for 25 rows.
VtModel::VtModel(Settings settings)
    : settings_(settings),
      cells_(static_cast<std::size_t>(settings.rows * settings.columns)),
      bottom_(settings.rows - 1) {}

const VtModel::Cell& VtModel::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * settings_.columns + (column - 1))];
}

void VtModel::problem(const std::string& what) { problems_.push_back(what); }

VtModel::Cell VtModel::blank() const {
  Cell cell;
  // Without backColourErase an erased cell keeps the default background, whatever colour is set
  // now.
  if (settings_.backColourErase) cell.background = background_;
  return cell;
}

void VtModel::feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Ground: ground(byte); break;
      case State::Escape:
        // Added before escape() runs, so that its message and csi() see the whole sequence, last
        // byte included.
        sequence_ += static_cast<char>(byte);
        escape(byte);
        break;
      case State::Designate:
        sequence_ += static_cast<char>(byte);
        if (byte != '0' && byte != 'B') problem("unknown character set " + printable(sequence_));
        // An unknown set counts as B once it is reported. '(' fills slot 0, ')' slot 1; SO and SI
        // choose between them.
        charsets_[designating_ == '(' ? 0 : 1] = byte == '0' ? '0' : 'B';
        state_ = State::Ground;
        break;
      case State::Csi:
        sequence_ += static_cast<char>(byte);
        // A byte from 0x40 to 0x7E ends the sequence; parameter bytes below that are only
        // collected.
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::Ground;
          csi(byte);
        } else if (byte < 0x20 || byte > 0x7E) {
          problem("a control inside " + printable(sequence_));
          state_ = State::Ground;
        }
        break;
    }
  }
}

void VtModel::ground(unsigned char byte) {
  if (utf8Left_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      problem("broken UTF-8 " + printable(utf8_));
      // The byte that broke the character is not dropped: it falls through and is handled afresh,
      // so an ESC here still starts its sequence.
      utf8Left_ = 0;
    } else {
      utf8_ += static_cast<char>(byte);
      if (--utf8Left_ == 0) put(utf8_, false);
      return;
    }
  }
  if (byte < 0x20 || byte == 0x7F) {
    control(byte);
    return;
  }
  if (byte < 0x80) {
    const bool alternate = charsets_[shifted_] == '0';
    put(std::string(1, static_cast<char>(byte)), alternate);
    return;
  }
  utf8_.assign(1, static_cast<char>(byte));
  // 0xC0, 0xC1 and bytes above 0xF4 start no valid character. For the others the count is of bytes
  // still to come: E2 96 88 sets 2 and is put on the third byte.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Left_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Left_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Left_ = 3;
  } else {
    problem("a byte that starts no UTF-8 character " + printable(utf8_));
  }
}

void VtModel::control(unsigned char byte) {
  if (byte != Esc) lastWasGlyph_ = false;  // REP may follow a glyph through its CSI
  switch (byte) {
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case '\v':
    case '\f': lineFeed(); break;
    case '\b':
      if (column_ > 0) --column_;
      wrapPending_ = false;
      break;
    case 0x0E: shifted_ = 1; break;
    case 0x0F: shifted_ = 0; break;
    case Esc:
      state_ = State::Escape;
      sequence_.assign(1, static_cast<char>(Esc));
      break;
    default: problem("control character " + printable(std::string(1, static_cast<char>(byte))));
  }
}

void VtModel::escape(unsigned char byte) {
  state_ = State::Ground;
  if (byte != '[') lastWasGlyph_ = false;
  switch (byte) {
    case '[': state_ = State::Csi; return;
    case '(':
    case ')':
      designating_ = static_cast<char>(byte);
      state_ = State::Designate;
      return;
    case 'D': lineFeed(); return;
    case 'E':
      column_ = 0;
      wrapPending_ = false;
      lineFeed();
      return;
    case 'M': reverseIndex(); return;
    case '=':
    case '>': return;  // the keypad's modes
    default: problem("unknown escape " + printable(sequence_));
  }
}

void VtModel::csi(unsigned char final) {
  // Cuts ESC and [ from the front and the final byte from the end: ESC[12;5H has 7 bytes, which
  // leaves the 4 of "12;5".
  const std::string body = sequence_.substr(2, sequence_.size() - 3);
  const bool isPrivate = !body.empty() && body[0] == '?';
  const std::vector<int> p = numbers(isPrivate ? std::string_view(body).substr(1) : body);
  const int n = std::max(p[0], 1);  // a count: 0 or missing is 1
  const int rows = settings_.rows, columns = settings_.columns;
  // Saved before it is cleared, because REP needs the old value. Any other CSI between glyph and
  // REP, a colour change included, makes that REP a problem.
  const bool wasGlyph = lastWasGlyph_;
  lastWasGlyph_ = false;
  if (isPrivate) {
    if (final != 'h' && final != 'l') {
      problem("unknown private sequence " + printable(sequence_));
      return;
    }
    for (const int mode : p) {
      if (mode == 7) {
        settings_.autoMargins = final == 'h';
      } else if (mode != 1 && mode != 12 && mode != 25 && mode != 1034 && mode != 1049) {
        problem("unknown private mode " + printable(sequence_));
      }
    }
    return;
  }
  if (body.find_first_not_of("0123456789;") != std::string::npos) {
    problem("unknown parameters " + printable(sequence_));
    return;
  }
  const auto clampRow = [rows](int r) { return std::clamp(r, 0, rows - 1); };
  const auto clampColumn = [columns](int c) { return std::clamp(c, 0, columns - 1); };
  switch (final) {
    case 'H':
    case 'f':
      row_ = clampRow(n - 1);
      column_ = clampColumn((p.size() > 1 ? std::max(p[1], 1) : 1) - 1);
      wrapPending_ = false;
      return;
    case 'A':  // up, stopping at the top margin from inside the region
      row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
      wrapPending_ = false;
      return;
    case 'B':  // down, stopping at the bottom margin from inside the region
      row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows - 1);
      wrapPending_ = false;
      return;
    case 'C':
      column_ = clampColumn(column_ + n);
      wrapPending_ = false;
      return;
    case 'D':
      column_ = clampColumn(column_ - n);
      wrapPending_ = false;
      return;
    case 'G':
    case '`':
      column_ = clampColumn(n - 1);
      wrapPending_ = false;
      return;
    case 'd':
      row_ = clampRow(n - 1);
      wrapPending_ = false;
      return;
    case 'r': {
      const int top = n - 1;
      const int bottom = p.size() > 1 && p[1] > 0 ? std::min(p[1], rows) - 1 : rows - 1;
      // A region needs at least two rows. ESC[3;20r sets rows 2 to 19 counted from 0; a smaller
      // region leaves the margins alone, but the cursor still goes home.
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = column_ = 0;
      wrapPending_ = false;
      return;
    }
    case 'm': sgr(p); return;
    case 'J':
      if (p[0] == 0) {
        erase(row_, column_, columns);
        for (int r = row_ + 1; r < rows; ++r) erase(r, 0, columns);
      } else if (p[0] == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, columns);
        // The cell under the cursor is erased too, hence the + 1 on an end that is exclusive.
        erase(row_, 0, column_ + 1);
      } else if (p[0] == 2) {
        for (int r = 0; r < rows; ++r) erase(r, 0, columns);
      } else {
        problem("unknown erase " + printable(sequence_));
      }
      return;
    case 'K':
      if (p[0] == 0) {
        erase(row_, column_, columns);
      } else if (p[0] == 1) {
        erase(row_, 0, column_ + 1);
      } else {
        erase(row_, 0, columns);
      }
      return;
    case 'X': erase(row_, column_, std::min(column_ + n, columns)); return;
    case 'b':
      if (!wasGlyph) {
        problem("REP after no glyph " + printable(sequence_));
        return;
      }
      // The glyph is already there once, so x ESC[4b shows five. Going through put gives the
      // copies the current colours and the usual wrapping.
      for (int i = 0; i < n; ++i) put(lastGlyph_.text, lastGlyph_.alternate);
      return;
    case 't': return;  // window titles: nothing to show
    case 'h':
    case 'l':
      if (p[0] == 34) return;  // screen's cursor visibility
      problem("unknown mode " + printable(sequence_));
      return;
    default: problem("unknown sequence " + printable(sequence_));
  }
}

void VtModel::sgr(const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      foreground_ = background_ = -1;
      bold_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v >= 30 && v <= 37) {
      foreground_ = v - 30;
    } else if (v == 39) {
      foreground_ = -1;
    } else if (v >= 40 && v <= 47) {
      background_ = v - 40;
    } else if (v == 49) {
      background_ = -1;
    } else if (v >= 90 && v <= 97) {
      foreground_ = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      background_ = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? foreground_ : background_) = p[i + 2];
      // Skips the 5 and the colour number; the loop's own step passes the 38 or 48. In 38;5;200;1
      // the next value read is the 1, bold.
      i += 2;
    } else {
      problem("unknown SGR " + std::to_string(v) + " in " + printable(sequence_));
    }
  }
}

void VtModel::put(const std::string& text, bool alternate) {
  // The wrap left by a glyph in the last column happens only now, when another glyph comes. If
  // automatic margins were switched off meanwhile, the glyph overwrites the last column instead.
  if (wrapPending_) {
    wrapPending_ = false;
    if (settings_.autoMargins) {
      column_ = 0;
      lineFeed();
    }
  }
  Cell& target = at(row_, column_);
  target = Cell{text, alternate, foreground_, background_, bold_};
  lastGlyph_ = target;
  // Must come after the wrap above, whose lineFeed() clears the flag.
  lastWasGlyph_ = true;
  ++glyphsPut_;
  if (column_ < settings_.columns - 1) {
    ++column_;
  } else if (settings_.autoMargins) {
    if (settings_.lateWrap) {
      wrapPending_ = true;
    } else {
      column_ = 0;
      lineFeed();
    }
  }
}

// A line feed keeps a pending wrap, as the strictest terminals do: a glyph after it still
// wraps first, so the writer must move the cursor after a glyph in the last column.
void VtModel::lineFeed() {
  lastWasGlyph_ = false;
  // Only the region's bottom row scrolls. Below the region the cursor moves down and stops at the
  // last row of the screen.
  if (row_ == bottom_) {
    scrollUp(top_, bottom_);
  } else if (row_ < settings_.rows - 1) {
    ++row_;
  }
}

void VtModel::reverseIndex() {
  lastWasGlyph_ = false;
  if (row_ == top_) {
    scrollDown(top_, bottom_);
  } else if (row_ > 0) {
    --row_;
  }
}

void VtModel::scrollUp(int top, int bottom) {
  ++scrolls_;
  const auto width = static_cast<std::ptrdiff_t>(settings_.columns);
  // Copying forwards is right for overlapping rows that move up. With margins 2 and 19 at 80
  // columns, cells 240 to 1599 move to 160 onwards.
  std::copy(cells_.begin() + (top + 1) * width, cells_.begin() + (bottom + 1) * width,
            cells_.begin() + top * width);
  erase(bottom, 0, settings_.columns);
}

void VtModel::scrollDown(int top, int bottom) {
  ++scrolls_;
  const auto width = static_cast<std::ptrdiff_t>(settings_.columns);
  // Rows moving down overlap the other way, so the copy runs from the end; a forward copy would
  // overwrite rows before they were read.
  std::copy_backward(cells_.begin() + top * width, cells_.begin() + bottom * width,
                     cells_.begin() + (bottom + 1) * width);
  erase(top, 0, settings_.columns);
}

void VtModel::erase(int row, int from, int to) {
  // The end is exclusive, and an empty range changes nothing.
  for (int c = from; c < to; ++c) at(row, c) = blank();
}

}  // namespace tarnwick::testing
