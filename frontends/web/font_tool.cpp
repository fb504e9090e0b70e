// Makes the browser page's font at build time: the code page 437 glyphs of a PSF font
// (Debian's console font, by default) in the page's form (glyph_file.h).
//   tarnwick_web_font [FONT.psf[.gz]] OUT
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "frontends/textmode/psf_font.h"
#include "frontends/web/glyph_file.h"

int main(int argc, char** argv) {
  using namespace tarnwick;
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: tarnwick_web_font [FONT.psf[.gz]] OUT\n";
    return 2;
  }
  const std::filesystem::path font = argc == 3 ? argv[1] : textmode::DefaultFontPath;
  const std::filesystem::path out = argv[argc - 1];
  textmode::Cp437Load load = textmode::loadCp437Glyphs(font);
  if (!load.glyphs) {
    std::cerr << "tarnwick_web_font: " << load.error
              << " (Debian's console font comes with the console-data package)\n";
    return 1;
  }
  if (!load.glyphs->missingCodes().empty()) {
    std::cerr << "tarnwick_web_font: " << font.string() << " has no glyph for "
              << load.glyphs->describeMissing() << "; they show as a stand-in\n";
  }
  const std::vector<std::uint8_t> bytes = web::glyphFileOf(*load.glyphs);
  if (bytes.empty()) {
    std::cerr << "tarnwick_web_font: " << font.string() << " is " << load.glyphs->width() << " x "
              << load.glyphs->height() << " pixels; the page takes fonts 8 pixels wide and at most "
              << web::GlyphFileMostRows << " high\n";
    return 1;
  }
  // Written beside the target and renamed over it: a failed build leaves no half a font.
  std::filesystem::path temporary = out;
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::cerr << "tarnwick_web_font: cannot write " << temporary.string() << "\n";
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, out, error);
  if (error) {
    std::cerr << "tarnwick_web_font: cannot write " << out.string() << ": " << error.message()
              << "\n";
    std::filesystem::remove(temporary, error);
    return 1;
  }
  return 0;
}
