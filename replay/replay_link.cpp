// A recorded run as a link: base64url and the address form.
#include "replay/replay_link.h"

#include <array>

#include "replay/replay_file.h"

namespace tarnwick::replay {

namespace {

// Turns compressed replay bytes into a link and back, and words the errors for both. linkAddress
// encodes the bytes and joins them to the page's address; on the way back linkData cuts the data
// out and decodeBase64Url yields the bytes. Both directions apply the same length limit, and
// encoder and decoder share Alphabet, so they cannot drift apart.
constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int NotBase64 = -1;

constexpr std::array<int, 256> decodingTable() {
  std::array<int, 256> table{};
  // 0 is the value of "A", so unused entries need a mark of their own.
  for (int& value : table) value = NotBase64;
  for (std::size_t i = 0; i < Alphabet.size(); ++i)
    table[static_cast<unsigned char>(Alphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr std::array<int, 256> Decoding = decodingTable();

std::string linkDamaged(const std::string& why) {
  return std::string(LinkName) + " is damaged: " + why;
}

}  // namespace

std::string encodeBase64Url(std::string_view bytes) {
  std::string text;
  // The exact length, rounded up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 2]));
    for (int shift = 18; shift >= 0; shift -= 6) text += Alphabet[(group >> shift) & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // The tail is padded with zero bits: the single byte 0xff becomes 0xff0000, whose top two
    // sixes, 63 and 48, give "_w".
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
    if (left == 2)
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
    text += Alphabet[(group >> 18) & 63];
    text += Alphabet[(group >> 12) & 63];
    if (left == 2) text += Alphabet[(group >> 6) & 63];
  }
  return text;
}

std::string decodeBase64Url(std::string_view text) {
  // A group of four characters holds three bytes; a last group of one character none.
  if (text.size() % 4 == 1) {
    throw ReplayFormatError(linkDamaged("its data of " + std::to_string(text.size()) +
                                        " characters is not base64url of any bytes"));
  }
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes from 0x80 up from indexing below the table where char is signed.
    const int value = Decoding[static_cast<unsigned char>(text[i])];
    if (value == NotBase64) {
      throw ReplayFormatError(linkDamaged("character " + std::to_string(i + 1) + " of its data, " +
                                          quoteForMessage(text.substr(i, 1)) +
                                          ", is not base64url"));
    }
    // At most 12 low bits are still needed here; the mask sheds those already written. For "_w",
    // held goes 6, 12, then 4, and 0xff0 >> 4 gives back 0xff.
    bits = (bits << 6 | static_cast<std::uint32_t>(value)) & 0xffffff;
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xff);
    }
  }
  return bytes;
}

std::string linkTooLongMessage(std::size_t characters) {
  return std::string(LinkName) + " holds " + std::to_string(characters) +
         " characters of data; a link holds at most " + std::to_string(LongestLinkData);
}

std::string damagedDeflateMessage() {
  return linkDamaged("its compressed data is not a whole DEFLATE stream");
}

std::string replayTooLargeMessage(std::string_view name, std::size_t largest) {
  constexpr std::size_t MiB = 1024 * 1024;
  const std::string size = largest % MiB == 0 ? std::to_string(largest / MiB) + " MiB"
                                              : std::to_string(largest) + " bytes";
  return std::string(name) + " is larger than " + size + ", more than the page plays";
}

std::string linkAddress(std::string_view page, std::string_view deflated) {
  std::string data = encodeBase64Url(deflated);
  // Checked on the encoded length, without the page: 1,500,000 compressed bytes just fit.
  if (data.size() > LongestLinkData) throw ReplayFormatError(linkTooLongMessage(data.size()));
  return std::string(page.substr(0, page.find('#'))) + std::string(LinkMarker) + data;
}

// The result is a view into `link`, which must outlive it. Only the length is checked here; wrong
// characters surface in decodeBase64Url.
std::string_view linkData(std::string_view link) {
  const auto marker = link.find(LinkMarker);
  const std::string_view data =
      marker == std::string_view::npos ? link : link.substr(marker + LinkMarker.size());
  if (data.size() > LongestLinkData) throw ReplayFormatError(linkTooLongMessage(data.size()));
  return data;
}

}  // namespace tarnwick::replay
