// PSF fonts: gunzip, the two header forms, glyph data and Unicode tables, each checked.
#include "frontends/textmode/psf_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/cp437.h"
#include "console/quoted_text.h"

namespace tarnwick::textmode {

namespace {

// Reads a console font file into a PsfFont and turns such a font into the 256 glyphs of code page
// 437. PsfFont::load reads the file within a size limit and hands the bytes to PsfFont::parse,
// which unpacks gzip data if need be and lets a PsfParser choose the format by its magic number.
// The parser checks the header, copies the bitmaps, reads the Unicode table and sorts it, in that
// order, since each step relies on the sizes checked before it. cp437GlyphsOf then finds its
// glyphs through that sorted table. Failures travel back as text beside an empty result.
constexpr std::uint8_t GzipMagic[2] = {0x1F, 0x8B};
constexpr std::uint8_t Psf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};

constexpr std::size_t Psf1HeaderSize = 4;
constexpr std::uint8_t Psf1Mode512 = 0x01, Psf1ModeHasTable = 0x02, Psf1ModeHasSequences = 0x04;
constexpr std::uint16_t Psf1Separator = 0xFFFF, Psf1StartSequence = 0xFFFE;

constexpr std::size_t Psf2HeaderSize = 32;
constexpr std::uint32_t Psf2HasTable = 0x01;
constexpr std::uint8_t Psf2Separator = 0xFF, Psf2StartSequence = 0xFE;

// The size is compared first, so an input shorter than the magic number gives false without being
// read past its end.
bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The caller must have checked that four bytes exist from `at` on. Each byte is widened before its
// shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int. The bytes 20 00 00
// 00 give 32.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The gunzipped bytes of `bytes` (one gzip member), or the reason there are none.
std::optional<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes,
                                                std::string& error) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) {  // 15 + 16: a gzip wrapper, not zlib's
    error = "cannot start decompression";
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());  // bytes.size() <= MaxBytes
  int status = Z_OK;
  // Z_OK while inflate moves on; Z_BUF_ERROR when it cannot, the input being used up.
  while (status == Z_OK) {
    // The same chunk is filled anew in each round; what inflate left unused in avail_out tells how
    // many bytes it made.
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    // Checked after each chunk, so a small file that unpacks to a huge one is stopped at most one
    // chunk beyond the limit.
    if (out.size() > PsfFont::MaxBytes) {
      inflateEnd(&stream);
      error = "decompresses to more than " + std::to_string(PsfFont::MaxBytes) + " bytes";
      return std::nullopt;
    }
  }
  inflateEnd(&stream);
  // Only this status means success: inflate reaches it after the gzip trailer's checksum and
  // length have matched.
  if (status == Z_STREAM_END) return out;
  if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
    error = std::string("damaged compressed data (") + (stream.msg ? stream.msg : "bad data") + ")";
  } else if (status == Z_MEM_ERROR) {
    error = "out of memory while decompressing";
  } else {
    error = "compressed data ends early";
  }
  return std::nullopt;
}

}  // namespace

// Reads one decompressed font into a PsfFont; every read is checked against the size.
class PsfParser {
 public:
  // Keeps a view, not a copy, so the bytes must outlive the call of parse(). The finished font
  // owns its bitmaps and table and no longer needs them.
  explicit PsfParser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  PsfLoad parse() {
    if (startsWith(bytes_, Psf2Magic)) return psf2();
    if (startsWith(bytes_, Psf1Magic)) return psf1();
    return fail("not a PSF font (unknown magic number)");
  }

 private:
  static PsfLoad fail(std::string why) { return PsfLoad{std::nullopt, std::move(why)}; }

  PsfLoad psf1() {
    if (bytes_.size() < Psf1HeaderSize) return fail("PSF1 header cut short");
    const std::uint8_t mode = bytes_[2];
    font_.version_ = 1;
    font_.width_ = 8;
    font_.height_ = bytes_[3];
    font_.glyphCount_ = (mode & Psf1Mode512) ? 512 : 256;
    // Either flag announces a table, as both kinds are laid out alike and psf1Table steps over the
    // sequences.
    font_.hasUnicodeTable_ = (mode & (Psf1ModeHasTable | Psf1ModeHasSequences)) != 0;
    if (font_.height_ == 0) return fail("glyph height is 0");
    if (font_.height_ > PsfFont::MaxHeight) {
      return fail("glyph height " + std::to_string(font_.height_) + " is larger than " +
                  std::to_string(PsfFont::MaxHeight));
    }
    // PSF1 glyphs are 8 pixels wide, one byte per row, so the height is also the glyph's size in
    // bytes. With 256 glyphs of height 16 the bitmaps take 4096 bytes and the table starts at byte
    // 4100.
    std::string error = takeBitmaps(Psf1HeaderSize, static_cast<std::size_t>(font_.height_));
    if (!error.empty()) return fail(error);
    if (font_.hasUnicodeTable_) {
      error = psf1Table(Psf1HeaderSize + font_.bitmaps_.size());
      if (!error.empty()) return fail(error);
    }
    return done();
  }

  PsfLoad psf2() {
    if (bytes_.size() < Psf2HeaderSize) return fail("PSF2 header cut short");
    const std::uint32_t version = le32(bytes_, 4);
    const std::uint32_t headerSize = le32(bytes_, 8);
    const std::uint32_t flags = le32(bytes_, 12);
    const std::uint32_t count = le32(bytes_, 16);
    const std::uint32_t charSize = le32(bytes_, 20);
    const std::uint32_t height = le32(bytes_, 24);
    const std::uint32_t width = le32(bytes_, 28);
    if (version != 0) return fail("PSF2 version " + std::to_string(version) + " is unknown");
    // The header may be longer than the fields read here, and the glyphs start where it ends. The
    // upper bound also keeps the subtraction in takeBitmaps from wrapping below zero.
    if (headerSize < Psf2HeaderSize || headerSize > bytes_.size()) {
      return fail("PSF2 header size " + std::to_string(headerSize) + " does not fit the file");
    }
    if (count == 0) return fail("the font has no glyphs");
    if (width == 0 || height == 0) return fail("glyph size is 0");
    // Compared while still unsigned, before the conversion to int and before width + 7 is formed,
    // so a huge field can neither turn negative nor wrap.
    if (width > static_cast<std::uint32_t>(PsfFont::MaxWidth) ||
        height > static_cast<std::uint32_t>(PsfFont::MaxHeight)) {
      return fail("glyph size " + std::to_string(width) + "x" + std::to_string(height) +
                  " is larger than " + std::to_string(PsfFont::MaxWidth) + "x" +
                  std::to_string(PsfFont::MaxHeight));
    }
    // Rows are padded to whole bytes: a 12x24 glyph has 2 bytes per row and 48 in all. The file's
    // own glyph size must agree exactly, because glyph() finds its bitmap from the width and
    // height alone.
    const std::uint64_t rowBytes = (width + 7) / 8;
    if (charSize != rowBytes * height) {
      return fail("glyph size " + std::to_string(charSize) + " bytes does not match " +
                  std::to_string(width) + "x" + std::to_string(height));
    }
    font_.version_ = 2;
    font_.width_ = static_cast<int>(width);
    font_.height_ = static_cast<int>(height);
    font_.glyphCount_ = count;
    font_.hasUnicodeTable_ = (flags & Psf2HasTable) != 0;
    std::string error = takeBitmaps(headerSize, charSize);
    if (!error.empty()) return fail(error);
    if (font_.hasUnicodeTable_) {
      error = psf2Table(headerSize + font_.bitmaps_.size());
      if (!error.empty()) return fail(error);
    }
    return done();
  }

  // Copies glyphCount_ glyphs of `glyphBytes` bytes from `offset` on.
  std::string takeBitmaps(std::size_t offset, std::size_t glyphBytes) {
    // Both factors are bounded (count by the 32-bit field, size by MaxWidth x MaxHeight),
    // so the product cannot overflow 64 bits.
    const std::uint64_t needed = static_cast<std::uint64_t>(font_.glyphCount_) * glyphBytes;
    const std::uint64_t there = bytes_.size() - offset;
    // Tested before anything is copied, so a header claiming billions of glyphs fails here without
    // the memory being allocated. Success also means that the table's offset lies within the file,
    // which psf1Table needs for its subtraction.
    if (needed > there) {
      return std::to_string(font_.glyphCount_) + " glyphs need " + std::to_string(needed) +
             " bytes, the file has " + std::to_string(there) + " after its header";
    }
    font_.bitmaps_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(offset + needed));
    return {};
  }

  // PSF1: per glyph, 16-bit little-endian code points up to 0xFFFF; after 0xFFFE come
  // sequences, which are skipped.
  std::string psf1Table(std::size_t at) {
    for (std::size_t glyph = 0; glyph < font_.glyphCount_; ++glyph) {
      bool inSequence = false;
      for (;;) {
        // Each glyph's list, the last one's and an empty one included, must end with a separator;
        // running out of bytes first is an error.
        if (bytes_.size() - at < 2) return tableCutShort(glyph);
        const std::uint16_t value = static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
        at += 2;
        if (value == Psf1Separator) break;
        if (value == Psf1StartSequence) {
          // Stays set until the glyph's separator, so everything after the first sequence mark is
          // passed over.
          inSequence = true;
        } else if (!inSequence) {
          font_.unicode_.emplace_back(value, static_cast<std::uint32_t>(glyph));
        }
      }
    }
    return {};
  }

  // PSF2: per glyph, UTF-8 characters up to byte 0xFF; after 0xFE come sequences.
  std::string psf2Table(std::size_t at) {
    for (std::size_t glyph = 0; glyph < font_.glyphCount_; ++glyph) {
      bool inSequence = false;
      for (;;) {
        if (at >= bytes_.size()) return tableCutShort(glyph);
        const std::uint8_t byte = bytes_[at];
        // Both marks are tested before decoding because the bytes 0xFF and 0xFE never occur in
        // valid UTF-8, so neither can be the start of a character.
        if (byte == Psf2Separator) {
          ++at;
          break;
        }
        if (byte == Psf2StartSequence) {
          ++at;
          inSequence = true;
          continue;
        }
        // Kept for the message, because `at` is handed to the decoder, which moves it past the
        // character.
        const std::size_t start = at;
        const std::optional<char32_t> c = console::nextUtf8Character(
            std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()), at);
        if (!c) {
          return "the Unicode table has malformed UTF-8 at byte " + std::to_string(start) +
                 " (glyph " + std::to_string(glyph) + ")";
        }
        // Characters inside a sequence are decoded too, so malformed UTF-8 there also rejects the
        // font; they just get no entry.
        if (!inSequence) font_.unicode_.emplace_back(*c, static_cast<std::uint32_t>(glyph));
      }
    }
    return {};
  }

  std::string tableCutShort(std::size_t glyph) const {
    return "the Unicode table ends early, after " + std::to_string(glyph) + " of " +
           std::to_string(font_.glyphCount_) + " glyphs";
  }

  PsfLoad done() {
    // Sorted by code point; a stable sort keeps the first glyph of each code point first.
    auto& table = font_.unicode_;
    // glyphFor searches by halving and needs this order. The entries (65, 3), (63, 1), (65, 7)
    // become (63, 1), (65, 3), (65, 7), and the erase below then drops (65, 7), so the lower glyph
    // wins.
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    table.erase(std::unique(table.begin(), table.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                table.end());
    table.shrink_to_fit();
    PsfLoad result;
    // Moves the font out, so a parser serves for one parse() only.
    result.font = std::move(font_);
    return result;
  }

  std::span<const std::uint8_t> bytes_;
  PsfFont font_;
};

PsfLoad PsfFont::parse(std::span<const std::uint8_t> bytes) {
  // Bounds the bytes as given, packed or not; gunzip applies the same limit again to what it
  // unpacks.
  if (bytes.size() > MaxBytes) {
    return PsfLoad{std::nullopt, "larger than " + std::to_string(MaxBytes) + " bytes"};
  }
  if (startsWith(bytes, GzipMagic)) {
    std::string error;
    const std::optional<std::vector<std::uint8_t>> plain = gunzip(bytes, error);
    if (!plain) return PsfLoad{std::nullopt, error};
    return PsfParser(*plain).parse();
  }
  return PsfParser(bytes).parse();
}

PsfLoad PsfFont::load(const std::filesystem::path& path) {
  const std::string name = console::quoteName(path);
  auto failure = [&name](const std::string& why) {
    return PsfLoad{std::nullopt, "font " + name + ": " + why};
  };
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(std::strerror(errno));
  struct stat info {};
  // Asks about the open descriptor rather than the path, so the file checked is the one read even
  // if the path is replaced meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return failure("not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > MaxBytes) {
    ::close(fd);
    return failure("larger than " + std::to_string(MaxBytes) + " bytes");
  }
  // Read to the end rather than trust st_size: the file may change meanwhile.
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before it got any data, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved because close may change errno.
      const int saved = errno;
      ::close(fd);
      return failure(std::strerror(saved));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > MaxBytes) {
      ::close(fd);
      return failure("larger than " + std::to_string(MaxBytes) + " bytes");
    }
  }
  ::close(fd);
  PsfLoad result = parse(bytes);
  if (!result.font) result.error = "font " + name + ": " + result.error;
  return result;
}

// `index` must be below the glyph count; it is not checked here. The view points into the font's
// own bitmaps and is valid only as long as they are.
std::span<const std::uint8_t> PsfFont::glyph(std::size_t index) const {
  const std::size_t size = static_cast<std::size_t>(bytesPerRow() * height_);
  return std::span<const std::uint8_t>(bitmaps_).subspan(index * size, size);
}

std::optional<std::size_t> PsfFont::glyphFor(char32_t codePoint) const {
  const auto found = std::lower_bound(
      unicode_.begin(), unicode_.end(), codePoint,
      [](const std::pair<char32_t, std::uint32_t>& entry, char32_t c) { return entry.first < c; });
  // lower_bound stops at the first entry not below the code point, which may be a larger one, so
  // equality has to be tested. A font without a table has no entries and ends here too.
  if (found == unicode_.end() || found->first != codePoint) return std::nullopt;
  return found->second;
}

// Looks up each code page 437 character by its Unicode value and repacks its bitmap as one 64-bit
// number per pixel row. The glyph's position in the font plays no part, hence the need for a
// table.
Cp437Load cp437GlyphsOf(const PsfFont& font) {
  if (!font.hasUnicodeTable()) {
    return Cp437Load{std::nullopt,
                     "the font has no Unicode table, so its glyphs cannot be matched to code "
                     "page 437"};
  }
  const auto height = static_cast<std::size_t>(font.height());
  // All 256 glyphs one after another, `height` rows each: at height 16, code 65 takes rows 1040 to
  // 1055. The zeros are what a code without any glyph keeps.
  std::vector<std::uint64_t> rows(256 * height, 0);
  std::vector<std::uint8_t> missing;
  std::optional<std::size_t> standIn = font.glyphFor(U'\uFFFD');
  if (!standIn) standIn = font.glyphFor(U'?');
  const auto rowBytes = static_cast<std::size_t>(font.bytesPerRow());
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    std::optional<std::size_t> index = font.glyphFor(console::cp437ToUnicode(c));
    if (!index) {
      missing.push_back(c);
      index = standIn;
      if (!index) continue;  // a blank
    }
    const std::span<const std::uint8_t> bitmap = font.glyph(*index);
    for (std::size_t y = 0; y < height; ++y) {
      std::uint64_t bits = 0;
      for (int x = 0; x < font.width(); ++x) {
        const std::uint8_t byte = bitmap[y * rowBytes + static_cast<std::size_t>(x / 8)];
        // The font has the leftmost pixel in a byte's highest bit, the result has it in bit 0. For
        // x = 9 this reads bit 6 of the row's second byte and sets bit 9. The shift needs x below
        // 64.
        if ((byte >> (7 - x % 8)) & 1) bits |= std::uint64_t{1} << x;
      }
      rows[static_cast<std::size_t>(code) * height + y] = bits;
    }
  }
  Cp437Load result;
  result.glyphs.emplace(font.width(), font.height(), std::move(rows), std::move(missing));
  return result;
}

Cp437Load loadCp437Glyphs(const std::filesystem::path& path) {
  PsfLoad font = PsfFont::load(path);
  if (!font.font) return Cp437Load{std::nullopt, font.error};
  Cp437Load glyphs = cp437GlyphsOf(*font.font);
  // Only errors of cp437GlyphsOf get the font's name here; those of PsfFont::load already carry
  // it.
  if (!glyphs.glyphs) glyphs.error = "font " + console::quoteName(path) + ": " + glyphs.error;
  return glyphs;
}

}  // namespace tarnwick::textmode
