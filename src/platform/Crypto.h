// The two ciphers of our file formats (card files, colour conversion files):
// SHA-512 digests and RC4 streams, through nettle.
#pragma once

#include <array>
#include <cstdint>
#include <span>

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> data);
// In place; throws EWeaveError for a key nettle cannot take (1..256 bytes).
void Rc4(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);
