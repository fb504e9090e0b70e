// The link form's compression through zlib.
#include "replay/replay_deflate.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "replay/replay_file.h"
#include "replay/replay_link.h"

namespace tarnwick::replay {

namespace {

// Negative window bits: a raw stream, with the largest window.
constexpr int RawWindowBits = -15;
constexpr int MemoryLevel = 8;  // zlib's default
constexpr std::size_t Piece = 64 * 1024;

// zlib counts in uInt; a text is handed over in pieces it can count.
constexpr std::size_t LargestInput = 1u << 30;

}  // namespace

std::string deflateRaw(std::string_view text) {
  if (text.size() > LargestInput) throw std::runtime_error("the replay is too large to compress");
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, RawWindowBits, MemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib cannot start compressing");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress the replay");
  return out;
}

std::string inflateRaw(std::string_view deflated, std::size_t largest) {
  if (deflated.size() > LargestInput) throw ReplayFormatError(damagedDeflateMessage());
  z_stream stream{};
  if (inflateInit2(&stream, RawWindowBits) != Z_OK)
    throw std::runtime_error("zlib cannot start inflating");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  std::string out;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    // At most one byte past the limit, so that a stream that goes on past it is told apart
    // from one that ends there.
    const std::size_t room = std::min(Piece, largest + 1 - out.size());
    const std::size_t had = out.size();
    out.resize(had + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
    stream.avail_out = static_cast<uInt>(room);
    result = inflate(&stream, Z_NO_FLUSH);
    out.resize(had + room - stream.avail_out);
    if (out.size() > largest) {
      inflateEnd(&stream);
      throw ReplayFormatError(replayTooLargeMessage(LinkName, largest));
    }
    // A stream cut short stops with no input left and no progress (Z_BUF_ERROR).
    if (result != Z_OK && result != Z_STREAM_END) {
      inflateEnd(&stream);
      throw ReplayFormatError(damagedDeflateMessage());
    }
  }
  const bool trailing = stream.avail_in != 0;  // bytes after the stream's last block
  inflateEnd(&stream);
  if (trailing) throw ReplayFormatError(damagedDeflateMessage());
  return out;
}

std::string replayLinkOfFile(const std::filesystem::path& path, std::string_view page) {
  // Refused here as the page would refuse it: a damaged run, or one too large to open.
  ReplayPlayer checked(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read the replay " + path.string() + ": " +
                             std::strerror(errno));
  }
  std::string text;
  char piece[Piece];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<std::size_t>(in.gcount()));
    if (text.size() > LargestSharedReplay)
      throw ReplayFormatError(replayTooLargeMessage(path.string()));
  }
  return linkAddress(page, deflateRaw(text));
}

std::string replayOfLink(std::string_view link) {
  return inflateRaw(decodeBase64Url(linkData(link)), LargestSharedReplay);
}

}  // namespace tarnwick::replay
