// The weaving functions the report scripts may call: their declarations and
// descriptions, registered with the report engine in one category. The
// report code computes them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TReportFunction {
  std::string_view Declaration;
  std::string_view Description;
};

inline constexpr std::string_view ReportFunctionCategory = "Weaving Functions";

inline constexpr std::array<TReportFunction, 11> ReportUserFunctions = {{
    {"function GetArticleWeavability: Extended", "Return Fabric Weavability"},
    {"function GetWarpSaturationIndex: Extended", "Return warp saturation index"},
    {"function GetWeftSaturationIndex: Extended", "Return weft saturation index"},
    {"function GetGlobalWeaveCoef: Extended", "Return global weave coefficient"},
    {"function GetWarpMediumNm: extended", "Return mean warp count (Nm)"},
    {"function GetWeftMediumNm: extended", "Return mean weft count (Nm)"},
    {"function GetCoverFactor: Extended", "Return cover factor"},
    {"function GetSaturationIndex: Extended", "Return fabric saturation index"},
    {"function GetSowBoxOccupation: extended", "Return shuttle box occupation"},
    {"function GetReedOccupation(AirGap:extended): extended", "Return reed occupation for an air gap"},
    {"function GetMediumDenting:extended", "Return number of ends per dent"},
}};

// Every object of a report whose name is empty is named "obj" + its index.
inline void NameUnnamedReportObjects(std::vector<std::string>& objectNames) {
  for (std::size_t i = 0; i < objectNames.size(); ++i)
    if (objectNames[i].empty()) objectNames[i] = "obj" + std::to_string(i);
}
