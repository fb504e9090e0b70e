// The terminal's abilities: terminfo read through libtinfo, expanded for the game's screen.
#include "frontends/terminal/terminal_caps.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "console/cp437.h"
#include "frontends/terminal/stand_ins.h"

// libtinfo alone: setupterm, tigetstr, tigetflag, tigetnum, tiparm. Its header names every
// capability as a macro; the few that are ordinary words go.
#include <term.h>
#undef columns
#undef lines
#undef tab

namespace tarnwick::terminal {

namespace {

using console::ScrollRows;

constexpr std::uint8_t NoBreakSpace = 255;

// The codes whose glyph shows no ink: code 0, the space and the no-break space.
bool isBlank(int code) { return code == 0 || code == ' ' || code == NoBreakSpace; }

// `text` without terminfo's delays ("$<5>", "$<2/>", "$<1.5*>"): the game pads nothing.
std::string withoutDelays(std::string_view text) {
  // Only a well-formed delay goes: the bytes up to the next '>' must all be digits, '.', '*' or
  // '/'. A "$<" that is never closed, or that holds anything else, is copied byte by byte as
  // ordinary text.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos &&
          text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") ==
              std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Reads from the current terminal, so setupterm must have run. tigetstr answers null for a
// capability the terminal lacks and -1 for a name that is no string capability; both become the
// empty string, which means "absent" from here on.
std::string stringOf(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

// The view need not end in a NUL, hence the copy before tiparm. Delays are taken out after the
// expansion, as tiparm passes them through. When tiparm fails the result is empty, the same as for
// an absent capability.
std::string expandString(std::string_view capability, int p1, int p2) {
  if (capability.empty()) return {};
  const std::string pattern(capability);
  if (pattern.find('%') == std::string::npos) return withoutDelays(pattern);
  const char* out = tiparm(pattern.c_str(), p1, p2);
  return out == nullptr ? std::string() : withoutDelays(out);
}

// The view points into the entry's own map, so it lasts only as long as the entry and that string
// do. A missing name gives an empty view.
std::string_view TerminfoEntry::string(std::string_view name) const {
  const auto found = strings.find(name);
  return found == strings.end() ? std::string_view() : std::string_view(found->second);
}

// The names readTerminfo looks up by default. One that is used elsewhere but not listed here would
// read as absent on every terminal.
const std::vector<std::string>& terminfoStringNames() {
  static const std::vector<std::string> names = {
      "cup",   "hpa",   "vpa",   "cuf",   "cub",  "cud",   "cuu",   "cuf1", "cub1",  "cud1",
      "cuu1",  "cr",    "home",  "ind",   "csr",  "clear", "sgr0",  "bold", "setaf", "setab",
      "rep",   "smacs", "rmacs", "enacs", "acsc", "smcup", "rmcup", "smkx", "rmkx",  "civis",
      "cnorm", "rmam",  "smam",  "el",    "ed",   "il1",   "il",    "dl1",  "dl",
  };
  return names;
}

std::optional<TerminfoEntry> readTerminfo(const std::string& term, std::string& whyNot) {
  return readTerminfo(term, whyNot, terminfoStringNames());
}

std::optional<TerminfoEntry> readTerminfo(const std::string& term, std::string& whyNot,
                                          const std::vector<std::string>& names) {
  // setupterm replaces the process-wide current terminal, so the one before is kept and put back
  // on both ways out.
  TERMINAL* const previous = cur_term;
  // Given somewhere to put the error, setupterm returns; with a null pointer it would print a
  // message and exit the program.
  int error = 0;
  // The descriptor only tells setupterm where to ask for the size, which is not read here.
  if (setupterm(term.c_str(), -1, &error) != 0) {  // 0: OK
    set_curterm(previous);
    whyNot = error == 0 ? "the terminfo database has no entry for " + term
                        : "the terminfo database cannot be found";
    return std::nullopt;
  }
  TerminfoEntry entry;
  for (const std::string& name : names) {
    std::string value = stringOf(name.c_str());
    if (!value.empty()) entry.strings.emplace(name, std::move(value));
  }
  // tigetflag and tigetnum give negative values for unknown or absent capabilities, so these count
  // as false and as no colours.
  entry.backColourErase = tigetflag("bce") > 0;
  entry.autoMargins = tigetflag("am") > 0;
  entry.lateWrap = tigetflag("xenl") > 0;
  entry.colours = std::max(tigetnum("colors"), 0);
  // All strings have been copied into the entry by now; del_curterm frees the memory tigetstr
  // pointed into.
  TERMINAL* const ours = set_curterm(previous);
  del_curterm(ours);
  return entry;
}

// Empty when the terminal will do. Otherwise the words finish "which cannot ..." in the
// constructor's refusal. Scrolling needs either a scroll region or both line insertion and line
// deletion.
std::string drawingShortfall(const TerminfoEntry& entry) {
  auto has = [&entry](std::string_view name) { return !entry.string(name).empty(); };
  std::vector<std::string> missing;
  if (!has("cup")) missing.emplace_back("move the cursor");
  if (!has("clear")) missing.emplace_back("clear the screen");
  if (!has("csr") && !((has("il1") || has("il")) && (has("dl1") || has("dl"))))
    missing.emplace_back("scroll part of the screen");
  std::string words;
  // With all three missing: "move the cursor, clear the screen or scroll part of the screen".
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) words += i + 1 == missing.size() ? " or " : ", ";
    words += missing[i];
  }
  return words;
}

std::string enterSequence(const TerminfoEntry& entry) {
  return expandString(entry.string("smcup")) + expandString(entry.string("civis")) +
         expandString(entry.string("smkx"));
}

// For 25 rows the region becomes 0 to 24 and the cursor goes to row 24, column 0. The cursor move
// must follow the region, since setting one homes the cursor on common terminals. Leaving the
// alternate screen comes last, so the steps before it act on the game's screen. It depends on the
// size, so measure builds it anew.
std::string leaveSequence(const TerminfoEntry& entry, int rows) {
  // The cursor goes to the bottom row's start, where the shell's prompt comes next on a
  // terminal without an alternate screen.
  return expandString(entry.string("sgr0")) + expandString(entry.string("csr"), 0, rows - 1) +
         expandString(entry.string("cup"), rows - 1, 0) + expandString(entry.string("rmkx")) +
         expandString(entry.string("cnorm")) + expandString(entry.string("rmcup"));
}

GlyphTable utf8Glyphs() {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    table[code] = {console::cp437ToUtf8(static_cast<std::uint8_t>(code)), false, isBlank(code)};
  }
  return table;
}

GlyphTable localeGlyphs(const TerminfoEntry& entry) {
  // acsc pairs each alternate character's VT100 letter with the byte that draws it.
  std::map<char, char> alternates;
  // Without smacs the terminal cannot be switched to its alternate characters, so the map stays
  // empty and the ASCII look-alikes serve.
  if (!entry.string("smacs").empty()) {
    const std::string_view acsc = entry.string("acsc");
    // An odd byte at the end has no partner and is skipped; of two pairs for one letter the first
    // counts.
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) alternates.emplace(acsc[i], acsc[i + 1]);
  }
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t glyph = console::cp437ToUnicode(c);
    GlyphBytes& out = table[code];
    out.blank = isBlank(code);
    // First choice is the locale's own encoding, then the alternate character, then ASCII. Code
    // 177 in a locale without it looks up the letter 'a' in acsc, and falls back to '#'.
    if (localeCanWrite(glyph)) {
      char buffer[MB_LEN_MAX];
      std::mbstate_t state{};
      out.bytes.assign(buffer, std::wcrtomb(buffer, static_cast<wchar_t>(glyph), &state));
      continue;
    }
    const StandIn standIn = standInFor(c);
    const auto alternate = alternates.find(standIn.acs);
    if (standIn.acs != 0 && alternate != alternates.end()) {
      out.bytes = std::string(1, alternate->second);
      out.alternate = true;
    } else {
      out.bytes = std::string(1, standIn.ascii);
    }
  }
  return table;
}

// PC colours have blue in bit 0 and red in bit 2, ANSI the reverse; the bright bit stays. PC 1
// becomes 4, and 12 becomes 1 + 8 = 9.
int ansiColour(int pc) {
  static constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Order[pc & 7] + (pc & 8);
}

TerminalCaps expandCapabilities(const TerminfoEntry& entry, const GlyphTable& glyphs) {
  TerminalCaps caps;
  const auto s = [&entry](std::string_view name) { return entry.string(name); };
  constexpr int Rows = TerminalCaps::Rows, Columns = TerminalCaps::Columns;

  // Rows and columns count from 1 on the game's screen and from 0 in terminfo, hence the "- 1" in
  // each expansion.
  caps.address.resize(console::CellCount);
  for (int row = 1; row <= Rows; ++row) {
    caps.row[row] = expandString(s("vpa"), row - 1);
    for (int column = 1; column <= Columns; ++column) {
      caps.address[console::cellIndex(row, column)] = expandString(s("cup"), row - 1, column - 1);
    }
  }
  for (int column = 1; column <= Columns; ++column)
    caps.column[column] = expandString(s("hpa"), column - 1);
  // The farthest move within a row is Columns - 1, so no longer one is prepared.
  for (int count = 1; count < Columns; ++count) {
    caps.right[count] = expandString(s("cuf"), count);
    caps.left[count] = expandString(s("cub"), count);
  }
  for (int count = 1; count < Rows; ++count) {
    caps.down[count] = expandString(s("cud"), count);
    caps.up[count] = expandString(s("cuu"), count);
  }
  caps.right1 = expandString(s("cuf1"));
  caps.left1 = expandString(s("cub1"));
  caps.down1 = expandString(s("cud1"));
  caps.up1 = expandString(s("cuu1"));
  caps.carriageReturn = expandString(s("cr"));
  caps.home = expandString(s("home"));
  caps.index = expandString(s("ind"));
  caps.scrollRegion = expandString(s("csr"), 0, ScrollRows - 1);
  caps.clear = expandString(s("clear"));

  caps.reset = expandString(s("sgr0"));
  caps.bold = expandString(s("bold"));
  caps.enterAlternate = expandString(s("smacs"));
  caps.leaveAlternate = expandString(s("rmacs"));
  caps.enableAlternate = expandString(s("enacs"));
  const bool hasColours = !s("setaf").empty() && !s("setab").empty();
  // Rounded down to what the game can use: 256 gives 16, 8 gives 8, and fewer than 8 gives none.
  // Both setaf and setab are needed.
  caps.colours = !hasColours ? 0 : entry.colours >= 16 ? 16 : entry.colours >= 8 ? 8 : 0;
  if (caps.colours > 0) {
    for (int pc = 0; pc < caps.colours; ++pc)
      caps.foreground[pc] = expandString(s("setaf"), ansiColour(pc));
    // Backgrounds stop at 8 even on a terminal with 16 colours.
    for (int pc = 0; pc < 8; ++pc) caps.background[pc] = expandString(s("setab"), ansiColour(pc));
  }

  // rep takes the glyph as a byte (%c); a glyph of several bytes is written first and the
  // rest of rep then repeats it, so rep is usable only where it starts with that byte.
  const std::string_view rep = s("rep");
  if (rep.substr(0, 5) == "%p1%c") {
    for (int count = 2; count <= Columns; ++count) {
      // 'x' is a probe that is cut off again: if a count of 5 expands to "x\E[4b", the entry kept
      // is "\E[4b".
      const std::string repeated = expandString(rep, 'x', count);
      if (repeated.size() > 1 && repeated[0] == 'x') caps.repeatTo[count] = repeated.substr(1);
    }
    // The full-width repeat stands for the whole table: if it is empty, all the counts are
    // dropped.
    if (caps.repeatTo[Columns].empty()) caps.repeatTo = {};
  }

  caps.backColourErase = entry.backColourErase;
  caps.autoMargins = entry.autoMargins;
  caps.lateWrap = entry.lateWrap;
  caps.glyphs = glyphs;
  return caps;
}

}  // namespace tarnwick::terminal
