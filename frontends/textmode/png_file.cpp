// PNG: the signature, IHDR, one IDAT of zlib-compressed rows, IEND; CRCs by zlib.
#include "frontends/textmode/png_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/quoted_text.h"

namespace tarnwick::textmode {

namespace {

// Turns a picture of 0xAARRGGBB pixels into PNG bytes in memory and, through writePng, into a
// file. encodePng lays out the rows, compresses them as one block with zlib and appends three
// chunks after the signature; putChunk and putBe32 add to the end of the vector they are given.
// writePng encodes before it opens a file, so a picture that cannot be encoded leaves the disk
// untouched.
constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BitDepth = 8, ColourTypeRgb = 2;
constexpr std::uint8_t FilterNone = 0;

// PNG stores integers most significant byte first, and each cast keeps the low 8 bits of the
// shifted value: a width of 640 (0x280) goes out as 00 00 02 80.
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4],
              const std::vector<std::uint8_t>& data) {
  putBe32(out, static_cast<std::uint32_t>(data.size()));
  // An index, not a pointer, because the inserts below may move the vector's storage. The CRC
  // starts here: it covers type and data but not the length.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  putBe32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint32_t> pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return {};
  }
  // Each row: its filter byte, then R G B per pixel.
  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t> raw;
  raw.reserve(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(FilterNone);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  // The worst case; compress2 replaces packedSize with the size it used, and the resize below cuts
  // the unused tail off.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> png(Signature, Signature + sizeof Signature);
  std::vector<std::uint8_t> header;
  putBe32(header, static_cast<std::uint32_t>(width));
  putBe32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {BitDepth, ColourTypeRgb, 0, 0, 0});  // deflate, no filter set, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

bool writePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint32_t> pixels, std::string& error) {
  const std::vector<std::uint8_t> png = encodePng(width, height, pixels);
  if (png.empty()) {
    error = "no picture to write";
    return false;
  }
  const std::filesystem::path temporary = path.string() + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = console::quoteName(temporary) + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Kept because fclose may change errno before the message is made.
  const int saved = errno;
  // fclose stands first so that the file is closed even after a short write. It also flushes, so a
  // full disk may show up only here.
  if (std::fclose(file) != 0 || !written) {
    error = console::quoteName(temporary) + ": " + std::strerror(written ? errno : saved);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = console::quoteName(path) + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tarnwick::textmode
