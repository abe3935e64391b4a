// The colourway file ".zqv": every colourway of a fabric without the fabric,
// to carry them to another one. Little-endian, no signature: int32 version
// (3 written, 1 to 3 read), int32 colourway count, warp slot count and weft
// slot count, then per colourway the warp-side name, the weft-side name
// (from version 2), the weft slots and then the warp slots, each a yarn text
// and, from version 3, the yarn's virtual-yarn record. Strings are an int32
// byte count and ANSI bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/ParamYarnImage.h"
#include "platform/BinaryStream.h"

class TDM;
struct TFabricDocument;

inline constexpr std::int32_t ColourwayFileVersion = 3;

struct TColourwayFileSlot {
  std::string Text;
  bool HasRecord = false;  // version 3
  TParamYarnImage Record;
};
struct TColourwayFileEntry {
  std::string WarpName, WeftName;
  std::vector<TColourwayFileSlot> Warp, Weft;
};
struct TColourwayFileContent {
  std::int32_t Version = ColourwayFileVersion;
  std::vector<TColourwayFileEntry> Colourways;
};

// The file of the document's colourways below its counts.
TBytes WriteColourwayFile(const TFabricDocument& d);
// The whole file. Throws ERefusedValue with the message to show for a newer
// version, counts beyond 100 colourways or 32 slots (or below 0, or no
// colourway) and a yarn record of a newer version; EStreamError for a file
// cut short.
TColourwayFileContent ParseColourwayFile(std::span<const std::uint8_t> bytes);

// The file's colourways in place of the fabric's: yarns loaded, the first
// colourway active, the slot counts those the sequences use. Yarns that
// don't load keep their texts and are listed in the load warnings. A
// refused file changes nothing; false after its message.
bool LoadColourwayFile(TDM& dm, std::span<const std::uint8_t> bytes);
bool OpenColourwayFile(TDM& dm, const std::string& fileName);
// Written aside and renamed over the target; false after the message.
bool SaveColourwayFile(const TDM& dm, const std::string& fileName);
