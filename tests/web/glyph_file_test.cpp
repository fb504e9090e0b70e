// The page's font form: Debian's console font through it glyph for glyph, the bit order of
// a row, and the sizes it refuses.
#include "frontends/web/glyph_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontends/textmode/psf_font.h"

namespace tarnwick::web {
namespace {

TEST(GlyphFile, DebiansFontComesBackGlyphForGlyph) {
  const textmode::Cp437Load load = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  ASSERT_TRUE(load.glyphs) << load.error;
  const std::vector<std::uint8_t> file = glyphFileOf(*load.glyphs);
  ASSERT_EQ(file.size(), 256u * 16u);
  const std::optional<textmode::Cp437Glyphs> back = glyphsOfFile(file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 8);
  ASSERT_EQ(back->height(), 16);
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < 16; ++y) {
      ASSERT_EQ(back->row(static_cast<std::uint8_t>(code), y),
                load.glyphs->row(static_cast<std::uint8_t>(code), y))
          << "code " << code << " row " << y;
    }
  }
}

TEST(GlyphFile, TheLeftmostPixelIsTheTopBit) {
  std::vector<std::uint64_t> rows(256 * 2, 0);
  rows[65 * 2 + 0] = 0b0000'0001;  // code 65, row 0: the leftmost pixel
  rows[65 * 2 + 1] = 0b1000'0011;  // row 1: the two leftmost and the rightmost
  const std::vector<std::uint8_t> file = glyphFileOf(textmode::Cp437Glyphs(8, 2, rows));
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(file[130], 0x80);
  EXPECT_EQ(file[131], 0xC1);
  EXPECT_EQ(file[0], 0x00);
}

TEST(GlyphFile, SizesThatAreNoFontAreRefused) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{255}, std::size_t{4097}, std::size_t{256 * 65}}) {
    EXPECT_FALSE(glyphsOfFile(std::vector<std::uint8_t>(size, 0))) << size << " bytes";
  }
  EXPECT_TRUE(glyphsOfFile(std::vector<std::uint8_t>(256 * 64, 0)));
  EXPECT_TRUE(glyphFileOf(textmode::Cp437Glyphs(9, 16, {})).empty()) << "a font 9 pixels wide";
  EXPECT_TRUE(glyphFileOf(textmode::Cp437Glyphs(8, 65, {})).empty()) << "a font 65 rows high";
}

}  // namespace
}  // namespace tarnwick::web
