/*
 * Both functions wrap nettle for a caller's whole buffer in one call: one returns a digest, the
 * other changes the data in place. Each sets up its own context, so nothing carries over between
 * calls.
 */
#include "platform/Crypto.h"

#include <nettle/arcfour.h>
#include <nettle/sha2.h>

#include <cstring>
#include <string>

#include "platform/Errors.h"

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> data) {
  sha512_ctx ctx;
  sha512_init(&ctx);
  sha512_update(&ctx, data.size(), data.data());
  std::array<std::uint8_t, 64> digest{};
  sha512_digest(&ctx, digest.size(), digest.data());
  std::memset(&ctx, 0, sizeof ctx);
  return digest;
}

void Rc4(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  if (key.size() < ARCFOUR_MIN_KEY_SIZE || key.size() > ARCFOUR_MAX_KEY_SIZE)
    throw EWeaveError("RC4 key of " + std::to_string(key.size()) + " bytes");
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, key.size(), key.data());
  // Applying the same key again restores the data.
  arcfour_crypt(&ctx, data.size(), data.data(), data.data());
  std::memset(&ctx, 0, sizeof ctx);
}
