// The text files of the Elm drawing-in machines: the Vega-KL ".vif" and
// the SuperVega ".SVI". Both are "*KEY=value" lines with apostrophe
// comments, saved with CR LF after every line.
#pragma once

#include <string>
#include <vector>

class TDM;

// The maker's site on the second comment line.
extern const char* const ElmWebAddress;

// Consecutive equal values, one count per dent (0 0 1 1 1 0 gives 2, 3, 1).
std::vector<int> ElmDentRuns(const std::vector<int>& values);

std::vector<std::string> BuildVegaKLLines(TDM& dm, const std::string& fileName, const std::string& dropWireCount);
// Throws ERefusedValue when the drop-wire count is not an integer.
std::vector<std::string> BuildSuperVegaLines(TDM& dm, const std::string& fileName, bool doubleReed, long double dropWireMm,
                                             const std::string& dropWireCount, bool duplexHeddles);

// File forms; false after the message, and nothing is written.
bool WriteVegaKLFile(const std::string& fileName, TDM& dm, const std::string& dropWireCount);
bool WriteSuperVegaFile(const std::string& fileName, TDM& dm, bool doubleReed, long double dropWireMm,
                        const std::string& dropWireCount, bool duplexHeddles);
