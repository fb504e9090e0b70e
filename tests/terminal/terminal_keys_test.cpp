// The terminal's key decoding, from the byte sequences xterm, rxvt, tmux and the Linux console
// send, as they come in pieces, and from every key of their terminfo entries.
#include "frontends/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <map>

#include "frontends/terminal/terminal_caps.h"
#include "support/key_text.h"

namespace tarnwick::terminal {
namespace {

using namespace console;
using tarnwick::terminal::TerminfoEntry;

const Key Escape = plainKey(EscapeChar);
const Key Enter = plainKey(EnterChar);
const Key Backspace = plainKey(BackspaceChar);
Key ext(std::uint8_t code) { return extendedKey(code); }
Key ch(char c) { return plainKey(static_cast<std::uint8_t>(c)); }

using testing::show;

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(TerminalKeys, ByteSequencesOfXtermRxvtTmuxAndTheLinuxConsole) {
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
      // Ctrl and Alt with the cursor and editing keys, as the PC gave them; Alt (or Meta)
      // before Ctrl before Shift; the plain key where the PC had none of its own.
      {"xterm Ctrl+Up", "\033[1;5A", {ext(141)}},
      {"xterm Ctrl+Down", "\033[1;5B", {ext(145)}},
      {"xterm Ctrl+Left", "\033[1;5D", {ext(115)}},
      {"xterm Ctrl+Right", "\033[1;5C", {ext(116)}},
      {"xterm Ctrl+Home", "\033[1;5H", {ext(119)}},
      {"xterm Ctrl+End", "\033[1;5F", {ext(117)}},
      {"xterm Ctrl+PgUp", "\033[5;5~", {ext(132)}},
      {"xterm Ctrl+PgDn", "\033[6;5~", {ext(118)}},
      {"xterm Ctrl+keypad 5", "\033[1;5E", {ext(143)}},
      {"xterm Alt+Up", "\033[1;3A", {ext(152)}},
      {"xterm Alt+Left", "\033[1;3D", {ext(155)}},
      {"xterm Alt+Home", "\033[1;3H", {ext(151)}},
      {"xterm Alt+PgDn", "\033[6;3~", {ext(161)}},
      {"xterm Alt+keypad 5 (none on the PC)", "\033[1;3E", {ext(76)}},
      {"xterm Meta+Up", "\033[1;9A", {ext(152)}},
      {"xterm Ctrl+Shift+Up", "\033[1;6A", {ext(141)}},
      {"xterm Ctrl+Alt+Down", "\033[1;7B", {ext(160)}},
      {"rxvt Ctrl+Up", "\033Oa", {ext(141)}},
      {"rxvt Ctrl+Left", "\033Od", {ext(115)}},
      {"rxvt Ctrl+Home", "\033[7^", {ext(119)}},
      {"rxvt Ctrl+Shift+End", "\033[8@", {ext(117)}},
      {"tmux Ctrl+Right", "\033[1;5C", {ext(116)}},
      {"tmux Alt+End", "\033[1;3F", {ext(159)}},
      // Insert and Delete; with Shift the shifted keypad's 0 and point.
      {"Insert", "\033[2~", {ext(82)}},
      {"Delete", "\033[3~", {ext(83)}},
      {"xterm Shift+Insert", "\033[2;2~", {ch('0')}},
      {"xterm Shift+Delete", "\033[3;2~", {ch('.')}},
      {"xterm Ctrl+Insert", "\033[2;5~", {ext(146)}},
      {"xterm Ctrl+Delete", "\033[3;5~", {ext(147)}},
      {"xterm Alt+Insert", "\033[2;3~", {ext(162)}},
      {"xterm Alt+Delete", "\033[3;3~", {ext(163)}},
      {"rxvt Shift+Delete", "\033[3$", {ch('.')}},
      {"rxvt Ctrl+Insert", "\033[2^", {ext(146)}},
      {"rxvt Ctrl+Delete", "\033[3^", {ext(147)}},
      // Function keys: F1..F10 59..68, F11 133, F12 134; with Shift 84..93, 135, 136; with
      // Ctrl 94..103, 137, 138; with Alt 104..113, 139, 140.
      {"xterm F1..F4 (application)",
       "\033OP\033OQ\033OR\033OS",
       {ext(59), ext(60), ext(61), ext(62)}},
      {"xterm F5..F12",
       "\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~\033[24~",
       {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68), ext(133), ext(134)}},
      {"xterm Shift+F1", "\033[1;2P", {ext(84)}},
      {"xterm Shift+F4", "\033[1;2S", {ext(87)}},
      {"xterm Shift+F5", "\033[15;2~", {ext(88)}},
      {"xterm Shift+F10", "\033[21;2~", {ext(93)}},
      {"xterm Shift+F11", "\033[23;2~", {ext(135)}},
      {"xterm Shift+F12", "\033[24;2~", {ext(136)}},
      {"xterm Ctrl+F1", "\033[1;5P", {ext(94)}},
      {"xterm Ctrl+F10", "\033[21;5~", {ext(103)}},
      {"xterm Ctrl+F11", "\033[23;5~", {ext(137)}},
      {"xterm Alt+F4", "\033[1;3S", {ext(107)}},
      {"xterm Alt+F10", "\033[21;3~", {ext(113)}},
      {"xterm Alt+F12", "\033[24;3~", {ext(140)}},
      {"xterm Ctrl+Shift+F2", "\033[1;6Q", {ext(95)}},
      {"old xterm Shift+F1", "\033O2P", {ext(84)}},
      {"old xterm F1..F4", "\033[11~\033[14~", {ext(59), ext(62)}},
      {"rxvt F1 F4 F5", "\033[11~\033[14~\033[15~", {ext(59), ext(62), ext(63)}},
      {"rxvt F11 F12", "\033[23~\033[24~", {ext(133), ext(134)}},
      {"rxvt Shift+F3 .. Shift+F10",
       "\033[25~\033[26~\033[28~\033[29~\033[31~\033[32~\033[33~\033[34~",
       {ext(86), ext(87), ext(88), ext(89), ext(90), ext(91), ext(92), ext(93)}},
      {"rxvt Shift+F11 Shift+F12", "\033[23$\033[24$", {ext(135), ext(136)}},
      {"rxvt Ctrl+F1", "\033[11^", {ext(94)}},
      {"rxvt Ctrl+F12", "\033[24^", {ext(138)}},
      {"rxvt Ctrl+Shift+F1", "\033[11@", {ext(94)}},
      {"rxvt Ctrl+Shift+F3", "\033[25^", {ext(96)}},
      {"tmux F1", "\033OP", {ext(59)}},
      {"tmux Shift+F1", "\033[1;2P", {ext(84)}},
      {"tmux Ctrl+F5", "\033[15;5~", {ext(98)}},
      {"tmux Alt+F12", "\033[24;3~", {ext(140)}},
      {"linux F1..F5",
       "\033[[A\033[[B\033[[C\033[[D\033[[E",
       {ext(59), ext(60), ext(61), ext(62), ext(63)}},
      {"linux F6 F10 F11 F12",
       "\033[17~\033[21~\033[23~\033[24~",
       {ext(64), ext(68), ext(133), ext(134)}},
      {"linux Shift+F3 Shift+F8", "\033[25~\033[32~", {ext(86), ext(91)}},
      {"Shift+Tab", "\033[Z", {ext(15)}},
      {"linux Shift+Tab", "\033\t", {ext(15)}},
      // Unknown and unwanted sequences never type letters.
      {"Ctrl+F1 then letters", "\033[1;5Pab", {ext(94), ch('a'), ch('b')}},
      {"an unknown sequence then a letter", "\033[99;7Zy", {ch('y')}},
      {"a modifier no keyboard sends", "\033[1;17A", {}},
      {"a key number with no key", "\033[16~\033[22~\033[35~", {}},
      {"linux: no F6 in its own form", "\033[[F", {}},
      {"a cursor position report", "\033[24;80R", {}},
      {"bracketed paste marks", "\033[200~x\033[201~", {ch('x')}},
      {"focus in", "\033[I", {}},
      {"SGR mouse", "\033[<0;12;5M", {}},
      {"device attributes", "\033[?1;2c", {}},
      {"8-bit CSI",
       "\xC2\x9B"
       "A",
       {ext(72)}},
      // Escape, Enter, Backspace and text.
      {"lone Escape", "\033", {Escape}},
      {"two Escapes", "\033\033", {Escape, Escape}},
      // Alt with a letter or digit as ESC and it (metaSendsEscape, tmux, VTE, the Linux
      // console): the PC's extended keys, whatever the case; with anything else, Escape and
      // the character.
      {"Alt+X", "\033x", {ext(45)}},
      {"Alt+Shift+X", "\033X", {ext(45)}},
      {"Alt+Q, Alt+M", "\033q\033m", {ext(16), ext(50)}},
      {"Alt+1, Alt+9, Alt+0", "\0331\0339\0330", {ext(120), ext(128), ext(129)}},
      {"ESC O and ESC [ still lead sequences", "\033Oa\033[A", {ext(141), ext(72)}},
      {"Escape, then Alt+Y", "\033\033y", {Escape, ext(21)}},
      {"Alt+minus is Escape and the minus", "\033-", {Escape, ch('-')}},
      {"Alt+Space is Escape and the space", "\033 ", {Escape, ch(' ')}},
      {"Alt+e-acute is Escape and the letter", "\033\xC3\xA9", {Escape, ch('\x82')}},
      {"Alt+Ctrl+A is Escape and Ctrl+A", "\033\x01", {Escape, ch(1)}},
      // Alt as the eighth bit, in UTF-8: bytes that start no character.
      {"Meta+x (an invalid lead)", "\xF8", {ext(45)}},
      {"Meta+A (an overlong lead)", "\xC1", {ext(30)}},
      {"Meta+1 (a stray continuation byte)", "\xB1", {ext(120)}},
      {"Meta+a (a lead whose character never comes)", "\xE1", {ext(30)}},
      {"Meta+C, then a letter", "\xC3q", {ext(46), ch('q')}},
      {"Meta with a sign is no key of its own", "\xAD\xFF", {ch('?'), ch('?')}},
      {"Enter", "\r", {Enter}},
      {"Ctrl+J is the line feed, 10", "\n", {ch(10)}},
      {"Backspace (DEL)", "\x7F", {Backspace}},
      {"Backspace (Ctrl+H)", "\b", {Backspace}},
      {"Ctrl+A, Ctrl+B, Ctrl+Z as on the PC", "\x01\x02\x1A", {ch(1), ch(2), ch(26)}},
      {"Ctrl+2 (NUL) is extended 3", std::string(1, '\0'), {ext(3)}},
      {"C1 control characters are no keys", "\xC2\x85\xC2\x90", {}},
      {"letters keep their case", "sSpP", {ch('s'), ch('S'), ch('p'), ch('P')}},
      {"UTF-8 with code page 437 forms",
       "\xC3\xA9\xC3\x9C\xC2\xA3",
       {ch('\x82'), ch('\x9A'), ch('\x9C')}},
      {"UTF-8 without one", "\xE2\x82\xAC\xC5\x93", {ch('?'), ch('?')}},
      {"invalid UTF-8", "\xDB(", {ch('?'), ch('(')}},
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

// Every key a terminal's entry names, as ncurses' key codes gave it before (KEY_HOME is
// Home, KEY_SR, Shift+Up, the shifted keypad's 8, ...), decodes from its bytes alone to the
// same key; the keypad in application mode types its characters, as the game bound them.
TEST(TerminalKeys, EveryKeyOfTheTerminfoEntriesDecodesFromItsBytes) {
  const std::map<std::string, Key> expected = {
      {"khome", ext(71)},  {"kcuu1", ext(72)},  {"kpp", ext(73)},    {"kcub1", ext(75)},
      {"kb2", ext(76)},    {"kbeg", ext(76)},   {"kcuf1", ext(77)},  {"kend", ext(79)},
      {"kcud1", ext(80)},  {"knp", ext(81)},    {"ka1", ext(71)},    {"ka3", ext(73)},
      {"kc1", ext(79)},    {"kc3", ext(81)},    {"kHOM", ch('7')},   {"kri", ch('8')},
      {"kPRV", ch('9')},   {"kLFT", ch('4')},   {"kRIT", ch('6')},   {"kEND", ch('1')},
      {"kind", ch('2')},   {"kNXT", ch('3')},   {"kent", Enter},     {"kbs", Backspace},
      {"kich1", ext(82)},  {"kdch1", ext(83)},  {"kIC", ch('0')},    {"kDC", ch('.')},
      {"kcbt", ext(15)},   {"kf1", ext(59)},    {"kf2", ext(60)},    {"kf3", ext(61)},
      {"kf4", ext(62)},    {"kf5", ext(63)},    {"kf6", ext(64)},    {"kf7", ext(65)},
      {"kf8", ext(66)},    {"kf9", ext(67)},    {"kf10", ext(68)},   {"kf11", ext(133)},
      {"kf12", ext(134)},  {"kUP5", ext(141)},  {"kDN5", ext(145)},  {"kLFT5", ext(115)},
      {"kRIT5", ext(116)}, {"kHOM5", ext(119)}, {"kEND5", ext(117)}, {"kUP3", ext(152)},
      {"kIC5", ext(146)},  {"kDC5", ext(147)},  {"kDC3", ext(163)},
  };
  std::vector<std::string> names;
  for (const auto& [name, key] : expected) names.push_back(name);
  // The keypad in application mode: its characters, wherever an entry sends it.
  std::map<std::string, Key> keypad;
  for (const auto& [sequence, code] : keypadBindings())
    keypad.emplace(sequence, plainKey(static_cast<std::uint8_t>(code)));
  int checked = 0;
  for (const char* term :
       {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "rxvt", "rxvt-unicode"}) {
    std::string whyNot;
    const std::optional<TerminfoEntry> entry = readTerminfo(term, whyNot, names);
    if (!entry) {
      ADD_FAILURE() << term << ": " << whyNot;
      continue;
    }
    for (const auto& [name, sequence] : entry->strings) {
      const auto bound = keypad.find(sequence);
      const Key want = bound != keypad.end() ? bound->second : expected.at(name);
      EXPECT_EQ(show(decodeBytes(sequence)), show(std::vector<Key>{want})) << term << " " << name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100) << "the terminfo entries name hardly any keys";
}

TEST(TerminalKeys, CharactersSplitAcrossReadsStayWhole) {
  struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Key> keys;
  };
  const std::vector<SplitCase> cases = {
      {"a two-byte character", {"\xC3", "\xA9"}, {ch('\x82')}},
      {"a three-byte character a byte a read", {"\xE2", "\x94", "\x80"}, {ch('\xC4')}},
      {"a cut-off character, then a letter", {"\xE2\x94", "q"}, {ch('?'), ch('?'), ch('q')}},
      {"a stray continuation byte", {"\x80", "a"}, {ch('?'), ch('a')}},
      {"a sequence and a character split together",
       {"\033[1;", "2A\xC3", "\xBC"},
       {ch('8'), ch('\x81')}},
  };
  for (const SplitCase& c : cases) {
    KeyDecoder decoder;
    InputText text(true);
    for (const std::string& read : c.reads) {
      text.feed(read, decoder);
      decoder.endOfInput();
    }
    std::vector<Key> keys;
    while (auto key = decoder.takeKey()) keys.push_back(*key);
    EXPECT_EQ(show(keys), show(c.keys)) << c.name;
  }
}

// What comes within the escape delay is one key: ESC and a letter are Alt with it, and a
// lead byte with its continuation one character; after the delay, ESC is the Escape key and
// a lead alone the terminal's Meta. "" stands for the delay passing with nothing read.
TEST(TerminalKeys, WhatComesWithinTheEscapeDelayIsOneKey) {
  struct DelayCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Key> keys;
  };
  const std::vector<DelayCase> cases = {
      {"ESC and x in one read", {"\033x"}, {ext(45)}},
      {"ESC and x in two reads", {"\033", "x"}, {ext(45)}},
      {"ESC, the delay, x", {"\033", "", "x"}, {Escape, ch('x')}},
      {"ESC, the delay, ESC, the delay", {"\033", "", "\033", ""}, {Escape, Escape}},
      {"ESC O, the delay: Alt+Shift+O", {"\033O", ""}, {ext(24)}},
      {"ESC O and A in two reads: Up", {"\033O", "A"}, {ext(72)}},
      {"a lead and its continuation in two reads", {"\xC3", "\xA9"}, {ch('\x82')}},
      {"a lead, the delay: Meta+a", {"\xE1", ""}, {ext(30)}},
      {"a lead, the delay, a continuation", {"\xE1", "", "\x81"}, {ext(30), ch('?')}},
      {"two bytes of three, the delay", {"\xE2\x94", "", "q"}, {ch('?'), ch('?'), ch('q')}},
  };
  for (const DelayCase& c : cases) {
    KeyDecoder decoder;
    InputText text(true);
    auto delay = [&] {
      text.endOfInput(decoder);
      decoder.endOfInput();
    };
    for (const std::string& read : c.reads) {
      if (read.empty()) {
        delay();
      } else {
        text.feed(read, decoder);
      }
    }
    delay();
    std::vector<Key> keys;
    while (auto key = decoder.takeKey()) keys.push_back(*key);
    EXPECT_EQ(show(keys), show(c.keys)) << c.name;
  }
}

// Outside UTF-8 the locale's own encoding is read: in Latin-1 each byte is a character.
TEST(TerminalKeys, ALocaleWithoutUtf8ReadsItsOwnEncoding) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C") == nullptr) GTEST_SKIP() << "no C locale";
  // The C locale's ASCII reads no high byte as text: one is the terminal's Meta.
  std::mbstate_t state{};
  wchar_t wide = 0;
  const bool highBytesAreText = std::mbrtowc(&wide, "\xF8", 1, &state) == 1;
  KeyDecoder decoder;
  InputText text(false);
  text.feed("ab\033[A\xF8\xB1", decoder);
  text.endOfInput(decoder);
  decoder.endOfInput();
  std::vector<Key> keys;
  while (auto key = decoder.takeKey()) keys.push_back(*key);
  std::setlocale(LC_CTYPE, before.c_str());
  if (highBytesAreText) GTEST_SKIP() << "this C library reads high bytes as text in C";
  EXPECT_EQ(show(keys), show(std::vector<Key>{ch('a'), ch('b'), ext(72), ext(45), ext(120)}));
}

}  // namespace
}  // namespace tarnwick::terminal
