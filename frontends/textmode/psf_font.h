// PC console fonts in PSF form (version 1 or 2, gzip-compressed or not) and the 256
// code page 437 glyphs taken from one through its Unicode table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frontends/textmode/cp437_glyphs.h"

namespace tarnwick::textmode {

// Debian's console font (package console-data), 8 x 16, with a Unicode table.
inline constexpr const char* DefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

struct PsfLoad;

class PsfFont {
 public:
  // Limits that no console font comes near: anything larger is a damaged file or not a
  // font, and is refused before memory is taken for it.
  static constexpr std::size_t MaxBytes = 8 * 1024 * 1024;  // file, and after gunzip
  static constexpr int MaxWidth = 64;
  static constexpr int MaxHeight = 128;

  // The font in `bytes`: a PSF1 or PSF2 file, or one of those gzip-compressed. Checks
  // the whole file (header, glyph data, Unicode table) and reads nothing outside
  // `bytes`. Never throws but for lack of memory.
  static PsfLoad parse(std::span<const std::uint8_t> bytes);
  // The font in the file at `path`: a regular file of at most MaxBytes (a FIFO or a
  // device is refused without blocking), then as parse. Errors name the file.
  static PsfLoad load(const std::filesystem::path& path);

  int version() const { return version_; }  // 1 or 2
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes per glyph row: a row's pixels from the top bit of its first byte on.
  int bytesPerRow() const { return (width_ + 7) / 8; }
  std::size_t glyphCount() const { return glyphCount_; }
  bool hasUnicodeTable() const { return hasUnicodeTable_; }

  // The height() rows of glyph `index` (below glyphCount()), bytesPerRow() bytes each.
  std::span<const std::uint8_t> glyph(std::size_t index) const;
  // The glyph the Unicode table gives for `codePoint` (the first, when several do);
  // nothing without a table or without an entry. Sequences (a glyph for several code
  // points together) are not single code points and are never matched.
  std::optional<std::size_t> glyphFor(char32_t codePoint) const;

 private:
  PsfFont() = default;
  friend class PsfParser;

  int version_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::size_t glyphCount_ = 0;
  bool hasUnicodeTable_ = false;
  std::vector<std::uint8_t> bitmaps_;
  // Code point and glyph, sorted by code point, the first entry of a code point only.
  std::vector<std::pair<char32_t, std::uint32_t>> unicode_;
};

// A font, or why there is none: a message of a few words that names the fault.
struct PsfLoad {
  std::optional<PsfFont> font;
  std::string error;  // empty when `font` holds a font
};

// The code page 437 glyphs of a font, or why there are none.
struct Cp437Load {
  std::optional<Cp437Glyphs> glyphs;
  std::string error;  // empty when `glyphs` holds the glyphs
};

// The glyph of each code page 437 code in `font`, found by looking up cp437ToUnicode(code)
// in its Unicode table. An error when the font has no table (its glyphs cannot be matched
// to codes). A code the table lacks gets the font's glyph for U+FFFD, else for '?', else
// a blank, and is listed in missingCodes().
Cp437Load cp437GlyphsOf(const PsfFont& font);
// PsfFont::load and cp437GlyphsOf in one; errors name the file.
Cp437Load loadCp437Glyphs(const std::filesystem::path& path);

}  // namespace tarnwick::textmode
