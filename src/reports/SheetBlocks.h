// The rich-text blocks of the technical sheet (heddles per shaft, weft
// density sequence, ends per beam) as the lines stored in the report
// tables' blob fields, and the weft density text they print.
#pragma once

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

class TDM;

// 1 + the highest beam of the warp colours the warp repeat uses; at least 1.
std::int32_t GetBeamCount(const TDM& dm);
// Runs of the density sequence, "12 x 25,5Dts/Cm - ", repeated groups folded.
std::string BuildWeftDensityText(const TDM& dm, const std::locale& locale = std::locale());
// Empty for a jacquard fabric (no heddles block).
std::vector<std::string> BuildHeddleCountRtf(TDM& dm);
std::vector<std::string> BuildWeftDensityRtf(const TDM& dm, const std::locale& locale = std::locale());
std::vector<std::string> BuildBeamEndsRtf(const TDM& dm);
