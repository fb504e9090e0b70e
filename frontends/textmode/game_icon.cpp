// The game's icon, glyph by glyph.
#include "frontends/textmode/game_icon.h"

#include "console/colours.h"
#include "frontends/textmode/pc_palette.h"

namespace tarnwick::textmode {

namespace {

namespace colour = console::colour;

constexpr std::uint8_t Wall = 177, Ship = 157;

// A square picture of `side` pixels drawn glyph by glyph at pixel places.
class Picture {
 public:
  explicit Picture(int side)
      : side_(side), pixels_(static_cast<std::size_t>(side * side), pcColour(colour::Black)) {}

  // The glyph's lit pixels in `colourIndex`, its top left corner at (x, y); walls that
  // overlap by an even number of pixels keep their checker pattern in step.
  void glyph(const Cp437Glyphs& glyphs, std::uint8_t code, int x, int y, int colourIndex) {
    for (int row = 0; row < glyphs.height(); ++row) {
      for (int column = 0; column < glyphs.width(); ++column) {
        if (!glyphs.lit(code, column, row)) continue;
        const int px = x + column, py = y + row;
        if (px < 0 || py < 0 || px >= side_ || py >= side_) continue;
        pixels_[static_cast<std::size_t>(py * side_ + px)] = pcColour(colourIndex);
      }
    }
  }

  // The picture scaled by a whole `factor`, each pixel a block.
  std::vector<std::uint32_t> scaled(int factor) const {
    const int side = side_ * factor;
    std::vector<std::uint32_t> big(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        big[static_cast<std::size_t>(y * side + x)] =
            pixels_[static_cast<std::size_t>((y / factor) * side_ + x / factor)];
      }
    }
    return big;
  }

  int side() const { return side_; }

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

std::optional<std::vector<std::uint32_t>> drawGameIcon(const Cp437Glyphs& glyphs, int size) {
  if (glyphs.width() != 8 || glyphs.height() != 16) return std::nullopt;
  const Picture picture = size > 0 && size % 48 == 0 ? largePit(glyphs) : smallPit(glyphs);
  if (size <= 0 || size % picture.side() != 0) return std::nullopt;
  return picture.scaled(size / picture.side());
}

}  // namespace tarnwick::textmode
