// PSF fonts: Debian's console font, small fonts of both versions made here, and damaged
// files of every kind, which must give a reason and never a crash.
#include "frontends/textmode/psf_font.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "console/cp437.h"
#include "console/quoted_text.h"
#include "textmode/psf_builder.h"

namespace tarnwick::textmode {
namespace {

using testing::Bytes;
using testing::TableEntry;

// Row bits as Cp437Glyphs gives them (pixel x is bit x) from a font row byte (pixel 0 is
// the top bit).
std::uint64_t fromFontByte(std::uint8_t byte) {
  std::uint64_t bits = 0;
  for (int x = 0; x < 8; ++x) {
    // The order of the bits is mirrored. The font byte 0x10 has only pixel 3 lit, since 7 - 3 = 4
    // is its set bit, and it becomes 0x08, which is bit 3.
    if ((byte >> (7 - x)) & 1) bits |= std::uint64_t{1} << x;
  }
  return bits;
}

// Gathers a whole glyph, top row first, so that one comparison covers its height as well as its
// pixels.
std::vector<std::uint64_t> rowsOf(const Cp437Glyphs& glyphs, std::uint8_t code) {
  std::vector<std::uint64_t> rows;
  for (int y = 0; y < glyphs.height(); ++y) rows.push_back(glyphs.row(code, y));
  return rows;
}

// Takes the drawing as it stands in a font file, one byte for each row from the top, so it suits
// only glyphs 8 pixels wide.
std::vector<std::uint64_t> expectedRows(std::initializer_list<std::uint8_t> fontBytes) {
  std::vector<std::uint64_t> rows;
  for (std::uint8_t byte : fontBytes) rows.push_back(fromFontByte(byte));
  return rows;
}

// A table that gives glyph g the code page 437 character of code 255 - g, so that a
// parser that took the glyph index for the code would draw every code wrong. Code 0 is a
// space like code 32: both are on the glyph of 32, the first of the two.
std::size_t reversedGlyphOf(int code) {
  // Code 65 is on glyph 190 and code 255 on glyph 0. Code 0 goes to glyph 223, as code 32 does:
  // glyph 255 holds a space too, but comes later in the table.
  return static_cast<std::size_t>(255 - (code == 0 ? 32 : code));
}

// `glyphs` must be at least 256, because the loop fills the first 256 entries whatever the size.
// Entries beyond them stay empty, for the caller to use or leave.
std::vector<TableEntry> reversedCp437Table(std::size_t glyphs) {
  std::vector<TableEntry> table(glyphs);
  for (int g = 0; g < 256; ++g) {
    table[static_cast<std::size_t>(g)].singles =
        std::u32string(1, console::cp437ToUnicode(static_cast<std::uint8_t>(255 - g)));
  }
  return table;
}

// Reads the font installed on the system, so the result depends on that file being there. The
// first assertion ends the test before empty glyphs are used.
TEST(PsfFont, DebiansDefaultFontCoversEveryCode) {
  const Cp437Load load = loadCp437Glyphs(DefaultFontPath);
  ASSERT_TRUE(load.glyphs) << load.error << " (install console-data)";
  const Cp437Glyphs& glyphs = *load.glyphs;
  EXPECT_EQ(glyphs.width(), 8);
  EXPECT_EQ(glyphs.height(), 16);
  EXPECT_TRUE(glyphs.missingCodes().empty()) << glyphs.describeMissing();

  struct Known {
    std::uint8_t code;
    std::vector<std::uint64_t> rows;
  };
  const std::vector<std::uint64_t> blank(16, 0);
  // Only the rows of 'A' and of 177 change when their bits are mirrored: 0x10 turns into 0x08 and
  // 0x55 into 0xAA. The other drawings are symmetric and check the choice of glyph alone, so keep
  // one of those two when changing this list.
  const Known known[] = {
      {219, std::vector<std::uint64_t>(16, 0xFF)},  // full block
      {32, blank},
      {0, blank},
      {255, blank},  // no-break space
      {'A', expectedRows(
                {0, 0, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0})},
      {1, expectedRows({0, 0, 0x7e, 0x81, 0xa5, 0x81, 0x81, 0xbd, 0x99, 0x81, 0x81, 0x7e, 0, 0, 0,
                        0})},  // smiling face
      {177, expectedRows({0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa,
                          0x55, 0xaa, 0x55, 0xaa})},  // medium shade, the pit's walls
      {220, expectedRows({0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                          0xff})},                                // lower half block
      {179, std::vector<std::uint64_t>(16, fromFontByte(0x18))},  // light vertical line
  };
  for (const Known& k : known) {
    EXPECT_EQ(rowsOf(glyphs, k.code), k.rows) << "code " << int(k.code);
  }
  // Pixel order: the top bit of a font byte is the leftmost pixel.
  EXPECT_FALSE(glyphs.lit('A', 0, 3));
  EXPECT_TRUE(glyphs.lit('A', 2, 3));  // 0x38 = ..###...
  EXPECT_FALSE(glyphs.lit('A', 1, 3));
}

TEST(PsfFont, Psf1GlyphsComeThroughTheUnicodeTable) {
  for (const bool glyphs512 : {false, true}) {
    // The font needs one entry per glyph. With 512 glyphs the upper 256 entries stay empty, so the
    // expected glyph of a code is the same in both rounds.
    std::vector<TableEntry> table = reversedCp437Table(glyphs512 ? 512 : 256);
    // A sequence that holds 'A' must not give glyph 0 to 'A', whose single entry is on
    // glyph 255 - 'A'.
    table[0].sequences.push_back(U"A\u0301");
    const PsfLoad load = PsfFont::parse(testing::psf1(14, glyphs512, table));
    ASSERT_TRUE(load.font) << load.error;
    EXPECT_EQ(load.font->version(), 1);
    EXPECT_EQ(load.font->width(), 8);
    EXPECT_EQ(load.font->height(), 14);
    EXPECT_EQ(load.font->glyphCount(), glyphs512 ? 512u : 256u);
    EXPECT_EQ(load.font->glyphFor(U'A'), 255u - 'A');
    // U+0301 occurs only inside the sequence, and a sequence gives none of its characters a glyph.
    EXPECT_EQ(load.font->glyphFor(U'\u0301'), std::nullopt);

    // From here the whole way is checked, from code to character to glyph to rows. Code 65 must
    // show glyph 190, whose row 0 is the font byte 190, or 0xBE, and reads as 0x7D once mirrored.
    const Cp437Load glyphs = cp437GlyphsOf(*load.font);
    ASSERT_TRUE(glyphs.glyphs) << glyphs.error;
    EXPECT_TRUE(glyphs.glyphs->missingCodes().empty()) << glyphs.glyphs->describeMissing();
    for (int code = 0; code < 256; ++code) {
      const Bytes rows = testing::patternGlyph(reversedGlyphOf(code), 14, 1);
      for (int y = 0; y < 14; ++y) {
        ASSERT_EQ(glyphs.glyphs->row(static_cast<std::uint8_t>(code), y), fromFontByte(rows[y]))
            << "code " << code << " row " << y;
      }
    }
  }
}

// Covers what the PSF1 fonts above do not have: a width that is no multiple of 8, a glyph count
// other than 256 or 512, and a code point that does not fit in 16 bits.
TEST(PsfFont, Psf2WideGlyphsAndUtf8Table) {
  // 10 pixels wide: two bytes a row, pixels 8 and 9 in the second byte's top bits.
  std::vector<TableEntry> table = reversedCp437Table(300);
  table[256].singles = U"\U0001F600";  // beyond the basic plane
  table[257].singles = U"A";           // 'A' again: the first glyph keeps it
  // The second sequence is a single character long. It must still count as a sequence and not as
  // an entry for that character.
  table[258].sequences = {U"e\u0301", U"\u0416"};
  const PsfLoad load = PsfFont::parse(testing::psf2(10, 12, 300, table));
  ASSERT_TRUE(load.font) << load.error;
  const PsfFont& font = *load.font;
  EXPECT_EQ(font.version(), 2);
  EXPECT_EQ(font.width(), 10);
  EXPECT_EQ(font.bytesPerRow(), 2);
  EXPECT_EQ(font.glyphCount(), 300u);
  EXPECT_EQ(font.glyphFor(U'\U0001F600'), 256u);
  EXPECT_EQ(font.glyphFor(U'A'), 255u - 'A');
  EXPECT_EQ(font.glyphFor(U'\u0416'), std::nullopt);  // only inside a sequence
  // The last glyph must be whole: 12 rows of 2 bytes are 24.
  EXPECT_EQ(font.glyph(299).size(), 24u);

  const Cp437Load glyphs = cp437GlyphsOf(font);
  ASSERT_TRUE(glyphs.glyphs) << glyphs.error;
  EXPECT_EQ(glyphs.glyphs->width(), 10);
  for (int code = 0; code < 256; ++code) {
    const Bytes rows = testing::patternGlyph(reversedGlyphOf(code), 12, 2);
    for (int y = 0; y < 12; ++y) {
      // Only the top two bits of the second byte are pixels; the other six are padding that
      // patternGlyph fills all the same. Code 1 is on glyph 254, whose row 1 is 254 + 37 = 291,
      // the bytes 0x23 and 0x01. That 0x01 is padding and must not show up in the row, hence the
      // mask. The shift by 8 puts pixels 8 and 9 into bits 8 and 9.
      const std::uint64_t wanted =
          fromFontByte(rows[2 * y]) | (fromFontByte(rows[2 * y + 1] & 0xC0) << 8);
      ASSERT_EQ(glyphs.glyphs->row(static_cast<std::uint8_t>(code), y), wanted)
          << "code " << code << " row " << y;
    }
  }
}

TEST(PsfFont, GzipCompressedFontsReadAsThePlainOnes) {
  const Bytes plain1 = testing::psf1(16, false, reversedCp437Table(256));
  const Bytes plain2 = testing::psf2(8, 16, 256, reversedCp437Table(256));
  for (const Bytes* plain : {&plain1, &plain2}) {
    const PsfLoad a = PsfFont::parse(*plain);
    // The same call takes both forms, so parse has to tell from the bytes alone that they are
    // compressed.
    const PsfLoad b = PsfFont::parse(testing::gzip(*plain));
    ASSERT_TRUE(a.font) << a.error;
    ASSERT_TRUE(b.font) << b.error;
    EXPECT_EQ(a.font->version(), b.font->version());
    for (std::size_t g = 0; g < 256; ++g) {
      // The glyphs come as spans, which have no == of their own, so their contents are compared
      // element by element.
      ASSERT_TRUE(std::ranges::equal(a.font->glyph(g), b.font->glyph(g))) << "glyph " << g;
    }
    EXPECT_EQ(b.font->glyphFor(U'A'), 255u - 'A');
  }
}

TEST(PsfFont, MissingGlyphsAreListedAndShownByAStandIn) {
  // A font of ASCII only, glyph g for character g, with or without a U+FFFD glyph.
  struct Case {
    const char* name;
    bool replacementGlyph;
    std::size_t standIn;
  };
  // The replacement glyph wins when the font has one. Without it the glyph of '?' stands in, which
  // is glyph 63 here because each character sits on the glyph of its own number.
  for (const Case c : {Case{"with U+FFFD", true, 200}, Case{"with '?' only", false, '?'}}) {
    std::vector<TableEntry> table(256);
    for (int g = 32; g < 127; ++g)
      table[static_cast<std::size_t>(g)].singles = std::u32string(1, char32_t(g));
    if (c.replacementGlyph) table[200].singles = U"\uFFFD";
    const PsfLoad font = PsfFont::parse(testing::psf2(8, 8, 256, table));
    ASSERT_TRUE(font.font) << font.error;
    const Cp437Load glyphs = cp437GlyphsOf(*font.font);
    ASSERT_TRUE(glyphs.glyphs) << glyphs.error;
    std::vector<std::uint8_t> missing;
    // The missing codes are expected in ascending order, the 31 below the space and then the 129
    // from 127 up.
    for (int code = 1; code < 32; ++code) missing.push_back(static_cast<std::uint8_t>(code));
    for (int code = 127; code < 256; ++code) missing.push_back(static_cast<std::uint8_t>(code));
    EXPECT_EQ(glyphs.glyphs->missingCodes(), missing) << c.name;  // code 0 is a space
    EXPECT_EQ(glyphs.glyphs->describeMissing(), "codes 1-31, 127-255") << c.name;
    const Bytes standIn = testing::patternGlyph(c.standIn, 8, 1);
    for (std::uint8_t code : {1, 176, 255}) {
      EXPECT_EQ(glyphs.glyphs->row(code, 3), fromFontByte(standIn[3]))
          << c.name << " " << int(code);
    }
  }
}

TEST(PsfFont, DescribesMissingCodesInRuns) {
  std::vector<TableEntry> table = reversedCp437Table(256);
  // Code c has its only entry on glyph 255 - c, so clearing that entry makes just this code
  // missing. The codes are chosen to give a lone code, a run of three and another lone code.
  for (int code : {1, 3, 4, 5, 200}) table[static_cast<std::size_t>(255 - code)].singles.clear();
  const PsfLoad font = PsfFont::parse(testing::psf1(8, false, table));
  ASSERT_TRUE(font.font) << font.error;
  const Cp437Load glyphs = cp437GlyphsOf(*font.font);
  ASSERT_TRUE(glyphs.glyphs) << glyphs.error;
  EXPECT_EQ(glyphs.glyphs->describeMissing(), "codes 1, 3-5, 200");

  // With a single code missing the text uses the singular "code".
  table = reversedCp437Table(256);
  table[255 - 7].singles.clear();
  const PsfLoad one = PsfFont::parse(testing::psf1(8, false, table));
  ASSERT_TRUE(one.font);
  EXPECT_EQ(cp437GlyphsOf(*one.font).glyphs->describeMissing(), "code 7");
}

// The table is optional in a font, so parsing succeeds without one. Only the step to code page 437
// fails, as nothing then says which character a glyph shows.
TEST(PsfFont, AFontWithoutUnicodeTableLoadsButGivesNoCp437Glyphs) {
  for (const Bytes& bytes : {testing::psf1(16, false, {}), testing::psf2(8, 16, 256, {})}) {
    const PsfLoad font = PsfFont::parse(bytes);
    ASSERT_TRUE(font.font) << font.error;
    EXPECT_FALSE(font.font->hasUnicodeTable());
    EXPECT_EQ(font.font->glyphFor(U'A'), std::nullopt);
    const Cp437Load glyphs = cp437GlyphsOf(*font.font);
    EXPECT_FALSE(glyphs.glyphs);
    EXPECT_NE(glyphs.error.find("no Unicode table"), std::string::npos) << glyphs.error;
  }
}

// ---------------------------------------------------------------------------------------
// Damaged files.

Bytes withLe32(Bytes bytes, std::size_t at, std::uint32_t value) {
  // Writes the least significant byte first, as the PSF2 header is laid out. The offsets used
  // below are 4 for the version, 8 for the header size, 12 for the flags, 16 for the glyph count,
  // 20 for the bytes per glyph, 24 for the height and 28 for the width. `bytes` is a copy, so one
  // font can serve many cases, and it must reach at least to at + 4.
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

// `drop` must not exceed the size, or the unsigned subtraction wraps round to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

TEST(PsfFont, DamagedFilesGiveAReason) {
  const Bytes psf1 = testing::psf1(16, false, reversedCp437Table(256));
  const Bytes psf2 = testing::psf2(8, 16, 256, reversedCp437Table(256));
  const Bytes psf2NoTable = testing::psf2(8, 16, 4, {});
  // A PSF2 font of one glyph whose table entry is `entry` (then its 0xFF).
  auto oneGlyphTable = [](std::initializer_list<std::uint8_t> entry) {
    // One empty entry still makes the table non-empty, so the header's table flag is set; an empty
    // list would leave it clear.
    Bytes bytes = testing::psf2(8, 1, 1, {TableEntry{}});
    bytes.pop_back();  // the 0xFF of the empty entry
    bytes.insert(bytes.end(), entry);
    // This 0xFF also follows entries that stop inside a character. After 0xE2 0x96 a third byte is
    // due, and the parser meets the separator in its place.
    bytes.push_back(0xFF);
    return bytes;
  };
  // Mode 0x02 announces a table and 256 glyphs. At 16 bytes each they need the 4096 bytes named in
  // the expected reason.
  const Bytes psf1Header = {0x36, 0x04, 0x02, 16};
  const Bytes psf1Mode512NoData = {0x36, 0x04, 0x01, 16};
  // One byte over the limit. It is used both as it is and compressed, so the limit is tested on
  // the input and on what comes out of decompression.
  const Bytes zeros(PsfFont::MaxBytes + 1, 0);
  const Bytes gz = testing::gzip(psf2);
  Bytes gzDamaged = gz;
  // The first 10 bytes are the gzip header and stay intact, so the data is still taken for gzip
  // and the damage falls on the compressed stream.
  for (std::size_t i = 10; i < 40; ++i) gzDamaged[i] ^= 0x5A;

  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // Each case should break one thing, so that the reason belongs to it. A width of 65 needs (65 +
  // 7) / 8 = 9 bytes a row, so the glyph size is set to 9 * 16 as well, or the mismatch could be
  // reported instead. In the PSF1 font the header and glyphs end at 4 + 4096, which leaves no
  // entry of the table. Dropping the last 2 bytes takes away the final 0xFFFF, so 255 of 256
  // entries are complete.
  const std::vector<Case> cases = {
      {"empty", {}, "not a PSF font"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PSF font"},
      {"one byte of the PSF1 magic", {0x36}, "not a PSF font"},
      {"PSF1 header cut short", {0x36, 0x04, 0x02}, "PSF1 header cut short"},
      {"PSF1 glyph height 0", {0x36, 0x04, 0x00, 0}, "height is 0"},
      {"PSF1 glyph height 255", {0x36, 0x04, 0x00, 255}, "larger than"},
      {"PSF1 header only", psf1Header, "256 glyphs need 4096 bytes, the file has 0"},
      {"PSF1 of 512 glyphs without them", psf1Mode512NoData, "512 glyphs need"},
      {"PSF1 glyph data cut short", Bytes(psf1.begin(), psf1.begin() + 4 + 4095), "glyphs need"},
      {"PSF1 table missing", Bytes(psf1.begin(), psf1.begin() + 4 + 4096), "ends early, after 0"},
      {"PSF1 table cut short", cut(psf1, 2), "ends early, after 255 of 256"},
      {"PSF1 table cut in a code point", cut(psf1, 1), "ends early"},
      {"PSF2 header cut short", Bytes(psf2.begin(), psf2.begin() + 31), "PSF2 header cut short"},
      {"PSF2 version 1", withLe32(psf2, 4, 1), "version 1"},
      {"PSF2 header size 16", withLe32(psf2, 8, 16), "header size 16"},
      {"PSF2 header size past the end", withLe32(psf2, 8, 0xFFFFFFF0), "does not fit"},
      {"PSF2 no glyphs", withLe32(psf2NoTable, 16, 0), "no glyphs"},
      {"PSF2 width 0", withLe32(withLe32(psf2NoTable, 28, 0), 20, 0), "size is 0"},
      {"PSF2 height 0", withLe32(withLe32(psf2NoTable, 24, 0), 20, 0), "size is 0"},
      {"PSF2 width 65", withLe32(withLe32(psf2NoTable, 28, 65), 20, 9 * 16), "larger than"},
      {"PSF2 height 4 billion", withLe32(psf2NoTable, 24, 0xFFFFFFFF), "larger than"},
      {"PSF2 glyph size not width x height", withLe32(psf2NoTable, 20, 17), "does not match"},
      {"PSF2 glyph size overflowing", withLe32(psf2NoTable, 20, 0x80000000), "does not match"},
      {"PSF2 4 billion glyphs", withLe32(psf2NoTable, 16, 0xFFFFFFFF), "glyphs need"},
      {"PSF2 glyph data cut short", Bytes(psf2.begin(), psf2.begin() + 32 + 100), "glyphs need"},
      {"PSF2 table flag without a table", withLe32(psf2NoTable, 12, 1), "ends early, after 0 of 4"},
      {"PSF2 table cut short", cut(psf2, 1), "ends early, after 255 of 256"},
      {"PSF2 table cut in a sequence", cut(testing::psf2(8, 1, 1, {{U"", {U"ab"}}}), 1),
       "ends early"},
      {"UTF-8 overlong", oneGlyphTable({0xC0, 0x80}), "malformed UTF-8"},
      {"UTF-8 lone continuation byte", oneGlyphTable({0x80}), "malformed UTF-8"},
      {"UTF-8 surrogate", oneGlyphTable({0xED, 0xA0, 0x80}), "malformed UTF-8"},
      {"UTF-8 past U+10FFFF", oneGlyphTable({0xF4, 0x90, 0x80, 0x80}), "malformed UTF-8"},
      {"UTF-8 lead before the separator", oneGlyphTable({0xE2, 0x96}), "malformed UTF-8"},
      {"UTF-8 cut by the end of the file", cut(oneGlyphTable({0xE2, 0x96}), 1), "malformed UTF-8"},
      {"gzip cut short", cut(gz, gz.size() / 2), "compressed data ends early"},
      {"gzip header only", Bytes(gz.begin(), gz.begin() + 10), "compressed data ends early"},
      {"gzip damaged", gzDamaged, "damaged compressed data"},
      {"gzip of a text", testing::gzip({'h', 'i'}), "not a PSF font"},
      {"gzip bomb", testing::gzip(zeros), "decompresses to more than"},
      {"larger than a font can be", zeros, "larger than"},
  };
  for (const Case& c : cases) {
    const PsfLoad load = PsfFont::parse(c.bytes);
    EXPECT_FALSE(load.font) << c.name;
    // Looks for a part of the message, so its wording may change around the expected words but not
    // within them.
    EXPECT_NE(load.error.find(c.reason), std::string::npos)
        << c.name << ": \"" << load.error << "\" lacks \"" << c.reason << "\"";
  }
}

TEST(PsfFont, EveryCutOfAFontIsRefused) {
  // A font with a table that ends in its last byte: any shorter file lacks part of it.
  std::vector<TableEntry> table(16);
  for (std::size_t g = 0; g < 16; ++g) {
    table[g].singles = std::u32string(1, char32_t(0x2500 + g));
    table[g].sequences = {U"a\u0300"};
  }
  // The PSF1 font has 4 + 256 * 6 + 256 * 4 = 2564 bytes. The PSF2 font has a header of 32, 16
  // glyphs of 12 bytes and 16 entries of 8, together 352. Small fonts keep it quick to try every
  // length.
  const Bytes fonts[] = {testing::psf1(6, false, reversedCp437Table(256)),
                         testing::psf2(12, 6, 16, table)};
  for (const Bytes& font : fonts) {
    // The uncut font must load, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(PsfFont::parse(font).font);
    for (std::size_t length = 0; length < font.size(); ++length) {
      const PsfLoad load = PsfFont::parse(std::span(font).first(length));
      ASSERT_FALSE(load.font) << "cut at " << length;
      ASSERT_FALSE(load.error.empty()) << "cut at " << length;
    }
    // The cuts include those that take only part of the gzip trailer, where the compressed data
    // itself is complete but its checksum and length are not.
    const Bytes gz = testing::gzip(font);
    for (std::size_t length = 0; length < gz.size(); ++length) {
      ASSERT_FALSE(PsfFont::parse(std::span(gz).first(length)).font) << "gzip cut at " << length;
    }
  }
}

TEST(PsfFont, DamagedBytesAnywhereGiveAFontOrAReason) {
  // Random bytes changed in fonts of both kinds, plain and compressed: each load either
  // succeeds, with every glyph readable, or says why. The sanitizer build catches a read
  // out of bounds.
  std::vector<TableEntry> table = reversedCp437Table(256);
  table[3].sequences = {U"a\u0300"};
  const Bytes fonts[] = {testing::psf1(8, false, table), testing::psf2(9, 8, 256, table)};
  // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
  // repeated.
  std::mt19937 random(437);
  int loaded = 0, refused = 0;
  for (const Bytes& font : fonts) {
    for (int round = 0; round < 1500; ++round) {
      Bytes bytes = round % 3 == 0 ? testing::gzip(font) : font;
      // One to four changes. Those with an even k fall in the first 40 bytes, so a round with a
      // single change hits the start of the file and a round with four splits them two and two.
      const int changes = 1 + round % 4;
      for (int k = 0; k < changes; ++k) {
        // Mostly in the header and the table, where the sizes and counts are.
        const std::size_t at = k % 2 == 0 ? random() % std::min<std::size_t>(bytes.size(), 40)
                                          : random() % bytes.size();
        // The new value can equal the old one, so a round may leave the font as it was.
        bytes[at] = static_cast<std::uint8_t>(random());
      }
      const PsfLoad load = PsfFont::parse(bytes);
      if (!load.font) {
        ASSERT_FALSE(load.error.empty());
        ++refused;
        continue;
      }
      ++loaded;
      const auto glyphBytes =
          static_cast<std::size_t>(load.font->bytesPerRow() * load.font->height());
      for (std::size_t g = 0; g < load.font->glyphCount(); ++g) {
        const std::span<const std::uint8_t> glyph = load.font->glyph(g);
        ASSERT_EQ(glyph.size(), glyphBytes);
        // The comparison holds for any glyph. What matters is that counting reads every byte of
        // the span, so that a span reaching outside the font's data is noticed.
        ASSERT_LE(std::ranges::count(glyph, 0xFF), static_cast<std::ptrdiff_t>(glyphBytes));
      }
      const Cp437Load glyphs = cp437GlyphsOf(*load.font);
      // A font that still has its table must give glyphs, however many codes are missing. Damage
      // to the flags can switch the table off, and then a refusal is right.
      ASSERT_TRUE(glyphs.glyphs || !load.font->hasUnicodeTable());
    }
  }
  // Both outcomes happen, or the damage did not reach what matters.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(refused, 100);
}

// ---------------------------------------------------------------------------------------
// Files.

class PsfFontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this has to be an array of its own and not
    // a pointer to the literal. Each test gets a new folder.
    char pattern[] = "/tmp/psf_font_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PsfFontFile, ReadsAFileAndNamesItInErrors) {
  const std::filesystem::path path = dir_ / "font.psf.gz";
  const Bytes bytes = testing::gzip(testing::psf2(8, 16, 256, reversedCp437Table(256)));
  // The stream is a temporary that is destroyed at the end of the statement, which flushes and
  // closes the file before it is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const Cp437Load load = loadCp437Glyphs(path);
  ASSERT_TRUE(load.glyphs) << load.error;
  EXPECT_TRUE(load.glyphs->missingCodes().empty());

  const std::filesystem::path damaged = dir_ / "damaged.psf";
  // Two bytes are enough to be recognised as PSF1 but not to fill its header of 4.
  std::ofstream(damaged, std::ios::binary) << "\x36\x04";
  const PsfLoad bad = PsfFont::load(damaged);
  EXPECT_FALSE(bad.font);
  EXPECT_EQ(bad.error, "font " + console::quoteName(damaged) + ": PSF1 header cut short");

  const std::filesystem::path plain = dir_ / "plain.psf";
  const Bytes noTable = testing::psf1(16, false, {});
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(noTable.data()),
             static_cast<std::streamsize>(noTable.size()));
  const Cp437Load noGlyphs = loadCp437Glyphs(plain);
  EXPECT_FALSE(noGlyphs.glyphs);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the message begins with this text; more may follow it.
  EXPECT_EQ(noGlyphs.error.rfind(
                "font " + console::quoteName(plain) + ": the font has no Unicode table", 0),
            0u)
      << noGlyphs.error;
}

TEST_F(PsfFontFile, RefusesWhatIsNotARegularFontFileWithoutBlocking) {
  const std::filesystem::path fifo = dir_ / "fifo";
  // Nobody writes to this pipe, so an ordinary blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path big = dir_ / "big";
  std::ofstream{big}.close();
  // Resizing sets the length without writing the contents, but the file must exist first, hence
  // the stream opened and closed above.
  std::filesystem::resize_file(big, PsfFont::MaxBytes + 1);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  const Case cases[] = {
      {dir_ / "absent.psf", "No such file or directory"},
      {dir_, "not a regular file"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {big, "larger than"},
  };
  for (const Case& c : cases) {
    const PsfLoad load = PsfFont::load(c.path);
    EXPECT_FALSE(load.font) << c.path;
    // The path must lead the message for each kind of refusal, whether the file cannot be opened,
    // is of the wrong kind or is too large.
    EXPECT_EQ(load.error.rfind("font " + console::quoteName(c.path) + ": ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << load.error;
  }
}

}  // namespace
}  // namespace tarnwick::textmode
