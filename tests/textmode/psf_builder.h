// Small PSF1 and PSF2 fonts made in memory for the tests, and gzip for them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::textmode::testing {

using Bytes = std::vector<std::uint8_t>;

// A glyph's rows for the tests: row y of glyph g has the bits of (g + y * 37), so glyphs
// differ from each other and from row to row; `rowBytes` bytes per row.
inline Bytes patternGlyph(std::size_t glyph, int height, int rowBytes) {
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t value =
        static_cast<std::uint32_t>(glyph + static_cast<std::size_t>(y) * 37);
    for (int b = 0; b < rowBytes; ++b) rows.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  }
  return rows;
}

inline void putLe32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void putUtf8(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

// What one glyph's entry in the Unicode table says: single code points, then sequences.
struct TableEntry {
  std::u32string singles;
  std::vector<std::u32string> sequences;
};

// A PSF1 font: 256 or 512 glyphs of 8 x `height` in patternGlyph rows, with the Unicode
// table `table` (one entry per glyph) or none when `table` is empty.
inline Bytes psf1(int height, bool glyphs512, const std::vector<TableEntry>& table) {
  const std::size_t count = glyphs512 ? 512 : 256;
  std::uint8_t mode = glyphs512 ? 0x01 : 0x00;
  if (!table.empty()) mode |= 0x02;
  Bytes out = {0x36, 0x04, mode, static_cast<std::uint8_t>(height)};
  for (std::size_t g = 0; g < count; ++g) {
    const Bytes rows = patternGlyph(g, height, 1);
    out.insert(out.end(), rows.begin(), rows.end());
  }
  auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (const TableEntry& entry : table) {
    for (char32_t c : entry.singles) put16(c);
    for (const std::u32string& sequence : entry.sequences) {
      put16(0xFFFE);
      for (char32_t c : sequence) put16(c);
    }
    put16(0xFFFF);
  }
  return out;
}

// A PSF2 font: `count` glyphs of `width` x `height` in patternGlyph rows, with the
// Unicode table `table` (one entry per glyph) or none when `table` is empty.
inline Bytes psf2(int width, int height, std::size_t count, const std::vector<TableEntry>& table) {
  const int rowBytes = (width + 7) / 8;
  Bytes out = {0x72, 0xB5, 0x4A, 0x86};
  putLe32(out, 0);   // version
  putLe32(out, 32);  // header size
  putLe32(out, table.empty() ? 0 : 1);
  putLe32(out, static_cast<std::uint32_t>(count));
  putLe32(out, static_cast<std::uint32_t>(rowBytes * height));
  putLe32(out, static_cast<std::uint32_t>(height));
  putLe32(out, static_cast<std::uint32_t>(width));
  for (std::size_t g = 0; g < count; ++g) {
    const Bytes rows = patternGlyph(g, height, rowBytes);
    out.insert(out.end(), rows.begin(), rows.end());
  }
  for (const TableEntry& entry : table) {
    for (char32_t c : entry.singles) putUtf8(out, c);
    for (const std::u32string& sequence : entry.sequences) {
      out.push_back(0xFE);
      for (char32_t c : sequence) putUtf8(out, c);
    }
    out.push_back(0xFF);
  }
  return out;
}

// `bytes` as a gzip file.
inline Bytes gzip(const Bytes& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace tarnwick::textmode::testing
