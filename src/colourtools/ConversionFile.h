// The colour conversion file ".cmi": the control points that bring readings
// of the third instrument onto the scale of the instrument the colour charts
// were made with. The body is enciphered with RC4 keyed by the SHA-512 of an
// 8-byte salt and a pass phrase (a setting), and may be zlib-compressed.
// Only the reader exists: the files come from the instrument's maker.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TInterpTriplNonLinearCtrlPts;

// The name the file has in the program's data folder.
inline constexpr const char* ConversionFileName = "SF600.cmi";
// Bodies above this are no conversion file; refused before anything is read.
inline constexpr std::int64_t ConversionBodyLimit = std::int64_t(16) << 20;
inline constexpr std::size_t ConversionInflateLimit = std::size_t(64) << 20;

enum class TConversionResult {
  Ok,
  WrongFormat,    // "Wrong file format": the signature is not there
  DecipherError,  // "An error occurred while processing the Update file"
  Unreadable,     // the body or the points do not read whole
};

// Reads the file's bytes into points; on anything but Ok the points are
// left empty (no point, count 0).
TConversionResult ReadConversionFile(std::span<const std::uint8_t> bytes, std::string_view passPhrase,
                                     TInterpTriplNonLinearCtrlPts& points);
// The same from a file; a missing file is Unreadable.
TConversionResult LoadConversionFile(const std::string& fileName, std::string_view passPhrase,
                                     TInterpTriplNonLinearCtrlPts& points);

// The message of a refusal ("" for Ok).
std::string ConversionResultText(TConversionResult result);

// Body (salt + cipher text) to plain bytes. Throws EWeaveError without a
// salt or a pass phrase.
std::vector<std::uint8_t> DecipherConversionBody(std::span<const std::uint8_t> body, std::string_view passPhrase);
// The control-point stream of a plain body: inflated after the marker
// "\x0A" "COMPRESSED", else the body as it is. Throws EStreamError on a
// broken stream or one that inflates past limit.
std::vector<std::uint8_t> InflateIfCompressed(std::span<const std::uint8_t> plain,
                                              std::size_t limit = ConversionInflateLimit);

