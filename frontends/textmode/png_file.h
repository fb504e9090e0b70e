// A minimal PNG writer (8-bit RGB, through zlib): screenshots of the screen's picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::textmode {

// The PNG file of a `width` x `height` picture of 0xAARRGGBB pixels, row after row (alpha
// dropped). Empty for a size of 0 or pixels that do not match it.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint32_t> pixels);

// Writes encodePng to `path` through a temporary file beside it renamed over it, so a
// failure leaves no half-written picture. False with the reason in `error` when it cannot.
bool writePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint32_t> pixels, std::string& error);

}  // namespace tarnwick::textmode
