// What both stores share: the run's hash.
#include "server/world_store.h"

#include <nettle/sha2.h>

namespace tarnwick::server {

// Hashes the input in one update with nettle's SHA-256, then spells every digest byte as two
// digits, high half first: 0x0a gives "0a", so the text has 64 characters.
std::string sha256Hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char Hex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += Hex[byte >> 4];
    text += Hex[byte & 15];
  }
  return text;
}

}  // namespace tarnwick::server
