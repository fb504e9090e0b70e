// Draws the game's icon (frontends/textmode/game_icon.h) from the console font's glyphs at
// build time, as PNG files of the sizes asked for.
//
//   make_icon FONT OUTDIR SIZE...      writes OUTDIR/SIZE.png for each SIZE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontends/textmode/game_icon.h"
#include "frontends/textmode/png_file.h"
#include "frontends/textmode/psf_font.h"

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
    const auto icon = tarnwick::textmode::drawGameIcon(*loaded.glyphs, size);
    if (!icon) {
      std::fprintf(stderr, "make_icon: %s pixels is no multiple of 32 or 48\n", argv[i]);
      return 1;
    }
    std::string error;
    if (!tarnwick::textmode::writePng(folder / (std::to_string(size) + ".png"), size, size, *icon,
                                      error)) {
      std::fprintf(stderr, "make_icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
