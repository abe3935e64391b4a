/*
 * Writes values with TBinaryWriter, compares the bytes with known ones and reads them back with
 * TBinaryReader. The reader keeps a position that moves on success and stays put in the refusals
 * checked here, so several tests look at the position as well as the EStreamError. The later tests
 * cover compressed parts, read whole or through a sink, written whole or in pieces, and bounded in
 * the size they may inflate to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/BinaryStream.h"
#include "platform/Extended.h"
#include "../support/ZlibBomb.h"

namespace {

TBytes Hex(std::initializer_list<int> v) {
  TBytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

// Pairs a value with its ten bytes: eight of mantissa, then two of exponent and sign, lowest byte
// first.
struct TExtendedCase {
  long double value;
  TBytes bytes;
};

TEST(BinaryStream, ExtendedEncodesKnownVectorsBothWays) {
  // For example, 50 is 1.5625 times 2 to the 5th. The exponent is stored as 16383 + 5 = 0x4004,
  // and the top mantissa byte is 0xC8, since 0xC8 / 0x80 = 1.5625. For -5 the sign bit turns
  // exponent 0x4001 into 0xC001.
  const TExtendedCase cases[] = {
      {1.0L, Hex({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {50.0L, Hex({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x04, 0x40})},
      {-5.0L, Hex({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0xC0})},
      {0.0L, Hex({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {0.5L, Hex({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F})},
  };
  for (const auto& c : cases) {
    TBinaryWriter w;
    w.WriteExtended(c.value);
    EXPECT_EQ(w.Bytes(), c.bytes) << static_cast<double>(c.value);
    TBinaryReader r(c.bytes);
    EXPECT_EQ(r.ReadExtended(), c.value);
  }
}

TEST(BinaryStream, ExtendedSecondSaveIsByteIdentical) {
  // 0.1 has no exact binary form: reading and writing again must not drift.
  TBinaryWriter w1;
  w1.WriteExtended(0.1L);
  TBinaryReader r(w1.Bytes());
  TBinaryWriter w2;
  w2.WriteExtended(r.ReadExtended());
  EXPECT_EQ(w1.Bytes(), w2.Bytes());
  // Denormals and the largest values survive too.
  for (long double v : {std::ldexp(1.0L, -16440), 1.0e4000L, -3.5e-4000L}) {
    // These values lie outside the range of a double, so a conversion that passed through double
    // would give zero or infinity here.
    auto b = EncodeExtended(v);
    EXPECT_EQ(DecodeExtended(b), v);
  }
}

TEST(BinaryStream, IntegersAndRealsAreLittleEndian) {
  TBinaryWriter w;
  w.WriteI32(-2);
  w.WriteU16(0x1234);
  w.WriteSingle(1.0f);
  w.WriteDouble(2.0);
  // Currency is a 64-bit integer counting ten-thousandths: 1.5 is 15000, or 0x3A98, stored as 98
  // 3A and six zero bytes.
  w.WriteCurrency(1.5);
  w.WriteBool(true);
  EXPECT_EQ(w.Bytes(), Hex({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40,
                            0x98, 0x3A, 0, 0, 0, 0, 0, 0, 1}));
  TBinaryReader r(w.Bytes());
  EXPECT_EQ(r.ReadI32(), -2);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadSingle(), 1.0f);
  EXPECT_EQ(r.ReadDouble(), 2.0);
  EXPECT_EQ(r.ReadCurrency(), 1.5);
  EXPECT_TRUE(r.ReadBool());
  EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryStream, AnsiStringsConvertCp1252) {
  TBinaryWriter w;
  w.WriteAnsiString("é€");
  // The count is in converted bytes. The two characters take five bytes in UTF-8 but one each in
  // CP1252, hence a length of 2.
  EXPECT_EQ(w.Bytes(), Hex({2, 0, 0, 0, 0xE9, 0x80}));
  TBinaryReader r(w.Bytes());
  EXPECT_EQ(r.ReadAnsiString(), "é€");
}

TEST(BinaryStream, TruncatedReadsAreRefusedWithTheirPosition) {
  TBytes b = Hex({5, 0, 0, 0, 'a', 'b'});  // string of 5 with 2 bytes present
  TBinaryReader r(b);
  try {
    r.ReadAnsiString();
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Position, 0u);
  }
  EXPECT_EQ(r.Position(), 0u);  // nothing consumed
  // The failed read left the position at 0, so these steps pass the four count bytes and the two
  // letters by hand and reach the end at 6.
  r.Skip(4);
  r.ReadU16();
  try {
    r.ReadU8();
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Position, 6u);
  }
  // As a signed count this is -1, which must be refused rather than taken for a huge size.
  TBytes neg = Hex({0xFF, 0xFF, 0xFF, 0xFF});
  TBinaryReader rn(neg);
  EXPECT_THROW(rn.ReadAnsiString(), EStreamError);
}

TEST(BinaryStream, SignatureHeadComparesOnlyLengthAndCode) {
  TBinaryWriter w;
  w.WriteSignatureHead("ZQFFILEFORMAT");
  ASSERT_EQ(w.Bytes().size(), 24u);
  // The head is a length byte, 13 characters, two filler bytes up to offset 16, and two 32-bit
  // numbers that are 123 unless given: 1 + 13 + 2 + 8 = 24 bytes.
  TBytes expected = Hex({13, 'Z', 'Q', 'F', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0, 123, 0, 0, 0, 123, 0, 0, 0});
  EXPECT_EQ(w.Bytes(), expected);
  TBytes other = expected;
  other[14] = 0xAA;  // filler is ignored
  other[16] = 7;
  std::int32_t a = 0, b = 0;
  TBinaryReader r(other);
  EXPECT_TRUE(r.ReadSignatureHead("ZQFFILEFORMAT", &a, &b));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 123);
  EXPECT_EQ(r.Position(), 24u);
  TBinaryReader wrong(expected);
  // A signature that does not match consumes nothing, so a caller can go on to try another one at
  // the same position.
  EXPECT_FALSE(wrong.ReadSignatureHead("DFTFILEFORMAT"));
  EXPECT_EQ(wrong.Position(), 0u);
}

TEST(BinaryStream, CompressedPartRoundTripsAndRefusesDamage) {
  TBytes payload(10000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  TBinaryWriter w;
  w.WriteCompressedPart(payload);
  // This byte after the part shows whether the reader stops exactly at the part's end.
  w.WriteU8(0x5A);
  {
    TBinaryReader r(w.Bytes());
    EXPECT_EQ(r.ReadCompressedPart(), payload);
    EXPECT_EQ(r.ReadU8(), 0x5A);  // the count says exactly where the part ends
  }
  TBytes cut(w.Bytes().begin(), w.Bytes().begin() + 20);
  TBinaryReader rc(cut);
  EXPECT_THROW(rc.ReadCompressedPart(), EStreamError);
  TBytes damaged = w.Bytes();
  damaged[10] ^= 0xFF;
  damaged[11] ^= 0xFF;
  TBinaryReader rd(damaged);
  EXPECT_THROW(rd.ReadCompressedPart(), EStreamError);
}

TEST(BinaryStream, InflatingStopsAtItsBoundAndRefusesBoundsPastTheCeiling) {
  // Sizes around the bound, and around the buffer's growth steps.
  struct {
    std::uint64_t inflated, bound;
    bool ok;
  } cases[] = {
      {0, 16, true}, {1000, 1000, true}, {1001, 1000, false}, {5000, 4096, false},
      {(1 << 20) + 1, 1 << 20, false}, {1 << 20, 1 << 20, true}, {64u << 20, 3u << 20, false},
  };
  // A part that inflates to exactly its bound passes, and one byte more is refused: 1000 against
  // 1000 is fine, 1001 is not.
  for (const auto& c : cases) {
    const TBytes part = fixture::CompressedPart(fixture::ZlibBomb(c.inflated));
    TBinaryReader r(part);
    if (c.ok) {
      EXPECT_EQ(r.ReadCompressedPart(std::size_t(c.bound)).size(), c.inflated);
    } else {
      EXPECT_THROW(r.ReadCompressedPart(std::size_t(c.bound)), EStreamError) << c.inflated << " " << c.bound;
    }
  }
  // A bound above what the program can hold is refused before any inflating.
  const TBytes small = fixture::CompressedPart(fixture::ZlibBomb(10));
  TBinaryReader r(small);
  // The part holds only 10 bytes, so the bound itself is the sole reason for the refusal, and the
  // position stays at 0.
  EXPECT_THROW(r.ReadCompressedPart(MaxInflatedPartBytes + 1), EStreamError);
  EXPECT_EQ(r.Position(), 0u);
}

TEST(BinaryStream, PartInflatedInPiecesHasTheBytesAndRefusalsOfTheWhole) {
  TBytes payload(300000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>((i * i) >> 7);
  TBinaryWriter w;
  w.WriteCompressedPart(payload);
  w.WriteU8(0x5A);
  TBinaryReader r(w.Bytes());
  TBytes got;
  std::size_t pieces = 0;
  // With a sink, the call hands the inflated bytes over span by span and returns their total. The
  // test copies each span as it arrives.
  EXPECT_EQ(r.ReadCompressedPart(MaxInflatedPartBytes, [&](std::span<const std::uint8_t> p) {
    got.insert(got.end(), p.begin(), p.end());
    ++pieces;
  }), payload.size());
  EXPECT_EQ(got, payload);
  // More than one piece shows that the 300000 bytes were not gathered into one block first.
  EXPECT_GT(pieces, 1u);
  EXPECT_EQ(r.ReadU8(), 0x5A);

  struct {
    std::uint64_t inflated, bound;
    bool ok;
  } cases[] = {{0, 16, true}, {1000, 1000, true}, {1001, 1000, false}, {(1 << 20) + 1, 1 << 20, false},
               {1 << 20, 1 << 20, true}, {64u << 20, 3u << 20, false}};
  for (const auto& c : cases) {
    const TBytes part = fixture::CompressedPart(fixture::ZlibBomb(c.inflated));
    TBinaryReader rb(part);
    std::uint64_t handed = 0;
    auto sink = [&](std::span<const std::uint8_t> p) { handed += p.size(); };
    if (c.ok) {
      EXPECT_EQ(rb.ReadCompressedPart(std::size_t(c.bound), sink), c.inflated);
    } else {
      EXPECT_THROW(rb.ReadCompressedPart(std::size_t(c.bound), sink), EStreamError) << c.inflated << " " << c.bound;
    }
    // The sink may already have received bytes when the refusal is thrown. For 1001 bytes against
    // a bound of 1000 it may hold up to 1000 of them.
    EXPECT_LE(handed, c.bound);  // the sink never gets what lies past the bound
  }
  TBytes damaged = w.Bytes();
  damaged[10] ^= 0xFF;
  damaged[11] ^= 0xFF;
  TBinaryReader rd(damaged);
  EXPECT_THROW(rd.ReadCompressedPart(MaxInflatedPartBytes, [](std::span<const std::uint8_t>) {}), EStreamError);
}

TEST(BinaryStream, PartWrittenInPiecesHasTheBytesOfThePartWrittenWhole) {
  // Card-like rows that repeat, and bytes that do not.
  TBytes rows(480 * 700), noise(200000);
  // Each row of 480 is the one above shifted by one column, in a pattern of period five, so it
  // compresses well.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = ((i % 480) + (i / 480)) % 5 < 2 ? 0 : 1;
  std::uint32_t x = 7;
  // The multiplication wraps at 32 bits and the top byte is kept. The fixed start value gives the
  // same noise on every run.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  for (const TBytes* input : {&rows, &noise})
    for (std::size_t piece : {std::size_t(1), std::size_t(480), std::size_t(70000)}) {
      TBinaryWriter whole, pieces;
      // With one byte ahead of it, the part starts at offset 1, so a writer that assumed offset 0
      // would differ.
      whole.WriteU8(3);
      whole.WriteCompressedPart(*input, 1);
      pieces.WriteU8(3);
      // Both ways get the same second argument, 1, since the outputs are compared byte for byte.
      // Finish has to come before that comparison.
      TCompressedPartWriter part(pieces, 1);
      for (std::size_t at = 0; at < input->size(); at += piece)
        part.Add(std::span(*input).subspan(at, std::min(piece, input->size() - at)));
      part.Finish();
      EXPECT_EQ(pieces.Bytes(), whole.Bytes()) << piece;
    }
}

TEST(BinaryStream, InflatedPrefixIsTheHeadOnly) {
  const TBytes stream = fixture::ZlibBomb(std::uint64_t(256) << 20, {1, 2, 3, 4, 5});
  // The stream stands for 256 MiB but is itself under 400000 bytes. Asking for five bytes should
  // therefore not cost inflating all of it.
  EXPECT_LT(stream.size(), 400000u);
  EXPECT_EQ(ZlibInflatePrefix(stream, 5), (TBytes{1, 2, 3, 4, 5}));
  // When the stream ends before the wanted length, what there is comes back: 3 bytes for a request
  // of 12. Bytes that are no zlib stream throw.
  EXPECT_EQ(ZlibInflatePrefix(fixture::ZlibBomb(3, {9, 8, 7}), 12), (TBytes{9, 8, 7}));
  EXPECT_THROW(ZlibInflatePrefix(TBytes{1, 2, 3, 4}, 4), EStreamError);
}

}  // namespace
