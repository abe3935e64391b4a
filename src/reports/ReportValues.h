// The values the report tables and the report objects compute from the
// fabric: threads per colour slot (body, selvedges, repeats), the picks of
// a weft yarn over a length, the article's construction formula, and the
// percentage the report engine's progress shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/FabricTypes.h"

class TDM;
struct TFabricDocument;

// Threads per colour slot (0..255) of the whole fabric, counted from the
// repeats: whole repeats times the repeat's count plus the rest, so a width
// of any size costs one walk over the repeat.
struct TSlotCounts {
  std::array<std::int64_t, 256> BodyEnds{};
  std::array<std::int64_t, 256> SelvedgeEnds{};
  std::array<std::int64_t, 256> WarpRepeatEnds{};
  std::array<std::int64_t, 256> WeftRepeatPicks{};
  // Among the first max(PegPlanPicks, WeftRepeat, RegulatorRepeat) picks.
  std::array<std::int64_t, 256> Picks{};
  // A yarn of the fabric: some end or pick uses the slot.
  bool WarpUsed(int slot) const {
    const auto k = std::size_t(slot);
    return slot >= 0 && slot < 256 && (BodyEnds[k] + SelvedgeEnds[k] > 0 || WarpRepeatEnds[k] > 0);
  }
  bool WeftUsed(int slot) const {
    const auto k = std::size_t(slot);
    return slot >= 0 && slot < 256 && (WeftRepeatPicks[k] > 0 || Picks[k] > 0);
  }
};
// Also stores BodyEnds := TotalEnds - both selvedges.
TSlotCounts CountThreadsOfSlots(TFabricDocument& d, bool independentSelvedges);

// Occurrences of each slot in entries [start, start + count) of a sequence
// read cyclically over its repeat; added to counts.
void AddCyclicSlotCounts(const TByteSequence& seq, std::int32_t repeat, std::int64_t start, std::int64_t count,
                         std::array<std::int64_t, 256>& counts);

std::int64_t CountBodyEndsOfSlot(TDM& dm, int slot);
std::int64_t CountWarpRepeatEndsOfSlot(TDM& dm, int slot);
std::int64_t CountSelvedgeEndsOfSlot(TDM& dm, int slot);
std::int64_t CountWeftRepeatPicksOfSlot(TDM& dm, int slot);
std::int64_t CountPicksOfSlot(TDM& dm, int slot);

// Round(x * 100 / repeatLength * picks) as an integer; 0 when the repeat
// length is 0 or the result is not finite.
std::int64_t WeftSlotShare(std::int64_t picksOfSlot, double x, double weftRepeatLength);
// The same for the open fabric, its weft repeat length from the run's copy.
std::int64_t GetWeftSlotShare(TDM& dm, int slot, double x);

// A + " * " + B + " / " + C + " * " + D (no blanks in the harness-code
// plug-in mode); empty when a part cannot be built.
std::string BuildConstructionFormula(TDM& dm);
// Count text of a yarn file name in the plug-in mode: "(24/2)" for
// "COTON BLEU 40-2.fil"; lookup gives "KVP.Ini" [Count] entries.
std::string PluginCountText(const std::string& yarnFile, const std::string& kvpIniFile);

// The report engine's progress in percent: progress x 100 / pages, held to 0..100.
int ReportProgressPercent(std::int64_t progress, std::int64_t pageCount);
