// The Dornier loom files: the DoTech pattern (hexadecimal text lines) with
// its Musdat file and the "MAKEPAT.TMP" job list line, the binary DoStyle
// ".DST" file and the DoWeave pattern ".des".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

struct TFabricDocument;

// The four shaft bytes of DoTech and DoStyle picks: shafts 1-28 within the
// fabric's shafts, and the regulator flag (never on the first pick) in bit 7 of the last.
std::array<std::uint8_t, 4> DornierShaftBytes(const TFabricDocument& d, std::int64_t pick);
// The weft field of weft colour w: 2^(w - 16) for colours 16 to 23. The
// others (and no weft) have no agreed code: 0, and uncoded is set.
std::uint8_t DornierWeftField(std::uint8_t w, bool& uncoded);

struct TDotechFiles {
  std::string Pattern;     // the pattern file's text
  std::string Musdat;      // the Musdat file's text
  std::string JobLine;     // the line added to the job list, with its CR LF
  bool WeftNotCoded = false;
};
TDotechFiles BuildDotechFiles(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag, bool pegPlanFlag);
TBytes WriteDoStyle(const TFabricDocument& d, const std::string& fileName, bool& weftNotCoded);
std::string WriteDoWeave(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag, bool& weftNotCoded);

// The warning shown after a file whose weft entries could not all be coded.
extern const char* const WeftNotCodedWarning;

// File forms; false after the message. The DoTech files go to the pattern
// path and under dotechFolder's "Mus/Musdat" and "TMP" folders.
bool WriteDotechFiles(const std::string& fileName, const std::string& dotechFolder, const TFabricDocument& d,
                      bool weftRepeatFlag, bool pegPlanFlag);
bool WriteDoStyleFile(const std::string& fileName, const TFabricDocument& d);
bool WriteDoWeaveFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag);
