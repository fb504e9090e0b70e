// The 4:3 picture: where it goes in the window, crisp rows, and changed parts scaled alike.
#include "frontends/textmode/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>

namespace tarnwick::textmode {
namespace {

TEST(PictureLayout, TheLargestWholeScaleOfTheBoxFitsCentred) {
  struct Case {
    int width, height;
    PictureLayout layout;
  };
  const Case cases[] = {
      {640, 480, {1, {0, 0, 640, 480}}},
      {1280, 960, {2, {0, 0, 1280, 960}}},
      {1279, 960, {1, {319, 240, 640, 480}}},  // one pixel short of scale 2
      {1920, 1080, {2, {320, 60, 1280, 960}}},
      {3840, 2160, {4, {640, 120, 2560, 1920}}},
      {1000, 700, {1, {180, 110, 640, 480}}},
      {2000, 500, {1, {680, 10, 640, 480}}},  // bars left and right
      // Below one box: shrunk, still 4:3.
      {320, 240, {0, {0, 0, 320, 240}}},
      {400, 240, {0, {40, 0, 320, 240}}},
      {639, 1000, {0, {0, 260, 639, 479}}},
      {1, 1, {0, {0, 0, 1, 1}}},
      {0, -5, {0, {0, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitPicture(c.width, c.height, 640), c.layout) << c.width << "x" << c.height;
  }
  // A 9-dot font's 720 x 400 keeps 4:3 as well.
  EXPECT_EQ(fitPicture(1920, 1080, 720), (PictureLayout{2, {240, 0, 1440, 1080}}));
}

TEST(PictureLayout, TheLargestBoxFitsCentredAtAnyScale) {
  struct Case {
    int width, height;
    PictureLayout layout;
  };
  const Case cases[] = {
      {640, 480, {1, {0, 0, 640, 480}}},
      {1280, 960, {2, {0, 0, 1280, 960}}},
      {1279, 960, {1, {0, 0, 1279, 959}}},    // no longer half the size for a pixel short
      {1920, 922, {1, {345, 0, 1230, 922}}},  // a maximised browser: bars left and right
      {1366, 622, {1, {268, 0, 830, 622}}},
      {1170, 2400, {1, {0, 761, 1170, 877}}},  // a phone upright: bars above and below
      {3840, 2160, {4, {480, 0, 2880, 2160}}},
      {320, 240, {0, {0, 0, 320, 240}}},
      {1, 1, {0, {0, 0, 1, 1}}},
      {0, -5, {0, {0, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(largestPicture(c.width, c.height, 640), c.layout) << c.width << "x" << c.height;
  }
  // Laid out in itself a box stays whole: the page makes its canvas the box, and the canvas
  // is laid out again.
  for (int width = 1; width <= 2000; width += 7) {
    for (int height = 1; height <= 2000; height += 13) {
      const PixelRect box = largestPicture(width, height, 640).box;
      ASSERT_EQ(largestPicture(box.width, box.height, 640).box,
                (PixelRect{0, 0, box.width, box.height}))
          << width << "x" << height;
      // 4:3 within a pixel, and no 4:3 box a pixel taller fits.
      ASSERT_LE(std::abs(3 * box.width - 4 * box.height), 3) << width << "x" << height;
      ASSERT_TRUE(box.height == height || (4 * (box.height + 1) + 2) / 3 > width)
          << width << "x" << height;
    }
  }
}

// A picture of random colours from a small set, so that neighbouring rows often differ.
std::vector<std::uint32_t> randomPicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  const std::uint32_t colours[] = {0xFF000000, 0xFFAA5500, 0xFFFFFFFF, 0xFF5555FF};
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width * height));
  for (std::uint32_t& p : picture) p = colours[random() % 4];
  return picture;
}

// Whether each channel of `c` lies between those of `a` and `b`.
bool between(std::uint32_t c, std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = (c >> shift) & 0xFF, lo = std::min((a >> shift) & 0xFF, (b >> shift) & 0xFF),
              hi = std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF);
    if (x < lo || x > hi) return false;
  }
  return true;
}

TEST(PictureScaler, RowsAreCrispButWhereTwoPictureRowsMeet) {
  for (const int scale : {1, 2, 3, 4}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const int width = 640 * scale, height = 480 * scale;
    PictureScaler scaler(640, 400);
    scaler.resize(width, height);
    const std::vector<std::uint32_t> picture = randomPicture(640, 400, 7);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0);
    EXPECT_EQ(scaler.scale(picture, {0, 0, 640, 400}, out), (PixelRect{0, 0, width, height}));
    auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y * width + x)]; };
    auto source = [&](int x, int row) {
      return picture[static_cast<std::size_t>(row * 640 + x / scale)];
    };
    std::vector<int> mixedAt(400, 0);  // mixed output rows by the picture row above them
    int crisp = 0;
    for (int y = 0; y < height; ++y) {
      const int centre = std::min(399, static_cast<int>((y + 0.5) * 400 / height));
      bool isCrisp = false;
      for (const int row : {centre - 1, centre, centre + 1}) {
        if (row < 0 || row >= 400) continue;
        bool same = true;
        for (int x = 0; x < width && same; ++x) same = at(x, y) == source(x, row);
        isCrisp = isCrisp || same;
      }
      if (isCrisp) {
        ++crisp;
        continue;
      }
      // A mixed row lies between two neighbouring picture rows in every pixel.
      bool found = false;
      for (const int row : {centre - 1, centre}) {
        if (row < 0 || row + 1 >= 400 || found) continue;
        bool inside = true;
        for (int x = 0; x < width && inside; ++x)
          inside = between(at(x, y), source(x, row), source(x, row + 1));
        if (inside) ++mixedAt[static_cast<std::size_t>(row)], found = true;
      }
      EXPECT_TRUE(found) << "output row " << y << " is neither a picture row nor between two";
    }
    // At most two output rows soften each edge between picture rows; from scale 2 up most
    // rows are crisp.
    EXPECT_LE(*std::max_element(mixedAt.begin(), mixedAt.end()), 2);
    if (scale >= 2) {
      EXPECT_GE(crisp, height / 2);
    }
    // Columns are exact: each picture pixel is `scale` output pixels wide.
    for (int x = 0; x < width; ++x) ASSERT_EQ(at(x, 0), source(x, 0));
  }
}

TEST(PictureScaler, TheLargestFitGivesEachPicturePixelWholeOutputPixelsAndBlendsNone) {
  // A picture whose every pixel names its own column and row, so that an output pixel
  // tells which it copies, and a blend of two shows as a pixel off its row or column.
  std::vector<std::uint32_t> picture(640 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      picture[static_cast<std::size_t>(y * 640 + x)] =
          0xFF000000u | static_cast<std::uint32_t>(y << 10 | x);
  // A maximised browser, a phone upright at 3 device pixels a CSS pixel, the same on its
  // side, whole multiples, and a window smaller than the picture.
  for (const auto& [width, height] :
       {std::pair{1230, 922}, {1170, 877}, {1448, 1086}, {640, 480}, {1280, 960}, {500, 375}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    PictureScaler scaler(640, 400, PictureFit::Largest);
    scaler.resize(width, height);
    ASSERT_EQ(scaler.layout().box, (PixelRect{0, 0, width, height}));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0);
    EXPECT_EQ(scaler.scale(picture, {0, 0, 640, 400}, out), (PixelRect{0, 0, width, height}));
    std::vector<int> columnOf(static_cast<std::size_t>(width)),
        rowOf(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = out[static_cast<std::size_t>(y * width + x)];
        const int column = static_cast<int>(p & 0x3FF), row = static_cast<int>(p >> 10 & 0x3FF);
        if (y == 0) columnOf[static_cast<std::size_t>(x)] = column;
        if (x == 0) rowOf[static_cast<std::size_t>(y)] = row;
        ASSERT_EQ(column, columnOf[static_cast<std::size_t>(x)]) << "at " << x << "," << y;
        ASSERT_EQ(row, rowOf[static_cast<std::size_t>(y)]) << "at " << x << "," << y;
      }
    }
    for (const auto& [name, of, sources] :
         {std::tuple{"column", &columnOf, 640}, {"row", &rowOf, 400}}) {
      const int outputs = static_cast<int>(of->size());
      // In order, and each picture pixel the whole number of output pixels just below or
      // above the ratio: at 1.92 columns a column, columns of 1 and 2, none of 3 or 0.
      std::vector<int> lengths(static_cast<std::size_t>(sources), 0);
      for (int o = 0; o < outputs; ++o) {
        const int s = (*of)[static_cast<std::size_t>(o)];
        ASSERT_TRUE(s >= 0 && s < sources) << name << " " << o;
        if (o > 0) {
          ASSERT_GE(s, (*of)[static_cast<std::size_t>(o - 1)]) << name << " " << o;
        }
        ++lengths[static_cast<std::size_t>(s)];
      }
      const int least = outputs / sources, most = (outputs + sources - 1) / sources;
      for (int s = 0; s < sources; ++s) {
        const int length = lengths[static_cast<std::size_t>(s)];
        ASSERT_TRUE(length == least || length == most)
            << "picture " << name << " " << s << " takes " << length << " output " << name << "s";
      }
      // The longer ones spread: where one in three or fewer takes the extra pixel, no two
      // neighbours both do.
      if (least >= 1 && most > least && 3 * (outputs - least * sources) <= sources) {
        for (int s = 1; s < sources; ++s)
          ASSERT_FALSE(lengths[static_cast<std::size_t>(s)] == most &&
                       lengths[static_cast<std::size_t>(s - 1)] == most)
              << name << "s " << s - 1 << " and " << s << " both take " << most;
      }
    }
  }
}

TEST(PictureScaler, ChangedPartsScaledAloneGiveTheWholePicture) {
  for (const auto& [fit, width, height] : {std::tuple{PictureFit::WholeMultiple, 640, 480},
                                           {PictureFit::WholeMultiple, 1280, 960},
                                           {PictureFit::WholeMultiple, 1920, 1080},
                                           {PictureFit::WholeMultiple, 500, 700},
                                           {PictureFit::Largest, 1920, 922},
                                           {PictureFit::Largest, 1170, 2400},
                                           {PictureFit::Largest, 500, 700}}) {
    PictureScaler scaler(640, 400, fit);
    scaler.resize(width, height);
    std::vector<std::uint32_t> picture = randomPicture(640, 400, 1);
    std::vector<std::uint32_t> byParts(static_cast<std::size_t>(width * height), 0);
    scaler.scale(picture, {0, 0, 640, 400}, byParts);
    std::mt19937 random(3);
    for (int round = 0; round < 30; ++round) {
      // A cell-sized change somewhere, scaled alone.
      const PixelRect cell{static_cast<int>(random() % 80) * 8,
                           static_cast<int>(random() % 25) * 16,
                           8 * (1 + static_cast<int>(random() % 3)), 16};
      const PixelRect clipped{cell.x, cell.y, std::min(cell.width, 640 - cell.x), cell.height};
      for (int y = clipped.y; y < clipped.y + clipped.height; ++y)
        for (int x = clipped.x; x < clipped.x + clipped.width; ++x)
          picture[static_cast<std::size_t>(y * 640 + x)] ^= 0x00FFFFFF;
      const PixelRect drawn = scaler.scale(picture, clipped, byParts);
      EXPECT_FALSE(drawn.empty());
      std::vector<std::uint32_t> whole(byParts.size(), 0);
      scaler.scale(picture, {0, 0, 640, 400}, whole);
      ASSERT_EQ(byParts, whole) << width << "x" << height << " round " << round;
    }
    // Nothing outside the box is touched.
    const PixelRect& box = scaler.layout().box;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside =
            x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!inside) {
          ASSERT_EQ(byParts[static_cast<std::size_t>(y * width + x)], 0u);
        }
      }
    }
  }
}

TEST(PictureScaler, AWholePictureAndItsColumnsOneByOneScaleAlike) {
  // Rows are worked out several pixels at a time where a part is wide enough and one by one
  // where it is not: any colours, translucent ones too, and pixels that a blend mixes with
  // their own copy, come out the same either way, whatever the box's offset.
  std::mt19937 random(11);
  std::vector<std::uint32_t> picture(640 * 400);
  for (std::uint32_t& p : picture) p = random() % 3 == 0 ? 0x12345678u : random();
  for (std::size_t i = 0; i + 640 < picture.size(); i += 97) picture[i + 640] = picture[i];
  for (const auto& [width, height] : {std::pair{1280, 960}, {1920, 1080}, {1920, 1440}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    PictureScaler scaler(640, 400);
    scaler.resize(width, height);
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(width * height), 0);
    std::vector<std::uint32_t> byColumns = whole;
    scaler.scale(picture, {0, 0, 640, 400}, whole);
    for (int x = 0; x < 640; ++x) scaler.scale(picture, {x, 0, 1, 400}, byColumns);
    ASSERT_EQ(whole, byColumns);
    // Parts of every width from every column a few apart, against the whole.
    for (int x = 0; x < 40; ++x) {
      for (int w = 1; w <= 13; ++w) {
        std::vector<std::uint32_t> part = whole;
        std::fill(part.begin(), part.end(), 0u);
        const PixelRect drawn = scaler.scale(picture, {x, 16, w, 32}, part);
        for (int y = drawn.y; y < drawn.y + drawn.height; ++y) {
          for (int o = drawn.x; o < drawn.x + drawn.width; ++o) {
            const auto i = static_cast<std::size_t>(y * width + o);
            ASSERT_EQ(part[i], whole[i]) << "part " << x << "+" << w << " at " << o << "," << y;
          }
        }
      }
    }
  }
}

TEST(PictureScaler, ARectOutsideThePictureDrawsNothing) {
  PictureScaler scaler(640, 400);
  std::vector<std::uint32_t> picture(640 * 400, 0xFFFFFFFF), out(640 * 480, 0);
  EXPECT_TRUE(scaler.scale(picture, {640, 0, 8, 16}, out).empty());
  EXPECT_TRUE(scaler.scale(picture, {0, 400, 8, 16}, out).empty());
  EXPECT_TRUE(scaler.scale(picture, {0, 0, 0, 0}, out).empty());
  EXPECT_TRUE(std::ranges::all_of(out, [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace tarnwick::textmode
