// The picture the browser page should show of a screen, made with the window's renderer from
// Debian's PSF font itself: what the page's screenshot is held to, pixel for pixel.
//   web_reference_picture CELLS WIDTH HEIGHT OUT.png
// CELLS holds the screen as the page's web_screen_cells gives it (code, foreground,
// background for each of the 2000 cells); WIDTH x HEIGHT is the canvas, a 4:3 box, filled
// as the page fills it (PictureFit::Largest: each pixel a copy of the nearest, no blend).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "console/screen.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/png_file.h"
#include "frontends/textmode/psf_font.h"
#include "frontends/textmode/text_renderer.h"

int main(int argc, char** argv) {
  using namespace tarnwick;
  if (argc != 5) {
    std::cerr << "usage: web_reference_picture CELLS WIDTH HEIGHT OUT.png\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> cells{std::istreambuf_iterator<char>(in), {}};
  if (cells.size() != 3 * console::CellCount) {
    std::cerr << "web_reference_picture: " << argv[1] << " holds " << cells.size()
              << " bytes, not 3 for each of the screen's cells\n";
    return 1;
  }
  console::Screen screen;
  for (int row = 1; row <= console::ScreenRows; ++row) {
    for (int column = 1; column <= console::ScreenColumns; ++column) {
      const std::size_t i = 3 * console::cellIndex(row, column);
      screen.setColor(static_cast<std::uint8_t>(cells[i + 1]),
                      static_cast<std::uint8_t>(cells[i + 2]));
      screen.moveCursor(row, column);
      screen.putGlyph(static_cast<std::uint8_t>(cells[i]));
    }
  }
  textmode::Cp437Load font = textmode::loadCp437Glyphs(textmode::DefaultFontPath);
  if (!font.glyphs) {
    std::cerr << "web_reference_picture: " << font.error << "\n";
    return 1;
  }
  textmode::TextRenderer text(std::move(*font.glyphs));
  text.update(screen, true);
  const int width = std::stoi(argv[2]), height = std::stoi(argv[3]);
  textmode::PictureScaler scaler(text.width(), text.height(), textmode::PictureFit::Largest);
  scaler.resize(width, height);
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height, 0xFF000000u);
  scaler.scale(text.pixels(), {0, 0, text.width(), text.height()}, picture);
  std::string error;
  if (!textmode::writePng(argv[4], width, height, picture, error)) {
    std::cerr << "web_reference_picture: " << error << "\n";
    return 1;
  }
  return 0;
}
