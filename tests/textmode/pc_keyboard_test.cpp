// The PC keyboard's rules: presses with their modifiers, typed text, one game key per key.
#include "frontends/textmode/pc_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/key_text.h"

namespace tarnwick::textmode {
namespace {

using console::extendedKey;
using console::Key;
using console::plainKey;

// With ch below, this keeps the two kinds of expected key apart in the tables: the same number
// means different things in each. ext(8) would be an extended key with code 8, while ch(8) is what
// Backspace gives.
Key ext(std::uint8_t code) { return extendedKey(code); }
// Going through std::uint8_t keeps codes above 127 in range. Where char is signed, '\x82' is -126,
// and the cast turns it into 130, the code page 437 number of é that the text cases expect.
Key ch(char c) { return plainKey(static_cast<std::uint8_t>(c)); }

using testing::show;

// Fields not named keep their defaults. Designated initialisers must follow the order in which
// Modifiers declares its fields, which is why AltCtrl sets ctrl before alt; reordering those
// fields stops these lines from compiling.
const Modifiers None{}, Shift{.shift = true}, Ctrl{.ctrl = true}, Alt{.alt = true},
    Meta{.meta = true}, Num{.numLock = true}, ShiftNum{.shift = true, .numLock = true},
    CtrlNum{.ctrl = true, .numLock = true}, CtrlShift{.shift = true, .ctrl = true},
    AltCtrl{.ctrl = true, .alt = true};

// Each row feeds one press to keyForPress, which sees no text and no earlier press. Where several
// modifiers are held the rows fix an order: Alt wins over Ctrl, and Ctrl over Shift. Meta gives no
// key at all.
TEST(PcKeyboard, KeyPresses) {
  struct Case {
    const char* name;
    PcKey key;
    Modifiers modifiers;
    // std::nullopt means that the press itself gives no key, which is not the same as a key with
    // code 0. For keys that type, the character then has to come from the text that follows.
    std::optional<Key> game;
  };
  // The cursor block and the keypad share codes but not rules. Up and keypad 8 both give 72, yet
  // with Num Lock Up stays 72 and keypad 8 becomes '8'; Alt+Down gives 160, Alt+keypad 2 nothing.
  // Function keys F1 to F10 run in banks of ten: F1 is 59 plain, 84 with Shift, 94 with Ctrl and
  // 104 with Alt, so F10 is 68, 93, 103 and 113. F11 and F12 sit apart, in pairs from 133: 133
  // plain, 135 Shift, 137 Ctrl, 139 Alt.
  const Case cases[] = {
      // The cursor block: extended keys; with Shift the shifted keypad's digits.
      {"Home", PcKey::Home, None, ext(71)},
      {"Up", PcKey::Up, None, ext(72)},
      {"PgUp", PcKey::PageUp, None, ext(73)},
      {"Left", PcKey::Left, None, ext(75)},
      {"Right", PcKey::Right, None, ext(77)},
      {"End", PcKey::End, None, ext(79)},
      {"Down", PcKey::Down, None, ext(80)},
      {"PgDn", PcKey::PageDown, None, ext(81)},
      {"Up with Num Lock (the cursor block ignores it)", PcKey::Up, Num, ext(72)},
      {"Shift+Home", PcKey::Home, Shift, ch('7')},
      {"Shift+Up", PcKey::Up, Shift, ch('8')},
      {"Shift+PgUp", PcKey::PageUp, Shift, ch('9')},
      {"Shift+Left", PcKey::Left, Shift, ch('4')},
      {"Shift+Right", PcKey::Right, Shift, ch('6')},
      {"Shift+End", PcKey::End, Shift, ch('1')},
      {"Shift+Down", PcKey::Down, Shift, ch('2')},
      {"Shift+PgDn with Num Lock", PcKey::PageDown, ShiftNum, ch('3')},
      // Their Ctrl and Alt forms, as the PC's keyboard gave them.
      {"Ctrl+Home", PcKey::Home, Ctrl, ext(119)},
      {"Ctrl+Up", PcKey::Up, Ctrl, ext(141)},
      {"Ctrl+PgUp", PcKey::PageUp, Ctrl, ext(132)},
      {"Ctrl+Left", PcKey::Left, Ctrl, ext(115)},
      {"Ctrl+Right", PcKey::Right, Ctrl, ext(116)},
      {"Ctrl+End", PcKey::End, Ctrl, ext(117)},
      {"Ctrl+Down", PcKey::Down, Ctrl, ext(145)},
      {"Ctrl+PgDn", PcKey::PageDown, Ctrl, ext(118)},
      {"Ctrl+Shift+Left (Ctrl counts first)", PcKey::Left, CtrlShift, ext(115)},
      {"Alt+Home", PcKey::Home, Alt, ext(151)},
      {"Alt+Up", PcKey::Up, Alt, ext(152)},
      {"Alt+PgUp", PcKey::PageUp, Alt, ext(153)},
      {"Alt+Left", PcKey::Left, Alt, ext(155)},
      {"Alt+Right", PcKey::Right, Alt, ext(157)},
      {"Alt+End", PcKey::End, Alt, ext(159)},
      {"Alt+Down", PcKey::Down, Alt, ext(160)},
      {"Alt+Ctrl+PgDn (Alt counts first)", PcKey::PageDown, AltCtrl, ext(161)},
      {"Meta+Left (the desktop's)", PcKey::Left, Meta, std::nullopt},
      // The keypad, Num Lock off: extended keys; 5 is the centre.
      {"keypad 7", PcKey::Keypad7, None, ext(71)},
      {"keypad 8", PcKey::Keypad8, None, ext(72)},
      {"keypad 9", PcKey::Keypad9, None, ext(73)},
      {"keypad 4", PcKey::Keypad4, None, ext(75)},
      {"keypad 5", PcKey::Keypad5, None, ext(76)},
      {"keypad 6", PcKey::Keypad6, None, ext(77)},
      {"keypad 1", PcKey::Keypad1, None, ext(79)},
      {"keypad 2", PcKey::Keypad2, None, ext(80)},
      {"keypad 3", PcKey::Keypad3, None, ext(81)},
      {"keypad 0 (Insert)", PcKey::Keypad0, None, ext(82)},
      {"keypad point (Delete)", PcKey::KeypadPoint, None, ext(83)},
      // Num Lock on, or Shift: digits.
      {"keypad 7, Num Lock", PcKey::Keypad7, Num, ch('7')},
      {"keypad 8, Num Lock", PcKey::Keypad8, Num, ch('8')},
      {"keypad 9, Num Lock", PcKey::Keypad9, Num, ch('9')},
      {"keypad 4, Num Lock", PcKey::Keypad4, Num, ch('4')},
      {"keypad 5, Num Lock", PcKey::Keypad5, Num, ch('5')},
      {"keypad 6, Num Lock", PcKey::Keypad6, Num, ch('6')},
      {"keypad 1, Num Lock", PcKey::Keypad1, Num, ch('1')},
      {"keypad 2, Num Lock", PcKey::Keypad2, Num, ch('2')},
      {"keypad 3, Num Lock", PcKey::Keypad3, Num, ch('3')},
      {"keypad 0, Num Lock", PcKey::Keypad0, Num, ch('0')},
      {"keypad point, Num Lock (its text says)", PcKey::KeypadPoint, Num, std::nullopt},
      {"Shift+keypad 7", PcKey::Keypad7, Shift, ch('7')},
      {"Shift+keypad 5", PcKey::Keypad5, Shift, ch('5')},
      {"Shift+keypad 0", PcKey::Keypad0, Shift, ch('0')},
      {"Shift+keypad 8, Num Lock", PcKey::Keypad8, ShiftNum, ch('8')},
      {"Ctrl+keypad 8, Num Lock", PcKey::Keypad8, CtrlNum, ext(141)},
      {"Ctrl+keypad 5", PcKey::Keypad5, Ctrl, ext(143)},
      {"Ctrl+keypad 0", PcKey::Keypad0, Ctrl, ext(146)},
      {"Alt+keypad 2 (a character code, on the PC)", PcKey::Keypad2, Alt, std::nullopt},
      // The grey Insert and Delete.
      {"Insert", PcKey::Insert, None, ext(82)},
      {"Delete", PcKey::Delete, None, ext(83)},
      {"Shift+Insert", PcKey::Insert, Shift, ext(82)},
      {"Shift+Delete", PcKey::Delete, Shift, ext(83)},
      {"Ctrl+Insert", PcKey::Insert, Ctrl, ext(146)},
      {"Ctrl+Delete", PcKey::Delete, Ctrl, ext(147)},
      {"Alt+Insert", PcKey::Insert, Alt, ext(162)},
      {"Alt+Delete", PcKey::Delete, Alt, ext(163)},
      // Escape at once, Enter, Backspace, Tab.
      {"Escape", PcKey::Escape, None, ch(27)},
      {"Shift+Escape", PcKey::Escape, Shift, ch(27)},
      {"Alt+Escape", PcKey::Escape, Alt, ext(1)},
      {"Enter", PcKey::Enter, None, ch(13)},
      {"keypad Enter", PcKey::KeypadEnter, Num, ch(13)},
      {"Ctrl+Enter", PcKey::Enter, Ctrl, ch(10)},
      {"Alt+Enter", PcKey::Enter, Alt, ext(28)},
      {"Alt+keypad Enter", PcKey::KeypadEnter, Alt, ext(166)},
      {"Backspace", PcKey::Backspace, None, ch(8)},
      {"Ctrl+Backspace", PcKey::Backspace, Ctrl, ch(127)},
      {"Alt+Backspace", PcKey::Backspace, Alt, ext(14)},
      {"Tab", PcKey::Tab, None, ch('\t')},
      {"Shift+Tab", PcKey::Tab, Shift, ext(15)},
      {"Ctrl+Tab", PcKey::Tab, Ctrl, ext(148)},
      {"Alt+Tab", PcKey::Tab, Alt, ext(165)},
      {"Meta+Escape", PcKey::Escape, Meta, std::nullopt},
      // Function keys.
      {"F1", PcKey::F1, None, ext(59)},
      {"F5", PcKey::F5, Num, ext(63)},
      {"F10", PcKey::F10, None, ext(68)},
      {"F11", PcKey::F11, None, ext(133)},
      {"F12", PcKey::F12, None, ext(134)},
      {"Shift+F1", PcKey::F1, Shift, ext(84)},
      {"Shift+F10", PcKey::F10, Shift, ext(93)},
      {"Ctrl+F1", PcKey::F1, Ctrl, ext(94)},
      {"Ctrl+F10", PcKey::F10, Ctrl, ext(103)},
      {"Alt+F1", PcKey::F1, Alt, ext(104)},
      {"Alt+F10", PcKey::F10, Alt, ext(113)},
      {"Shift+F11", PcKey::F11, Shift, ext(135)},
      {"Shift+F12", PcKey::F12, Shift, ext(136)},
      {"Ctrl+F11", PcKey::F11, Ctrl, ext(137)},
      {"Ctrl+F12", PcKey::F12, Ctrl, ext(138)},
      {"Alt+F11", PcKey::F11, Alt, ext(139)},
      {"Alt+F12", PcKey::F12, Alt, ext(140)},
      {"Meta+F1", PcKey::F1, Meta, std::nullopt},
      // Keys that type text: the text says what, never the press.
      {"a letter", PcKey::Other, None, std::nullopt},
      {"Ctrl with a letter", PcKey::Other, Ctrl, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both sides go through show, so a failure prints readable keys, and a missing key compares
    // like any other value. EXPECT rather than ASSERT lets the remaining rows run after a
    // mismatch.
    EXPECT_EQ(show(keyForPress(c.key, c.modifiers)), show(c.game)) << c.name;
  }
  // The scan codes the console names.
  EXPECT_EQ(show(keyForPress(PcKey::F7, None)), show(ext(console::scan::F7)));
  // The table already expects 83 for Delete, so this ties the named constant to that number: if
  // console::scan::Delete changed alone, this check would fail while the row above still passed.
  EXPECT_EQ(show(keyForPress(PcKey::Delete, None)), show(ext(console::scan::Delete)));
}

// The modifiers have to fit, not merely include the right one: Alt+Enter toggles but
// Alt+Meta+Enter does not, and F11 toggles only without Shift or Alt, while Num Lock makes no
// difference. A toggle is not a press without a game key: keyForPress still gives 28 for Alt+Enter
// and 133 for F11, so the two answers are independent.
TEST(PcKeyboard, FullscreenToggles) {
  struct Case {
    PcKey key;
    Modifiers modifiers;
    bool toggles;
  };
  const Case cases[] = {
      {PcKey::Enter, Alt, true},   {PcKey::KeypadEnter, Alt, true},
      {PcKey::F11, None, true},    {PcKey::F11, Num, true},
      {PcKey::Enter, None, false}, {PcKey::Enter, {.alt = true, .meta = true}, false},
      {PcKey::F11, Shift, false},  {PcKey::F11, Alt, false},
      {PcKey::F10, None, false},   {PcKey::Other, Alt, false},
  };
  for (const Case& c : cases) {
    // The cases have no names, so a failure shows the key as its enumerator's number, with the Alt
    // state to tell the Enter rows apart.
    EXPECT_EQ(isFullscreenToggle(c.key, c.modifiers), c.toggles)
        << static_cast<int>(c.key) << " alt " << c.modifiers.alt;
  }
}

// The codes name physical keys, as a browser's KeyboardEvent.code does, so they do not depend on
// the layout. The match is exact and case-sensitive.
TEST(PcKeyboard, BrowserKeyCodes) {
  struct Case {
    const char* code;
    PcKey key;
  };
  // Other is the answer both for keys whose text will say what they are, such as KeyA and
  // NumpadAdd, and for codes that are not known, such as F13, arrowup and the empty string. An
  // unknown code is therefore no error, and its key can still type.
  const Case cases[] = {
      {"ArrowUp", PcKey::Up},
      {"ArrowLeft", PcKey::Left},
      {"Home", PcKey::Home},
      {"PageDown", PcKey::PageDown},
      {"Numpad8", PcKey::Keypad8},
      {"Numpad0", PcKey::Keypad0},
      {"NumpadDecimal", PcKey::KeypadPoint},
      {"NumpadEnter", PcKey::KeypadEnter},
      {"Enter", PcKey::Enter},
      {"Escape", PcKey::Escape},
      {"Backspace", PcKey::Backspace},
      {"F1", PcKey::F1},
      {"F12", PcKey::F12},
      {"Insert", PcKey::Insert},
      {"KeyA", PcKey::Other},
      {"Digit8", PcKey::Other},
      {"NumpadAdd", PcKey::Other},
      {"", PcKey::Other},
      {"arrowup", PcKey::Other},
      {"F13", PcKey::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(pcKeyOfCode(c.code), c.key) << c.code;
}

// A valid character with no code page 437 form gives one '?', however many bytes it has: the four
// bytes of F0 9F 98 80 give one. Invalid UTF-8 gives one '?' for each bad byte, so the surrogate
// ED A0 80 gives three.
TEST(PcKeyboard, TextInCodePage437) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Key> keys;
  };
  // In the cut character before text, E2 calls for two more bytes, 82 is one of them and z is not:
  // E2 and 82 each give '?', and z must survive as itself. The z also ends the hex escape; a
  // letter from a to f there would be read as part of \x82. C2 85 is valid UTF-8 for a control
  // character, so it gives nothing rather than '?'.
  const std::vector<Case> cases = {
      {"letters keep their case", "sSpP", {ch('s'), ch('S'), ch('p'), ch('P')}},
      {"digits and punctuation", "8&.,", {ch('8'), ch('&'), ch('.'), ch(',')}},
      {"space", " ", {ch(' ')}},
      {"Latin letters with code page 437 forms", "éÜ£", {ch('\x82'), ch('\x9A'), ch('\x9C')}},
      {"German sharp s", "ß", {ch('\xE1')}},
      {"characters without one", "€œ", {ch('?'), ch('?')}},
      {"beyond the basic plane", "\xF0\x9F\x98\x80", {ch('?')}},
      {"a lone continuation byte", "\x80", {ch('?')}},
      {"a cut character", "\xC3", {ch('?')}},
      {"a cut character, then text", "\xE2\x82z", {ch('?'), ch('?'), ch('z')}},
      {"overlong", "\xC0\xAF", {ch('?'), ch('?')}},
      {"surrogate", "\xED\xA0\x80", {ch('?'), ch('?'), ch('?')}},
      {"control characters give nothing", "\r\t\x1B\x7F\xC2\x85", {}},
      {"empty", "", {}},
  };
  // An empty key list is a real expectation here: control characters must vanish, not turn into
  // '?'.
  for (const Case& c : cases) EXPECT_EQ(show(keysForText(c.text)), show(c.keys)) << c.name;
}

// Alt with a letter or digit key is the PC's extended key; Shift changes nothing, and with
// Ctrl (AltGr on some systems) or Meta there is none, so the key's text types.
TEST(PcKeyboard, AltWithALetterOrDigit) {
  // AltNum is here to show that Num Lock does not matter, and AltMeta that Meta cancels the
  // extended key even with Alt held.
  const Modifiers AltShift{.shift = true, .alt = true}, AltMeta{.alt = true, .meta = true},
      AltNum{.alt = true, .numLock = true};
  // Letter codes follow the key's place on the keyboard, not the alphabet: q is 16, x 45 and m 50.
  // Digits follow their row, where 0 comes after 9, so 1 is 120 and 0 is 129. A character that is
  // neither, such as '-', gives nothing even with Alt alone.
  const struct {
    char character;
    Modifiers modifiers;
    std::optional<Key> game;
  } cases[] = {
      {'x', Alt, ext(45)},          {'X', AltShift, ext(45)},   {'q', Alt, ext(16)},
      {'m', AltNum, ext(50)},       {'1', Alt, ext(120)},       {'0', Alt, ext(129)},
      {'x', None, std::nullopt},    {'x', Shift, std::nullopt}, {'x', AltCtrl, std::nullopt},
      {'x', AltMeta, std::nullopt}, {'-', Alt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(keyForAltPress(c.character, c.modifiers)), show(c.game)) << c.character;
    // Without Ctrl alone, keyForLetterPress must agree with keyForAltPress on every row, including
    // those that give no key. It differs only in the Ctrl cases below.
    EXPECT_EQ(show(keyForLetterPress(c.character, c.modifiers)), show(c.game)) << c.character;
  }
  // Ctrl alone with a letter: its control character; with a digit, nothing.
  const Modifiers CtrlShift{.shift = true, .ctrl = true};
  // The control character is the letter's place in the alphabet, whatever its case: a is 1, j is
  // 10 and Z with Shift is 26. Adding Alt or Meta to Ctrl takes it away again, so that AltGr, seen
  // as Ctrl+Alt, can still type.
  const struct {
    char character;
    Modifiers modifiers;
    std::optional<Key> game;
  } ctrlCases[] = {
      {'a', Ctrl, ch(1)},
      {'g', Ctrl, ch(7)},
      {'j', Ctrl, ch(10)},
      {'Z', CtrlShift, ch(26)},
      {'1', Ctrl, std::nullopt},
      {'a', AltCtrl, std::nullopt},
      {'x', {.ctrl = true, .meta = true}, std::nullopt},
  };
  for (const auto& c : ctrlCases) {
    EXPECT_EQ(show(keyForLetterPress(c.character, c.modifiers)), show(c.game)) << c.character;
  }
}

// What a front end saw, in order: a press (key, modifiers), a letter key's press, or a
// text, each at a time.
struct Input {
  // Decides which fields count: for a text, only text and time; for a press, the modifiers and
  // time with either key or letter.
  bool isText;
  PcKey key;
  Modifiers modifiers;
  const char* text;
  std::uint32_t time;
  // Zero means an ordinary press, which is sent on with its key. Any other value sends the input
  // to letterPress, and key is then ignored.
  char letter = 0;
};
// With the default time of 0 all inputs of a case happen at the same moment, so only cases that
// set times test the echo window.
Input press(PcKey key, Modifiers modifiers = {}, std::uint32_t time = 0) {
  return Input{false, key, modifiers, "", time};
}
Input letterPress(char letter, Modifiers modifiers, std::uint32_t time = 0) {
  return Input{false, PcKey::Other, modifiers, "", time, letter};
}
Input typed(const char* text, std::uint32_t time = 0) {
  return Input{true, PcKey::Other, {}, text, time};
}

// KeyJoiner carries state from a press to the text after it. The cases fix when that text is
// dropped as an echo: it must match the character pressed, come within EchoWindowMs, be the first
// such text, and have no other press in between. Failing any of these, it types as well. A press
// that gave an extended key without Alt, such as keypad 8 with Num Lock off, leaves nothing to
// drop.
TEST(KeyJoiner, EachKeyPressedGivesOneGameKey) {
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    // The keys of the whole case in order. Inputs and keys need not pair up: a dropped echo adds
    // none, and the text "ab" adds two.
    std::vector<Key> keys;
  };
  // The window includes its end: after a press at 1000, text at 1000 + EchoWindowMs is dropped and
  // one millisecond later it types. Elapsed time has to be an unsigned 32-bit difference for the
  // clock-wrap case: 0x10 - 0xFFFFFFF0 wraps to 0x20, or 32 ms, which is inside the window, though
  // the text's time is the smaller number. Under Alt+X the text E2 89 88 is ≈, not x, so it is no
  // echo and types as 0xF7.
  const std::vector<Case> cases = {
      {"a letter: press and text", {press(PcKey::Other), typed("a")}, {ch('a')}},
      {"another layout: the key at A types q", {press(PcKey::Other), typed("q")}, {ch('q')}},
      {"Escape, with no text", {press(PcKey::Escape)}, {ch(27)}},
      {"an arrow", {press(PcKey::Up)}, {ext(72)}},
      // The keypad's digit comes from the press; its echo as text is dropped.
      {"keypad 8 with Num Lock, and its text", {press(PcKey::Keypad8, Num), typed("8")}, {ch('8')}},
      {"Shift+keypad 8, which X11 also types",
       {press(PcKey::Keypad8, Shift), typed("8")},
       {ch('8')}},
      {"Shift+keypad 8 with Num Lock, which types nothing",
       {press(PcKey::Keypad8, ShiftNum)},
       {ch('8')}},
      {"a held keypad digit",
       {press(PcKey::Keypad2, Num), typed("2"), press(PcKey::Keypad2, Num, 500), typed("2", 500)},
       {ch('2'), ch('2')}},
      {"keypad 8, then the 8 of the main keys",
       {press(PcKey::Keypad8, Num), typed("8"), press(PcKey::Other, Num), typed("8")},
       {ch('8'), ch('8')}},
      {"keypad 8 without text, then the main 8",
       {press(PcKey::Keypad8, Num), press(PcKey::Other, Num), typed("8")},
       {ch('8'), ch('8')}},
      {"text long after the keypad digit is not its echo",
       {press(PcKey::Keypad8, Num, 1000), typed("8", 1000 + KeyJoiner::EchoWindowMs + 1)},
       {ch('8'), ch('8')}},
      {"text just within the window is",
       {press(PcKey::Keypad8, Num, 1000), typed("8", 1000 + KeyJoiner::EchoWindowMs)},
       {ch('8')}},
      {"other text after a keypad digit",
       {press(PcKey::Keypad8, Num), typed("9")},
       {ch('8'), ch('9')}},
      {"only one echo is dropped",
       {press(PcKey::Keypad8, Num), typed("8"), typed("8")},
       {ch('8'), ch('8')}},
      {"the keypad point types its layout's text",
       {press(PcKey::KeypadPoint, Num), typed(",")},
       {ch(',')}},
      {"an extended key has no echo", {press(PcKey::Keypad8), typed("8")}, {ext(72), ch('8')}},
      {"text of an input method, several characters", {typed("ab")}, {ch('a'), ch('b')}},
      {"the echo across the wrap of the clock",
       {press(PcKey::Keypad8, Num, 0xFFFFFFF0u), typed("8", 0x10)},
       {ch('8')}},
      // Alt with a letter: its extended key; the text a system may type with it is an echo.
      {"Alt+X, no text", {letterPress('x', Alt)}, {ext(45)}},
      {"Alt+X and its text", {letterPress('x', Alt), typed("x")}, {ext(45)}},
      {"Alt+Shift+X and its text",
       {letterPress('x', {.shift = true, .alt = true}), typed("X")},
       {ext(45)}},
      {"Alt+X and another text for it types",
       {letterPress('x', Alt), typed("\xE2\x89\x88")},
       {ext(45), ch('\xF7')}},
      {"AltGr passing for Alt types its text",
       {letterPress('q', Alt), typed("@")},
       {ext(16), ch('@')}},
      {"Alt+X, then a letter typed",
       {letterPress('x', Alt), press(PcKey::Other), typed("y")},
       {ext(45), ch('y')}},
      {"Alt+1, then text long after",
       {letterPress('1', Alt, 0), typed("1", KeyJoiner::EchoWindowMs + 1)},
       {ext(120), ch('1')}},
      {"AltGr (Ctrl+Alt) types its text", {letterPress('q', AltCtrl), typed("@")}, {ch('@')}},
      {"a letter without Alt types its text", {letterPress('q', None), typed("q")}, {ch('q')}},
  };
  for (const Case& c : cases) {
    // A new joiner for each case, because a case may end with an echo still awaited, as when a
    // keypad digit types nothing, and that could swallow text in the next one.
    KeyJoiner joiner;
    std::vector<Key> keys;
    for (const Input& input : c.inputs) {
      // isText is tested first, since a text also has letter 0 and would otherwise pass for a
      // press of Other.
      const std::vector<Key> got =
          input.isText        ? joiner.text(input.text, input.time)
          : input.letter != 0 ? joiner.letterPress(input.letter, input.modifiers, input.time)
                              : joiner.press(input.key, input.modifiers, input.time);
      keys.insert(keys.end(), got.begin(), got.end());
    }
    // Compared once all inputs are in, so a case fixes which keys come out and their order, not
    // which input gave each one.
    EXPECT_EQ(show(keys), show(c.keys)) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick::textmode
