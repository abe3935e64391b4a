/*
 * Checks the reading of an enciphered file of colour point pairs, from its signature through
 * deciphering and optional inflating to the points. Files are built by the fixture's helpers, then
 * damaged one way at a time to pin down which result each fault gives. The cipher and the hash are
 * compared with published values on their own, so that a failure there can be told from one in the
 * file format. The last test sends typed readings through a loaded set of points.
 */
#include "colourtools/ConversionFile.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/InterpTriplNonLinearCtrlPts.h"
#include "colourtools/MeasureSeries.h"
#include "CmiFixture.h"

namespace {

// The files are built and read with this same phrase; a test that wants a mismatch passes another
// one to the reader.
constexpr const char* CmiPhrase = "Phrase7";

// Writes two lowercase digits a byte, high half first, to match the way the published values are
// written.
std::string CmiHex(std::span<const std::uint8_t> b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

}  // namespace

TEST(ConversionFile, CompressedFileReadsBackItsPoints) {
  TInterpTriplNonLinearCtrlPts points;
  // The three numbers are the shift from each source point to its target: {101, -130, 130} goes to
  // {102, -128, 133}. The same shift at every point makes the interpolated result predictable, so
  // {50, 0, 0} must give {51, 2, 3}.
  ASSERT_EQ(ReadConversionFile(CmiFile(CmiCompressedBody(CmiPointStream(1, 2, 3)), CmiPhrase), CmiPhrase, points),
            TConversionResult::Ok);
  ASSERT_EQ(points.PointCount, 8);
  EXPECT_TRUE(points.Flag1);
  EXPECT_FALSE(points.Flag2);
  EXPECT_EQ(points.Sources[5], (TSingleTriplet{101, -130, 130}));
  EXPECT_EQ(points.Targets[5], (TSingleTriplet{102, -128, 133}));
  TSingleTriplet t;
  EXPECT_TRUE(points.Interpolate({50, 0, 0}, t));
  EXPECT_EQ(t, (TSingleTriplet{51, 2, 3}));
}

TEST(ConversionFile, PlainBodyIsReadAsThePointStream) {
  TInterpTriplNonLinearCtrlPts points;
  EXPECT_EQ(ReadConversionFile(CmiFile(CmiPointStream(0, 0, 0), CmiPhrase), CmiPhrase, points), TConversionResult::Ok);
  EXPECT_EQ(points.PointCount, 8);
}

TEST(ConversionFile, RefusalsLeaveThePointsEmpty) {
  const TCmiBytes good = CmiFile(CmiCompressedBody(CmiPointStream(1, 2, 3)), CmiPhrase);
  TCmiBytes truncated = good;
  // N keeps its old value, so it now announces ten bytes more than the file holds.
  truncated.resize(good.size() - 10);
  TCmiBytes negative = good;
  // N is a signed 32-bit number in bytes 18 to 21, low byte first. That is why setting byte 21
  // alone to 0x7F, as below, makes it at least 0x7F000000.
  negative[18] = negative[19] = negative[20] = negative[21] = 0xFF;  // N = -1
  TCmiBytes huge = good;
  huge[21] = 0x7F;  // N far past the end and the limit
  // A body whose zlib stream stops half way, with N matching it.
  TCmiBytes halfStream = CmiCompressedBody(CmiPointStream(1, 2, 3));
  // The cut comes before the body is wrapped by CmiFile, so the length check passes and the fault
  // is left for the inflating step to find.
  halfStream.resize(halfStream.size() - 20);
  TCmiBytes shortPoints = CmiPointStream(0, 0, 0);
  // One byte less leaves the last point incomplete, which must not be read past the end.
  shortPoints.resize(shortPoints.size() - 1);
  struct {
    const char* name;
    TCmiBytes file;
    std::string phrase;
    TConversionResult expected;
  } cases[] = {
      {"another length byte", CmiFile(CmiPointStream(0, 0, 0), CmiPhrase, 0x0C), CmiPhrase,
       TConversionResult::WrongFormat},
      {"shorter than the signature", TCmiBytes{0x0D, 'C', 'M'}, CmiPhrase, TConversionResult::WrongFormat},
      {"truncated body", truncated, CmiPhrase, TConversionResult::Unreadable},
      {"negative N", negative, CmiPhrase, TConversionResult::Unreadable},
      {"N past the limit", huge, CmiPhrase, TConversionResult::Unreadable},
      {"broken zlib stream", CmiFile(halfStream, CmiPhrase), CmiPhrase, TConversionResult::Unreadable},
      {"points past the end", CmiFile(shortPoints, CmiPhrase), CmiPhrase, TConversionResult::Unreadable},
      // Deciphered with another phrase: no marker, no count that fits.
      {"other pass phrase", good, "Other77", TConversionResult::Unreadable},
      {"no pass phrase set", good, "", TConversionResult::DecipherError},
  };
  for (const auto& c : cases) {
    TInterpTriplNonLinearCtrlPts points;
    // The set starts with three points so that the checks below prove that a refusal clears it,
    // and do not pass merely because it was empty already.
    points.PointCount = 3;
    points.Sources.resize(3);
    EXPECT_EQ(ReadConversionFile(c.file, c.phrase, points), c.expected) << c.name;
    EXPECT_EQ(points.PointCount, 0) << c.name;
    EXPECT_TRUE(points.Sources.empty()) << c.name;
  }
  EXPECT_EQ(ConversionResultText(TConversionResult::WrongFormat), "Wrong file format");
  EXPECT_EQ(ConversionResultText(TConversionResult::DecipherError),
            "An error occurred while processing the Update file");
}

TEST(ConversionFile, BodyWithoutTheMarkerIsCopiedUnchanged) {
  // The first body is shorter than the ten letters its leading byte announces; the second has all
  // ten, but the X at the end is enough to make it plain data.
  const TCmiBytes shortBody = {10, 'C', 'O', 'M', 'P'};
  EXPECT_EQ(InflateIfCompressed(shortBody), shortBody);
  const TCmiBytes otherText = {10, 'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', 'E', 'X', 1, 2};
  EXPECT_EQ(InflateIfCompressed(otherText), otherText);
  EXPECT_EQ(InflateIfCompressed(CmiCompressedBody({1, 2, 3, 4})), (TCmiBytes{1, 2, 3, 4}));
  // Inflating past the limit is refused.
  EXPECT_ANY_THROW(InflateIfCompressed(CmiCompressedBody(TCmiBytes(5000, 0)), 4096));
}

// RFC 6229, keys of 40 and 128 bits: keystream bytes at offsets 0 and 16.
TEST(ConversionFile, Rc4MatchesThePublishedKeystreams) {
  struct {
    TCmiBytes key;
    const char* at0;
    const char* at16;
  } vectors[] = {
      {{0x01, 0x02, 0x03, 0x04, 0x05}, "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919"},
      {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10},
       "9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto& v : vectors) {
    // Rc4 works in place by XOR, so zeros turn into the bare keystream. The 32 bytes must be made
    // in one call, since the second half continues the state left by the first.
    TCmiBytes stream(32, 0);
    Rc4(v.key, stream);
    EXPECT_EQ(CmiHex(std::span(stream).first(16)), v.at0);
    EXPECT_EQ(CmiHex(std::span(stream).subspan(16)), v.at16);
  }
}

TEST(ConversionFile, Sha512OfAbcIsTheFipsDigest) {
  const std::string abc = "abc";
  const auto d = Sha512(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()));
  EXPECT_EQ(CmiHex(d),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

// Typed readings of the third instrument through a map that moves nothing.
TEST(ConversionFile, TypedReadingsAreMovedInsideTheLimitsAndRounded) {
  TInterpTriplNonLinearCtrlPts points;
  ASSERT_EQ(ReadConversionFile(CmiFile(CmiPointStream(0, 0, 0), CmiPhrase), CmiPhrase, points),
            TConversionResult::Ok);
  // The map moves nothing, so each difference comes from the limits or the rounding. Values on a
  // limit move in by 0.1, as 100 to 99.9 and -127 to -126.9, yet 99.95 stays, so this is no clamp
  // to 99.9. Rounding is to two decimals: 12.346 gives 12.35.
  struct {
    float L, a, b;
    TSingleTriplet expected;
  } cases[] = {
      {100, 128, 128, {99.9f, 127.9f, 127.9f}},
      {0, -127, -127, {0.1f, -126.9f, -126.9f}},
      {99.95f, 12.346f, -3, {99.95f, 12.35f, -3}},
  };
  for (const auto& c : cases) {
    auto r = ConvertDataColorReading(c.L, c.a, c.b, &points);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->X, c.expected.X);
    EXPECT_FLOAT_EQ(r->Y, c.expected.Y);
    EXPECT_FLOAT_EQ(r->Z, c.expected.Z);
  }
  // Without a set (missing or refused file) nothing is converted.
  TInterpTriplNonLinearCtrlPts empty;
  EXPECT_FALSE(ConvertDataColorReading(50, 0, 0, &empty));
  // A null set is a valid argument and gives no reading, just like an empty one.
  EXPECT_FALSE(ConvertDataColorReading(50, 0, 0, nullptr));
}
