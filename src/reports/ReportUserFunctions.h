// The weaving functions report templates call ("Weaving Functions"):
// weavability, saturation, interlacing, mean counts, cover factor, shuttle
// box and reed occupation, regular denting. A value that cannot be
// computed (a divisor of 0: no ends, no picks, a count of 0) is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class TDM;

using TReportValue = std::optional<long double>;

// x * 100 rounded half to even, / 100.
long double Round2(long double x);

TReportValue GetWarpMediumNm(TDM& dm);
TReportValue GetWeftMediumNm(TDM& dm);
std::int32_t CountEndPointChanges(const TDM& dm, std::int32_t end);
std::int32_t CountPickPointChanges(const TDM& dm, std::int32_t pick);
TReportValue GetWarpInterlacingCoef(TDM& dm);
TReportValue GetWeftInterlacingCoef(TDM& dm);
TReportValue GetGlobalWeaveCoef(TDM& dm);
TReportValue GetArticleWeavability(TDM& dm);
TReportValue GetCoverFactor(TDM& dm);
TReportValue GetWarpSaturationIndex(TDM& dm);
TReportValue GetWeftSaturationIndex(TDM& dm);
TReportValue GetSaturationIndex(TDM& dm);
TReportValue GetSowBoxOccupation(TDM& dm);
TReportValue GetReedOccupation(TDM& dm, long double airGap);
TReportValue GetMediumDenting(TDM& dm);

// The report engine's call: the name in upper case and the arguments.
// False, result untouched, for a name that is none of the eleven.
bool CallReportUserFunction(TDM& dm, std::string_view upperName, std::span<const long double> arguments,
                            TReportValue& result);
