// Reader of the fabric files of another weaving program whose items stand at
// fixed positions, numbers big-endian: drafting, denting and warp sequence,
// peg plan, regulator and weft sequence, technical values, colourway names
// and the yarns of each colourway, named after their code and colour code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TFabricDocument;

inline constexpr std::uint64_t MaxColoradoFileBytes = std::uint64_t(16) << 20;

// A yarn the file names: colourway, colour slot, direction and the file's base name.
struct TColoradoYarn {
  std::int32_t Colourway = 0;
  std::int32_t Slot = 0;
  bool Weft = false;
  std::string FileName;
};

// Reads the file into doc, a document already reset for the import, and
// returns the yarns it names (not loaded). A read past the end throws
// EStreamError; a count beyond the document's tables or a yarn name that is
// not a plain file name, ERefusedValue. After a throw doc must be dropped.
std::vector<TColoradoYarn> ReadColoradoFile(std::span<const std::uint8_t> bytes, TFabricDocument& doc);
