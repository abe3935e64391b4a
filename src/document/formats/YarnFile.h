// The reader of the yarn files (".fil", "FILFILEFORMAT", versions 1 to 21)
// made by the companion yarn program: count, colour, composition, the
// parameters of the yarn picture and the picture itself (a BMP up to
// version 4, a PNG up to 13, then a compressed picture, or none when the
// yarn shares another's picture). Also the fast reader of the fields the
// yarn explorer shows, at their fixed offsets.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "document/ParamYarnImage.h"

class TDibImage;

inline constexpr int YarnFileLastVersion = 21;
// Yarn files are small: a few previews and one picture.
inline constexpr std::uint64_t MaxYarnFileBytes = std::uint64_t(128) << 20;

// What reading a yarn needs of the data module.
struct TYarnContext {
  bool UseFileMappingForYarns = false;
  bool CompressYarnImages = false;
  // The stored RGB of versions 3 to 10 to Lab (printer profile), Lab to the screen (display profile).
  TColourToLab PrinterColourToLab = SrgbToLabBytes;
  TLabToColour DisplayLabToColour = LabBytesToSrgb;
  // [Simulation] "Shiny": the relief of virtual yarns spreads from the middle.
  bool ShinyYarns = false;
  // Where the reader's messages go; the message box when empty.
  std::function<void(const std::string&)> Report;
};

enum class TYarnFileResult { Ok, Missing, NotYarnFile, NewerVersion, Damaged };

// Parses a whole yarn file. On any result but Ok the record keeps what it
// held. Colour gets the yarn's display colour from version 3 on.
TYarnFileResult ParseYarnFile(std::span<const std::uint8_t> bytes, const std::string& fileName, TParamYarnImage& record,
                              TColor& colour, const TYarnContext& context);
// Reads the file (a regular file of a sane size) and parses it; false
// unless the yarn was read.
bool LoadYarnFile(const std::string& fileName, TParamYarnImage& record, TColor& colour,
                  const TYarnContext& context = {});
// A virtual yarn's pictures are generated, any other yarn's file is read.
bool LoadYarnImage(const std::string& fileName, TParamYarnImage& record, TColor& colour,
                   const TYarnContext& context = {});

struct TYarnSearchInfo {
  float Count = 0;
  std::string MaterialCode;
  std::string ColourCode;
  std::string Description;
};
// Where the search fields start: after the previews, which have a fixed size.
std::uint64_t YarnSearchInfoOffset(int version);
// False (after IDS_1094/IDS_1095 unless quiet) when the fields can't be read.
bool ReadYarnFileSearchInfo(const std::string& fileName, TYarnSearchInfo& info, bool quiet = false);

// The preview picture of a yarn file of version 3 or more (extension ".fil"
// in any case); false for any other file and a preview that can't be read.
bool ReadYarnFilePreview(const std::string& fileName, TDibImage& preview);

// True when the filter is empty or the name holds it, case ignored.
bool YarnNameMatchesFilter(const std::string& yarnName, const std::string& filter);
