// The Sulzer loom files: the G6300 pattern ".arm", the memory-card ".DS"
// and the PAS-2000 pair (".ds" description and ".pat" pattern), and the
// import of a ".pat" pattern back into the fabric.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/BinaryStream.h"

class TDM;
struct TFabricDocument;

// The 48-bit row of a pick; bit x is bit 7 - (x mod 8) of byte x div 8.
using TSulzerRow = std::array<std::uint8_t, 6>;
TSulzerRow G6300Row(const TFabricDocument& d, std::int64_t pick, int shaftCount);
TSulzerRow SulzerDSRow(const TFabricDocument& d, std::int64_t pick, int shaftCount);

TBytes WriteG6300(const TFabricDocument& d, const std::string& fileName, int shaftCount, bool pegPlanFlag, bool weftRepeatFlag);
// The moment written into the memory-card header.
TBytes WriteSulzerMemoryCard(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag,
                             const std::string& cardName, const std::string& loomType, int shaftCount, bool pegPlanFlag,
                             const std::tm& when);

// The PAS-2000 pair: names and contents.
struct TPas2000Pair {
  std::string DescriptionPath, PatternPath;
  std::string Description;  // the ".ds" text, CR LF lines
  TBytes Pattern;
};
TPas2000Pair BuildPas2000Pair(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag,
                              const std::string& loomType, int shaftCount, bool pegPlanFlag, const std::string& date);

// A ".pat" pattern read whole and checked; nothing of the fabric changes
// until ApplyPas2000 takes it.
struct TPas2000Pattern {
  std::int32_t Picks = 0;
  std::vector<std::array<std::uint8_t, 4>> Shafts;  // per pick, bit b of byte k = shaft 8k + b + 1
  bool HasColours = false;
  std::vector<std::uint8_t> Wefts;
  bool HasDensities = false;
  std::vector<std::uint8_t> DensityIndexes;
  std::vector<long double> Densities;  // per density index
};
TPas2000Pattern ParsePas2000Pattern(std::span<const std::uint8_t> bytes);
void ApplyPas2000(TDM& dm, const TPas2000Pattern& p);

// File forms; false after the message.
bool WriteG6300File(const std::string& fileName, const TFabricDocument& d, int shaftCount, bool pegPlanFlag, bool weftRepeatFlag);
bool WriteSulzerDSFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, const std::string& cardName,
                       const std::string& loomType, int shaftCount, bool pas2000, bool pegPlanFlag);
bool ImportPas2000File(const std::string& fileName, TDM& dm);
