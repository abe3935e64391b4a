// Reading of the conversion file: signature, body length, salt, RC4, the
// optional zlib body and the control points. Every length from the file is
// checked against what is left before anything is allocated, and a body
// that does not decipher or read whole leaves the points empty: readings
// mapped through half a set would be silently wrong.
#include "colourtools/ConversionFile.h"


#include <algorithm>
#include <cstring>

#include "colour/InterpTriplNonLinearCtrlPts.h"
#include "platform/BinaryStream.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

constexpr std::uint8_t CmiSignature[14] = {13, 'C', 'M', 'I', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T'};
constexpr std::uint8_t CmiCompressedMarker[11] = {10, 'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', 'E', 'D'};
constexpr std::size_t CmiSaltBytes = 8;

}  // namespace

std::vector<std::uint8_t> DecipherConversionBody(std::span<const std::uint8_t> body, std::string_view passPhrase) {
  if (body.size() < CmiSaltBytes) throw EWeaveError("conversion body without its salt");
  if (passPhrase.empty()) throw EWeaveError("no pass phrase for the conversion file");
  std::vector<std::uint8_t> material(body.begin(), body.begin() + CmiSaltBytes);
  material.insert(material.end(), passPhrase.begin(), passPhrase.end());
  // The key is the whole digest: 512 bits, below RC4's 2048.
  auto key = Sha512(material);
  std::fill(material.begin(), material.end(), 0);
  std::vector<std::uint8_t> plain(body.begin() + CmiSaltBytes, body.end());
  Rc4(key, plain);
  key.fill(0);
  return plain;
}

std::vector<std::uint8_t> InflateIfCompressed(std::span<const std::uint8_t> plain, std::size_t limit) {
  if (plain.size() >= sizeof CmiCompressedMarker &&
      std::equal(std::begin(CmiCompressedMarker), std::end(CmiCompressedMarker), plain.begin()))
    return ZlibInflate(plain.subspan(sizeof CmiCompressedMarker), limit);
  return {plain.begin(), plain.end()};
}

TConversionResult ReadConversionFile(std::span<const std::uint8_t> bytes, std::string_view passPhrase,
                                     TInterpTriplNonLinearCtrlPts& points) {
  points = TInterpTriplNonLinearCtrlPts{};
  if (bytes.size() < sizeof CmiSignature ||
      !std::equal(std::begin(CmiSignature), std::end(CmiSignature), bytes.begin()))
    return TConversionResult::WrongFormat;
  std::vector<std::uint8_t> plain;
  try {
    TBinaryReader file(bytes);
    file.Skip(sizeof CmiSignature + 4);
    const std::int32_t n = file.ReadI32();
    if (n < std::int32_t(CmiSaltBytes) || n > ConversionBodyLimit || std::uint64_t(n) > file.Remaining())
      return TConversionResult::Unreadable;
    const auto body = file.ReadSpan(std::size_t(n));
    try {
      plain = DecipherConversionBody(body, passPhrase);
    } catch (const EWeaveError&) {
      return TConversionResult::DecipherError;
    }
    const std::vector<std::uint8_t> stream = InflateIfCompressed(plain);
    std::fill(plain.begin(), plain.end(), 0);
    TBinaryReader reader(stream);
    TInterpTriplNonLinearCtrlPts read;
    read.LoadFromStream(reader);
    points = std::move(read);
  } catch (const EWeaveError&) {
    std::fill(plain.begin(), plain.end(), 0);
    return TConversionResult::Unreadable;
  }
  return TConversionResult::Ok;
}

TConversionResult LoadConversionFile(const std::string& fileName, std::string_view passPhrase,
                                     TInterpTriplNonLinearCtrlPts& points) {
  points = TInterpTriplNonLinearCtrlPts{};
  // Signature, the unused field, N and the body: nothing larger is a conversion file.
  auto bytes = ReadFileBytes(fileName, std::uint64_t(ConversionBodyLimit) + 22);
  if (!bytes) return TConversionResult::Unreadable;
  return ReadConversionFile(*bytes, passPhrase, points);
}

std::string ConversionResultText(TConversionResult result) {
  switch (result) {
    case TConversionResult::Ok: return {};
    case TConversionResult::WrongFormat: return "Wrong file format";
    case TConversionResult::DecipherError: return "An error occurred while processing the Update file";
    case TConversionResult::Unreadable: return "The colour conversion file is damaged or truncated";
  }
  return {};
}
