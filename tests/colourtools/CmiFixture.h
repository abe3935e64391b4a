// Conversion files built in the tests from the layout: signature, unused
// field, N, salt, then RC4 (keyed by SHA-512 of salt + pass phrase, through
// nettle itself) of a plain or "COMPRESSED" zlib body.
#pragma once

#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/sha2.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>


using TCmiBytes = std::vector<std::uint8_t>;

inline void CmiPutI32(TCmiBytes& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}
inline void CmiPutSingle(TCmiBytes& out, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  CmiPutI32(out, std::int32_t(u));
}
inline void CmiPutText(TCmiBytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// The stream of the control-point reader: 4 unused bytes, two flags, the
// count, then source and target triplets: the eight corners of the box
// moved by shift.
inline TCmiBytes CmiPointStream(float dL, float da, float db) {
  TCmiBytes s = {0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x00};
  CmiPutI32(s, 8);
  for (int i = 0; i < 8; ++i) {
    const float L = (i & 4) ? 101.0f : -1.0f, a = (i & 2) ? 130.0f : -130.0f, b = (i & 1) ? 130.0f : -130.0f;
    for (float v : {L, a, b}) CmiPutSingle(s, v);
    for (float v : {L + dL, a + da, b + db}) CmiPutSingle(s, v);
  }
  return s;
}

inline TCmiBytes CmiZlib(const TCmiBytes& plain) {
  uLongf size = compressBound(uLong(plain.size()));
  TCmiBytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// RC4 keyed by SHA-512(salt + phrase), straight through nettle.
inline TCmiBytes CmiEncipher(const TCmiBytes& plain, const std::string& salt, const std::string& phrase) {
  std::string material = salt + phrase;
  sha512_ctx sha;
  sha512_init(&sha);
  sha512_update(&sha, material.size(), reinterpret_cast<const std::uint8_t*>(material.data()));
  std::uint8_t key[64];
  sha512_digest(&sha, 64, key);
  arcfour_ctx rc4;
  arcfour_set_key(&rc4, 64, key);
  TCmiBytes out(plain.size());
  arcfour_crypt(&rc4, plain.size(), out.data(), plain.data());
  return out;
}

inline TCmiBytes CmiFile(const TCmiBytes& plainBody, const std::string& phrase, std::uint8_t lengthByte = 0x0D) {
  const std::string salt = "sAlT1234";
  TCmiBytes file = {lengthByte};
  CmiPutText(file, "CMIFILEFORMAT");
  CmiPutI32(file, 0x12345678);
  const TCmiBytes cipher = CmiEncipher(plainBody, salt, phrase);
  CmiPutI32(file, std::int32_t(8 + cipher.size()));
  CmiPutText(file, salt);
  file.insert(file.end(), cipher.begin(), cipher.end());
  return file;
}

inline TCmiBytes CmiCompressedBody(const TCmiBytes& stream) {
  TCmiBytes body = {10};
  CmiPutText(body, "COMPRESSED");
  const TCmiBytes z = CmiZlib(stream);
  body.insert(body.end(), z.begin(), z.end());
  return body;
}

