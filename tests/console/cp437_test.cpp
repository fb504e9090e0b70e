// The code page 437 table: glyphs of every code, and the map back.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnwick::console {
namespace {

// Checks the code page 437 table both ways: chosen codes against their glyphs, then all 256 for a
// printable glyph, then Unicode back to codes. The way back is tested from code 32 up, so the
// faces and arrows below it are checked outwards alone.
TEST(Cp437, GlyphsOfTheGamesCodesAndTheControlRange) {
  struct Case {
    int code;
    char32_t glyph;
    const char* utf8;
  };
  // 255 is the no-break space, written as bytes since it would look like a plain space here.
  const Case cases[] = {
      {0, U' ', " "},
      {1, U'\u263A', "☺"},
      {2, U'\u263B', "☻"},
      {7, U'\u2022', "•"},
      {9, U'\u25CB', "○"},
      {10, U'\u25D9', "◙"},
      {13, U'\u266A', "♪"},
      {15, U'\u263C', "☼"},
      {27, U'\u2190', "←"},
      {31, U'\u25BC', "▼"},
      {32, U' ', " "},
      {65, U'A', "A"},
      {126, U'~', "~"},
      {127, U'\u2302', "⌂"},
      {128, U'\u00C7', "Ç"},
      {157, U'\u00A5', "¥"},
      {177, U'\u2592', "▒"},
      {219, U'\u2588', "█"},
      {224, U'\u03B1', "α"},
      {248, U'\u00B0', "°"},
      {249, U'\u2219', "∙"},
      {254, U'\u25A0', "■"},
      {255, U'\u00A0', "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
    EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(c.code)), c.utf8) << "code " << c.code;
  }
}

TEST(Cp437, EveryCodeIsAPrintableGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(code));
    // Bars both control ranges, below 32 and 0x7F to 0x9F; 0xA0, the glyph of 255, is just past
    // them.
    EXPECT_FALSE(glyph < 32 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << code;
    // Code 0 shows a space as 32 does, so counting it would make 32 a repeat.
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    }
    if (code != 0 && code >= 32) {
      EXPECT_EQ(unicodeToCp437(glyph), code) << "code " << code;
    }
  }
}

TEST(Cp437, CharactersWithoutACodeBecomeQuestionMarks) {
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), '?');  // euro sign
  EXPECT_EQ(unicodeToCp437(U'\u0153'), '?');
  EXPECT_EQ(unicodeToCp437(U'\U0001F600'), '?');
  EXPECT_EQ(unicodeToCp437(U'\u03B2'), 0xE1);  // beta, the PC's sharp s
  EXPECT_EQ(unicodeToCp437(U'q'), 'q');
}

TEST(Cp437, CodeString) {
  EXPECT_EQ(codeString(177, 3), "\xB1\xB1\xB1");
  // Without a count the code is written once.
  EXPECT_EQ(codeString(65), "A");
}

}  // namespace
}  // namespace tarnwick::console
