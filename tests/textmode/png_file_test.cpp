// The PNG writer: pictures that read back pixel for pixel, and files written whole or not at all.
#include "frontends/textmode/png_file.h"

#include <gtest/gtest.h>

#include <random>

#include "support/temp_dir.h"
#include "textmode/png_reader.h"

namespace tarnwick::textmode {
namespace {

using tarnwick::testing::readBytes;
using tarnwick::testing::TempDir;

TEST(PngFile, PicturesReadBackPixelForPixel) {
  std::mt19937 random(5);
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {640, 480}, {17, 300}}) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (std::uint32_t& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
    const std::vector<std::uint8_t> png = encodePng(width, height, pixels);
    std::string error;
    const auto read = testing::readPng(std::string(png.begin(), png.end()), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, width);
    EXPECT_EQ(read->height, height);
    EXPECT_EQ(read->pixels, pixels) << width << "x" << height;
  }
  // Alpha is dropped: the picture is opaque.
  const std::vector<std::uint8_t> png = encodePng(1, 1, std::vector<std::uint32_t>{0x12345678u});
  std::string error;
  EXPECT_EQ(testing::readPng(std::string(png.begin(), png.end()), error)->pixels[0], 0xFF345678u);
}

TEST(PngFile, NoPictureNoFile) {
  const std::vector<std::uint32_t> four(4, 0xFFFFFFFFu);
  EXPECT_TRUE(encodePng(0, 4, four).empty());
  EXPECT_TRUE(encodePng(2, 3, four).empty());  // pixels that do not match the size
  EXPECT_TRUE(encodePng(-2, -2, four).empty());
  TempDir dir;
  std::string error;
  EXPECT_FALSE(writePng(dir / "none.png", 3, 3, four, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

TEST(PngFile, WritesAWholeFileOrNone) {
  TempDir dir;
  const std::vector<std::uint32_t> pixels(6, 0xFFAA5500u);
  std::string error;
  ASSERT_TRUE(writePng(dir / "shot.png", 3, 2, pixels, error)) << error;
  const auto read = testing::readPng(readBytes(dir / "shot.png"), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->pixels, pixels);
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png.tmp"));

  // A folder that is not there: a reason, and nothing left behind.
  EXPECT_FALSE(writePng(dir / "absent" / "shot.png", 3, 2, pixels, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // A folder in the way of the name: the temporary file is removed again.
  std::filesystem::create_directory(dir / "taken.png");
  EXPECT_FALSE(writePng(dir / "taken.png", 3, 2, pixels, error));
  EXPECT_FALSE(std::filesystem::exists(dir / "taken.png.tmp"));
}

}  // namespace
}  // namespace tarnwick::textmode
