// Reading back the PNG files the game writes (8-bit RGB, unfiltered rows), for the tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::textmode::testing {

// Decodes a PNG held in memory into opaque pixels, so that a test can compare them with the ones
// it had encoded. readPng walks the chunks behind the signature, checks each CRC, takes the size
// from IHDR and joins the IDAT data. Once IEND is seen it inflates that data in one go and unpacks
// the rows. A failed check ends in an empty result with a reason.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

// The bytes come most significant first. Going through unsigned char keeps a byte of 0x80 or more
// from being sign-extended. The caller must make sure that at + 3 is inside `bytes`.
inline std::uint32_t be32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The picture in `bytes`, or nothing (with why in `error`) for anything this reader does not
// expect, including a chunk whose CRC is wrong.
inline std::optional<Png> readPng(const std::string& bytes, std::string& error) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
    error = "no PNG signature";
    return std::nullopt;
  }
  Png png;
  std::string packed;
  bool ended = false;
  for (std::size_t at = 8; at + 12 <= bytes.size() && !ended;) {
    const std::uint32_t length = be32(bytes, at);
    // A chunk that runs past the end leaves `ended` false, so it is reported after the loop.
    if (at + 12 + length > bytes.size()) break;
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + 8, length);
    // The CRC covers the type and the data but not the length, hence 4 + length bytes.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), 4 + length);
    if (crc != be32(bytes, at + 8 + length)) {
      error = "bad CRC in " + type;
      return std::nullopt;
    }
    if (type == "IHDR") {
      png.width = static_cast<int>(be32(data, 0));
      png.height = static_cast<int>(be32(data, 4));
      if (data.substr(8, 5) != std::string("\x08\x02\x00\x00\x00", 5)) {
        error = "not 8-bit RGB";
        return std::nullopt;
      }
    } else if (type == "IDAT") {
      packed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || png.width <= 0 || png.height <= 0) {
    error = "no IHDR or IEND";
    return std::nullopt;
  }
  // Each row starts with its filter byte: a width of 3 takes 10 bytes.
  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(png.width);
  std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(png.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // rawSize goes in as the room and comes back as the bytes written.
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    error = "the image data does not inflate to the picture's size";
    return std::nullopt;
  }
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * rowBytes;
    if (row[0] != 0) {
      error = "a filtered row";
      return std::nullopt;
    }
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p = row + 1 + 3 * x;
      png.pixels.push_back(0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                           p[2]);
    }
  }
  return png;
}

}  // namespace tarnwick::textmode::testing
