// The short texts the reports print instead of long thread lists: colour
// sequences as count + letter runs with repeated groups folded, the
// drafting and peg-plan notations (numbered kinds of ends and picks, read
// back token by token by the report objects), the compact drafting text
// and its sections by ends per dent, and the yarn display names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDM;

// Repeat texts; the article field is left to the caller.
std::string BuildWarpRepeatText(const TDM& dm);
std::string BuildWeftRepeatText(const TDM& dm);
std::string BuildLeftSelvedgeText(const TDM& dm);
std::string BuildRightSelvedgeText(const TDM& dm);
// The ends left after the last whole warp repeat: "0" when none, empty
// for a repeat below 2. Refills the warp sequence first.
std::string BuildExtraWarpSequenceText(TDM& dm);

// What the drafting notation stores per kind, at the index of its first
// end; sized from the ends described.
struct TDraftingNotation {
  std::string Text;
  std::vector<std::int32_t> Colours, Shafts, DentValues, DentNumbers;
  std::vector<std::uint8_t> SelvedgeFlags;
  std::int32_t KindCount = 0;
};
TDraftingNotation BuildDraftingNotation(TDM& dm, std::int32_t endCount, bool showColours, bool fromLastEnd,
                                        bool withSelvedges, bool group);
// "<k>" gives k - 1; "<Ø>" (the none sign) gives -1; anything else -1 too.
std::int32_t ParseDraftingIndexToken(const std::string& token);
// Either of the two with the none sign ("IDS_1187") fetched once by the caller.
std::int32_t ParseNotationIndexToken(const std::string& token, const std::string& noneSign);
std::string BuildPegPlanNotation(const TDM& dm, std::int32_t pickCount, bool showWeftColours, bool mergeIdentical);
std::int32_t ParsePegPlanIndexToken(const std::string& token);

// Drafting[first..last] as "1,2,2x3", "2(1,2)3x4".
std::string BuildCompactDraftingText(const TDM& dm, std::int32_t first, std::int32_t last);
struct TDraftingString {
  std::string Drafting, Denting;
  friend bool operator==(const TDraftingString&, const TDraftingString&) = default;
};
std::vector<TDraftingString> BuildDraftingSections(const TDM& dm);

// The yarn's file name shown (YarnFileDisplayName); a yarn without a file by
// its description, else its count.
std::string GetWarpYarnDisplayName(const TDM& dm, int colourway, int slot);
std::string GetWeftYarnDisplayName(const TDM& dm, int colourway, int slot);
std::string GetWarpYarnLongName(const TDM& dm, int colourway, int slot);
std::string GetWeftYarnLongName(const TDM& dm, int colourway, int slot);
// A yarn file name without folder and without its extension (".fil");
// a virtual yarn's name as it is.
std::string YarnFileDisplayName(const std::string& fileName, bool isVirtual);

// The colourway's name on the warp or weft side, or for an unnamed one
// "Coloris 2" (counted from 1, in the active language).
std::string ColourwayDisplayName(const TDM& dm, bool warp, int colourway);

// The peg plan's weave by its family when it is one a weaver names ("Toile",
// "Serge 2/2", "Satin 8", in the active language), else its size in shafts
// and picks; empty for a jacquard fabric.
std::string DescribePegPlanWeave(const TDM& dm);
