// The denim assistant without its window: two to six warp yarns scattered
// at random over the whole warp width in the proportions the user gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDM;

// The yarn count typed: 2 when it is no number, else clamped to 2..6.
int DenimYarnCount(const std::string& text);
// A proportion typed: 1 when it is no whole number above 0 (a zero or
// negative share would leave nothing to divide by).
int DenimProportion(const std::string& text);

// The yarn of each of `ends` ends: yarn 0 everywhere, then for yarn j >= 1
// ends x p[j] / sum draws of an end not already carrying j (a later yarn may
// take an end drawn for an earlier one). random(n) gives 0..n-1.
std::vector<std::uint8_t> DrawDenimWarp(int ends, const std::vector<int>& proportions,
                                        const std::function<int(int)>& random);

// The warp entries 0..count-1 of the document, as the form keeps them.
std::vector<std::uint8_t> CopyDenimWarp(const TDM& dm);
// Writes a draw over the whole warp: repeat = its length, two warp colours.
void ApplyDenimWarp(TDM& dm, const std::vector<std::uint8_t>& warp);
// The warp as the form found it: entries, repeat and colour count.
struct TDenimWarpState {
  std::vector<std::uint8_t> Warp;
  std::int32_t Repeat = 1;
  std::int32_t ColourCount = 1;
};
TDenimWarpState SaveDenimWarpState(const TDM& dm);
// Gives the warp back whole, so that a file saved afterwards is the one opened.
void RestoreDenimWarpState(TDM& dm, const TDenimWarpState& state);
// Puts saved entries back (the repeat stays), then repeats the sequence.
void RestoreDenimWarp(TDM& dm, const std::vector<std::uint8_t>& warp);
// The 2D design and the technical section redraw.
void RedrawDenimViews(TDM& dm);
