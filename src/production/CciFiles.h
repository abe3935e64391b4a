// The text files of the CCI machines: the SF2 file of one beam, the sample
// warper's design pattern file and the Dobbytronic loom file, built as lines
// and saved with CR LF after every line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TFabricDocument;

// The maker's site on the comment lines.
extern const char* const CciWebAddress;

// Shafts 1-15 in the first mask, 16-20 in the second, for pick i.
std::array<int, 2> CciShaftMasks(const TFabricDocument& d, std::int64_t pick);
// Picks/cm as picks/inch, three decimals at most, with a point.
std::string CciInchDensity(long double picksPerCm);

// beam counts from 0; date is "year/month/day".
std::vector<std::string> BuildCciSf2Lines(const TFabricDocument& d, int beam);
std::vector<std::string> BuildCciWarperLines(const TFabricDocument& d, const std::string& fileName, int beam, const std::string& date);
// Throws ERefusedValue for a pick count beyond the loom files' limit.
std::vector<std::string> BuildCciLoomLines(const TFabricDocument& d, const std::vector<std::string>& comment, bool pegPlanFlag,
                                           bool weftRepeatFlag);

// File forms; false after the message, and nothing is written.
bool WriteCciSf2File(const std::string& fileName, const TFabricDocument& d, int beam);
bool WriteCciWarperFile(const std::string& fileName, const TFabricDocument& d, int beam, bool pegPlanFlag, bool weftRepeatFlag);
bool WriteCciLoomFile(const std::string& fileName, const TFabricDocument& d, const std::vector<std::string>& comment,
                      bool pegPlanFlag, bool weftRepeatFlag);
