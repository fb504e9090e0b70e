// Draws the game's icon from its own glyphs at build time: the ship (code 157) in light blue
// in a channel between magenta pit walls (code 177), on black, as PNG files of the sizes
// asked for.
//
//   make_icon FONT OUTDIR SIZE...      writes OUTDIR/SIZE.png for each SIZE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/colours.h"
#include "frontends/textmode/pc_palette.h"
#include "frontends/textmode/png_file.h"
#include "frontends/textmode/psf_font.h"

namespace {

using tarnwick::textmode::Cp437Glyphs;
namespace colour = tarnwick::console::colour;

constexpr std::uint8_t Wall = 177, Ship = 157;

// A square picture of `side` pixels drawn glyph by glyph at pixel places.
class Picture {
 public:
  explicit Picture(int side)
      : side_(side),
        pixels_(static_cast<std::size_t>(side * side), tarnwick::textmode::pcColour(0)) {}

  // The glyph's lit pixels in `colour`, its top left corner at (x, y); walls that overlap by
  // an even number of pixels keep their checker pattern in step.
  void glyph(const Cp437Glyphs& glyphs, std::uint8_t code, int x, int y, int colourIndex) {
    for (int row = 0; row < glyphs.height(); ++row) {
      for (int column = 0; column < glyphs.width(); ++column) {
        if (!glyphs.lit(code, column, row)) continue;
        const int px = x + column, py = y + row;
        if (px < 0 || py < 0 || px >= side_ || py >= side_) continue;
        pixels_[static_cast<std::size_t>(py * side_ + px)] =
            tarnwick::textmode::pcColour(colourIndex);
      }
    }
  }

  // The picture scaled by a whole `factor`, each pixel a block.
  Picture scaled(int factor) const {
    Picture big(side_ * factor);
    for (int y = 0; y < big.side_; ++y) {
      for (int x = 0; x < big.side_; ++x) {
        big.pixels_[static_cast<std::size_t>(y * big.side_ + x)] =
            pixels_[static_cast<std::size_t>((y / factor) * side_ + x / factor)];
      }
    }
    return big;
  }

  int side() const { return side_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  int side_;
  std::vector<std::uint32_t> pixels_;
};

// Two rows of glyphs in 32 x 32 pixels: the ship between walls, the walls closing in below it.
Picture smallPit(const Cp437Glyphs& glyphs) {
  Picture picture(32);
  picture.glyph(glyphs, Wall, 0, 0, colour::Magenta);
  picture.glyph(glyphs, Wall, 24, 0, colour::Magenta);
  picture.glyph(glyphs, Ship, 12, 0, colour::LightBlue);
  for (int x : {0, 4, 20, 24}) picture.glyph(glyphs, Wall, x, 16, colour::Magenta);
  return picture;
}

// Three rows of glyphs in 48 x 48 pixels, drawn at their own size so that they stay crisp.
Picture largePit(const Cp437Glyphs& glyphs) {
  Picture picture(48);
  picture.glyph(glyphs, Wall, 0, 0, colour::Magenta);
  picture.glyph(glyphs, Wall, 40, 0, colour::Magenta);
  picture.glyph(glyphs, Ship, 20, 0, colour::LightBlue);
  for (int x : {0, 8, 32, 40}) picture.glyph(glyphs, Wall, x, 16, colour::Magenta);
  for (int x : {0, 8, 12, 28, 32, 40}) picture.glyph(glyphs, Wall, x, 32, colour::Magenta);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icon FONT OUTDIR SIZE...\n");
    return 2;
  }
  const tarnwick::textmode::Cp437Load loaded = tarnwick::textmode::loadCp437Glyphs(argv[1]);
  if (!loaded.glyphs) {
    std::fprintf(stderr, "make_icon: %s\n", loaded.error.c_str());
    return 1;
  }
  if (loaded.glyphs->width() != 8 || loaded.glyphs->height() != 16) {
    std::fprintf(stderr, "make_icon: the icon is laid out for an 8 x 16 font\n");
    return 1;
  }
  const std::filesystem::path folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // 48 pixels is the three-row pit at its own size; the larger sizes are whole multiples
    // of the two-row one (or of the three-row one), every pixel a sharp block.
    Picture picture = size % 48 == 0 ? largePit(*loaded.glyphs) : smallPit(*loaded.glyphs);
    if (size <= 0 || size % picture.side() != 0) {
      std::fprintf(stderr, "make_icon: %s pixels is no multiple of 32 or 48\n", argv[i]);
      return 1;
    }
    picture = picture.scaled(size / picture.side());
    std::string error;
    if (!tarnwick::textmode::writePng(folder / (std::to_string(size) + ".png"), size, size,
                                      picture.pixels(), error)) {
      std::fprintf(stderr, "make_icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
