// The terminal's key decoding, from the byte sequences xterm, tmux and the Linux console
// send and from ncurses key codes.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include "frontends/terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

namespace tarnwick::terminal {
namespace {

using namespace console;

const Key Escape = plainKey(EscapeChar);
const Key Enter = plainKey(EnterChar);
const Key Backspace = plainKey(BackspaceChar);
Key ext(std::uint8_t code) { return extendedKey(code); }
Key ch(char c) { return plainKey(static_cast<std::uint8_t>(c)); }

std::string show(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    out += "[";
    for (unsigned char c : key) out += std::to_string(c) + " ";
    out += "]";
  }
  return out;
}

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(TerminalKeys, ByteSequencesOfXtermTmuxAndTheLinuxConsole) {
  const std::vector<ByteCase> cases = {
      // Cursor block and keypad, Num Lock off: normal and application cursor mode.
      {"xterm Up (normal)", "\033[A", {ext(72)}},
      {"xterm Down (normal)", "\033[B", {ext(80)}},
      {"xterm Right (normal)", "\033[C", {ext(77)}},
      {"xterm Left (normal)", "\033[D", {ext(75)}},
      {"xterm Home (normal)", "\033[H", {ext(71)}},
      {"xterm End (normal)", "\033[F", {ext(79)}},
      {"xterm Up (application)", "\033OA", {ext(72)}},
      {"xterm Down (application)", "\033OB", {ext(80)}},
      {"xterm Right (application)", "\033OC", {ext(77)}},
      {"xterm Left (application)", "\033OD", {ext(75)}},
      {"xterm Home (application)", "\033OH", {ext(71)}},
      {"xterm End (application)", "\033OF", {ext(79)}},
      {"xterm PgUp", "\033[5~", {ext(73)}},
      {"xterm PgDn", "\033[6~", {ext(81)}},
      {"xterm keypad 5 (normal)", "\033[E", {ext(76)}},
      {"xterm keypad 5 (application)", "\033OE", {ext(76)}},
      {"tmux Home", "\033[1~", {ext(71)}},
      {"tmux End", "\033[4~", {ext(79)}},
      {"linux Home", "\033[1~", {ext(71)}},
      {"linux End", "\033[4~", {ext(79)}},
      {"linux keypad 5", "\033[G", {ext(76)}},
      {"rxvt Home", "\033[7~", {ext(71)}},
      {"rxvt End", "\033[8~", {ext(79)}},
      // Shift with the cursor keys gives the shifted keypad's digits.
      {"xterm Shift+Home", "\033[1;2H", {ch('7')}},
      {"xterm Shift+Up", "\033[1;2A", {ch('8')}},
      {"xterm Shift+PgUp", "\033[5;2~", {ch('9')}},
      {"xterm Shift+Left", "\033[1;2D", {ch('4')}},
      {"xterm Shift+keypad 5", "\033[1;2E", {ch('5')}},
      {"xterm Shift+Right", "\033[1;2C", {ch('6')}},
      {"xterm Shift+End", "\033[1;2F", {ch('1')}},
      {"xterm Shift+Down", "\033[1;2B", {ch('2')}},
      {"xterm Shift+PgDn", "\033[6;2~", {ch('3')}},
      {"old xterm Shift+Up", "\033O2A", {ch('8')}},
      {"rxvt Shift+Up", "\033[a", {ch('8')}},
      {"rxvt Shift+Left", "\033[d", {ch('4')}},
      {"rxvt Shift+PgUp", "\033[5$", {ch('9')}},
      {"rxvt Shift+Home", "\033[7$", {ch('7')}},
      // Keypad with Num Lock on: digits, plain or in application mode (tmux).
      {"digits",
       "0123456789",
       {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'), ch('9')}},
      {"tmux keypad 0", "\033Op", {ch('0')}},
      {"tmux keypad 5", "\033Ou", {ch('5')}},
      {"tmux keypad 7", "\033Ow", {ch('7')}},
      {"tmux keypad 9", "\033Oy", {ch('9')}},
      {"tmux keypad Enter", "\033OM", {Enter}},
      {"tmux keypad minus", "\033Om", {ch('-')}},
      // Ctrl and Alt with the cursor keys mean nothing to the game.
      {"xterm Ctrl+Up", "\033[1;5A", {}},
      {"xterm Alt+PgDn", "\033[6;3~", {}},
      // Unknown and unwanted sequences never type letters.
      {"F1 (application)", "\033OP", {}},
      {"F5", "\033[15~", {}},
      {"linux F1", "\033[[A", {}},
      {"focus in", "\033[I", {}},
      {"SGR mouse", "\033[<0;12;5M", {}},
      {"device attributes", "\033[?1;2c", {}},
      {"Insert and Delete", "\033[2~\033[3~", {}},
      {"a sequence then letters", "\033[1;5Pab", {ch('a'), ch('b')}},
      {"8-bit CSI",
       "\xC2\x9B"
       "A",
       {ext(72)}},
      // Escape, Enter, Backspace and text.
      {"lone Escape", "\033", {Escape}},
      {"two Escapes", "\033\033", {Escape, Escape}},
      {"Escape then a letter", "\033q", {Escape, ch('q')}},
      {"Enter", "\r", {Enter}},
      {"Ctrl+J", "\n", {Enter}},
      {"Backspace (DEL)", "\x7F", {Backspace}},
      {"Backspace (Ctrl+H)", "\b", {Backspace}},
      {"other control keys", "\x01\x02\x1A", {}},
      {"letters keep their case", "sSpP", {ch('s'), ch('S'), ch('p'), ch('P')}},
      {"UTF-8 with code page 437 forms",
       "\xC3\xA9\xC3\x9C\xC2\xA3",
       {ch('\x82'), ch('\x9A'), ch('\x9C')}},
      {"UTF-8 without one", "\xE2\x82\xAC\xC5\x93", {ch('?'), ch('?')}},
      {"invalid UTF-8", "\xC3(", {ch('?'), ch('(')}},
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(show(decodeBytes(c.bytes)), show(c.keys)) << c.name;
  }
}

TEST(TerminalKeys, SequencesSplitAcrossReadsStayWhole) {
  KeyDecoder decoder;
  for (char c : std::string("\033[1;")) decoder.feedCharacter(static_cast<unsigned char>(c));
  decoder.endOfInput();  // the rest is late, not lost
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_TRUE(decoder.midSequence());
  for (char c : std::string("2A")) decoder.feedCharacter(static_cast<unsigned char>(c));
  decoder.endOfInput();
  EXPECT_EQ(decoder.takeKey(), ch('8'));
  EXPECT_FALSE(decoder.hasKey());
}

TEST(TerminalKeys, NcursesKeyCodes) {
  const int shiftUpCode = KEY_MAX + 7, shiftDownCode = KEY_MAX + 9;
  const NamedKeyCodes named{{{shiftUpCode, ch('8')}, {shiftDownCode, ch('2')}}};
  struct CodeCase {
    const char* name;
    int code;
    std::optional<Key> key;
  };
  const std::vector<CodeCase> cases = {
      {"KEY_HOME", KEY_HOME, ext(71)},
      {"KEY_UP", KEY_UP, ext(72)},
      {"KEY_PPAGE", KEY_PPAGE, ext(73)},
      {"KEY_LEFT", KEY_LEFT, ext(75)},
      {"KEY_B2", KEY_B2, ext(76)},
      {"KEY_BEG", KEY_BEG, ext(76)},
      {"KEY_RIGHT", KEY_RIGHT, ext(77)},
      {"KEY_END", KEY_END, ext(79)},
      {"KEY_DOWN", KEY_DOWN, ext(80)},
      {"KEY_NPAGE", KEY_NPAGE, ext(81)},
      {"KEY_A1", KEY_A1, ext(71)},
      {"KEY_A3", KEY_A3, ext(73)},
      {"KEY_C1", KEY_C1, ext(79)},
      {"KEY_C3", KEY_C3, ext(81)},
      {"KEY_SHOME", KEY_SHOME, ch('7')},
      {"KEY_SR", KEY_SR, ch('8')},
      {"KEY_SPREVIOUS", KEY_SPREVIOUS, ch('9')},
      {"KEY_SLEFT", KEY_SLEFT, ch('4')},
      {"KEY_SRIGHT", KEY_SRIGHT, ch('6')},
      {"KEY_SEND", KEY_SEND, ch('1')},
      {"KEY_SF", KEY_SF, ch('2')},
      {"KEY_SNEXT", KEY_SNEXT, ch('3')},
      {"KEY_ENTER", KEY_ENTER, Enter},
      {"KEY_BACKSPACE", KEY_BACKSPACE, Backspace},
      {"kUP by name", shiftUpCode, ch('8')},
      {"kDN by name", shiftDownCode, ch('2')},
      {"a bound keypad digit", '7', ch('7')},
      {"KEY_F(1)", KEY_F(1), std::nullopt},
      {"KEY_DC", KEY_DC, std::nullopt},
      {"KEY_MOUSE", KEY_MOUSE, std::nullopt},
      {"an unknown code", KEY_MAX + 8, std::nullopt},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(keyForCode(c.code, named), c.key) << c.name;
  }
}

TEST(TerminalKeys, AKeyCodeAfterALoneEscapeKeepsTheEscape) {
  KeyDecoder decoder;
  decoder.feedCharacter(27);
  decoder.feedKeyCode(KEY_UP);
  EXPECT_EQ(decoder.takeKey(), Escape);
  EXPECT_EQ(decoder.takeKey(), ext(72));
}

}  // namespace
}  // namespace tarnwick::terminal
