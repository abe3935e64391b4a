/*
 * Builds two line-based text files from the ends of a warp: a short one for the ground alone, and
 * a longer one with sections for selvedges, reed and drop wires. Each build function returns the
 * lines in file order, and its write function joins them with CR LF and saves them inside
 * RunLoomStep. Shafts are written from 1, with 0 for an end without a shaft, and dents as the
 * lengths of runs of equal denting values. Small helpers bound the document's counts before they
 * are used as loop limits.
 */
#include "production/ElmFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

const char* const ElmWebAddress = "http://www.zelmora.example";

namespace {

// A drop-wire row count beyond this is a typing slip, not a machine.
constexpr long ElmMaxDropWires = 1000;

std::vector<std::string> ElmHeader(const std::string& fileName) {
  return {"'Exported with ZA-Zavuv Summit by ZELMORA", std::string("'") + ElmWebAddress, "*NM=" + BaseNameCut(fileName, 4)};
}

// A number that is not finite becomes "0". A decimal comma is turned into a point, so 12,5 is
// written "12.5/1".
std::string ElmReed(const TFabricDocument& d) {
  std::string s = std::isfinite(double(d.ReedNumber)) ? FormatFloatC(double(d.ReedNumber)) : "0";
  std::replace(s.begin(), s.end(), ',', '.');
  return s + "/1";
}

int ElmShaft(std::int32_t drafting) { return drafting < 0 ? 0 : drafting + 1; }

// 5000 ends with selvedges of 40 and 40 leave 4920. Selvedges larger than the warp give 0, not a
// negative count.
std::int32_t ElmGroundEnds(const TFabricDocument& d) {
  return std::max(0, d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds);
}

// This bound keeps the selvedge loops and ElmFirst within MaxSelvedgeEnds entries, whatever the
// document says.
std::int32_t ElmSelvedgeEnds(std::int32_t n) { return std::clamp(n, 0, MaxSelvedgeEnds); }

// One denting repeat, not the whole warp; a negative repeat gives an empty list.
std::vector<int> ElmDentingRepeat(const TFabricDocument& d) {
  std::vector<int> v;
  for (std::int32_t i = 0; i < std::max(0, d.DentingRepeat); ++i) v.push_back(DentingAt(d, i));
  return v;
}

template <class Array>
std::vector<int> ElmFirst(const Array& a, std::int32_t n) {
  return std::vector<int>(a.begin(), a.begin() + ElmSelvedgeEnds(n));
}

// A colour beyond the table counts as beam 0.
std::uint8_t ElmBeamOfColour(const TFabricDocument& d, std::uint8_t colour) {
  return colour < d.WarpBeams.size() ? d.WarpBeams[colour] : 0;
}

// Accepts blanks around the number and a leading plus: " +6 " gives 6. Empty text, trailing
// characters as in "6a" and values too large for a long are refused.
long ElmDropWireCount(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  long n = 0;
  // from_chars does not accept a plus sign, so it is stepped over here.
  const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(first, t.data() + t.size(), n);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
    throw ERefusedValue("'" + text + "' is not a valid integer value");
  // The count sets how many lines are written, so it is bounded before any loop uses it.
  if (n > ElmMaxDropWires)
    throw ERefusedValue("The drop-wire count " + text + " is above " + std::to_string(ElmMaxDropWires));
  return n;
}

}  // namespace

// 0 0 1 1 1 0 gives 2, 3, 1. Only neighbours are compared, so a run that continues from the end of
// the repeat into its start is counted as two.
std::vector<int> ElmDentRuns(const std::vector<int>& values) {
  std::vector<int> runs;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i == 0 || values[i] != values[i - 1]) runs.push_back(1);
    else ++runs.back();
  return runs;
}

std::vector<std::string> BuildVegaKLLines(TDM& dm, const std::string& fileName, const std::string& dropWireCount) {
  const auto& d = dm.Doc();
  const std::string ground = std::to_string(ElmGroundEnds(d));
  std::vector<std::string> l = ElmHeader(fileName);
  l.push_back("*GE=" + ground);
  l.push_back("*FR=" + ElmReed(d));
  l.push_back("*NL=" + dropWireCount);
  l.push_back("*IL=0");
  l.push_back("*EG");
  l.push_back("*SB=" + ground);
  // Starting from beam 0 means no *SU before a first end on that beam. Beams 0 0 1 1 0 get a *SU
  // before the third and the fifth end.
  std::uint8_t beam = 0;
  for (std::int32_t e = 0; e < std::max(0, d.DraftingRepeat); ++e) {
    // The loop covers one drafting repeat, while the colour is looked up with the warp's own
    // repeat, which may be shorter or longer.
    const std::uint8_t b = ElmBeamOfColour(d, SequenceAt(d.WarpSequence, e, d.WarpRepeat));
    if (b != beam) l.push_back("*SU");
    beam = b;
    l.push_back(std::to_string(ElmShaft(SequenceAt(d.Drafting, e, d.DraftingRepeat))));
  }
  l.push_back("*EB");
  l.push_back("*FG");
  for (int run : ElmDentRuns(ElmDentingRepeat(d))) l.push_back(std::to_string(run));
  return l;
}

// The sections follow a fixed order, and those of a selvedge without ends are left out. All lines
// stay in memory, so a drop-wire count refused near the end leaves no partial file.
std::vector<std::string> BuildSuperVegaLines(TDM& dm, const std::string& fileName, bool doubleReed, long double dropWireMm,
                                             const std::string& dropWireCount, bool duplexHeddles) {
  const auto& d = dm.Doc();
  const std::int32_t G = ElmGroundEnds(d);
  const std::string ground = std::to_string(G);
  const std::int32_t left = ElmSelvedgeEnds(d.LeftSelvedgeEnds), right = ElmSelvedgeEnds(d.RightSelvedgeEnds);
  std::vector<std::string> l = ElmHeader(fileName);
  l.push_back("'Number of Ends of the ground");
  l.push_back("*FFO=" + ground);
  if (left > 0) {
    l.push_back("'Number of Ends of the Starting Selvedges");
    l.push_back("*FCI=" + std::to_string(left));
  }
  if (right > 0) {
    l.push_back("'Number of Ends of the Ending Selvedges");
    l.push_back("*FCF=" + std::to_string(right));
  }
  l.push_back("'Density of the Reed");
  l.push_back("*RP=" + ElmReed(d));
  l.push_back(doubleReed ? "*PD=1" : "*PD=0");
  l.push_back(duplexHeddles ? "*LX=1" : "*LX=0");
  if (left > 0) {
    l.push_back("'Left Selvedges Drawing-in pattern");
    for (std::int32_t e = 0; e < left; ++e) l.push_back("*ICI=" + std::to_string(ElmShaft(d.LeftSelvedgeDrafting[std::size_t(e)])));
  }
  l.push_back("'Ground Drawing-in pattern");
  l.push_back("*IFO=IS," + ground + ",S1");
  const bool independent = dm.Settings.IndependentSelvedges;
  // At least 1, because it is the divisor of the remainders below.
  const std::int32_t warpRepeat = std::max(1, d.WarpRepeat);
  for (std::int32_t e = 0; e < std::max(0, d.DraftingRepeat); ++e) {
    // With independent selvedges the ground starts after the left selvedge in the warp sequence:
    // with 40 selvedge ends and a repeat of 12, ground end 0 takes position 4. Otherwise the
    // ground starts at position 0. The sum is made in 64 bits so that it cannot overflow.
    const std::int64_t at = independent ? (std::int64_t(e) + d.LeftSelvedgeEnds) % warpRepeat : e % warpRepeat;
    const std::uint8_t beam = ElmBeamOfColour(d, SequenceAt(d.WarpSequence, at, d.WarpRepeat));
    // Every beam other than 0 gets the same mark.
    l.push_back("*IFO=" + std::to_string(ElmShaft(SequenceAt(d.Drafting, e, d.DraftingRepeat))) + (beam != 0 ? ",b2" : ""));
  }
  l.push_back("*IFO=FS");
  if (right > 0) {
    l.push_back("'Right Selvedges Drawing-in pattern");
    for (std::int32_t e = 0; e < right; ++e) l.push_back("*ICF=" + std::to_string(ElmShaft(d.RightSelvedgeDrafting[std::size_t(e)])));
  }
  // Both selvedges share this form: IS with the number of ends, one line per dent run, then FS.
  // Without ends nothing is written, not even the title.
  const auto selvedgeReed = [&l](const char* title, const std::string& key, std::int32_t n, const std::vector<int>& denting) {
    if (n <= 0) return;
    l.push_back(title);
    l.push_back(key + "IS," + std::to_string(n));
    for (int run : ElmDentRuns(denting)) l.push_back(key + std::to_string(run));
    l.push_back(key + "FS");
  };
  selvedgeReed("'Left Selvedges Reed pattern", "*PCI=", left, ElmFirst(d.LeftSelvedgeDenting, left));
  selvedgeReed("'Right Selvedges Reed pattern", "*PCF=", right, ElmFirst(d.RightSelvedgeDenting, right));
  l.push_back("'Ground Reed pattern");
  l.push_back("*PFO=IS," + ground);
  // Without empty dents one denting repeat is enough; with them the whole ground is written out
  // end by end.
  if (!dm.HasMissDents()) {
    for (int run : ElmDentRuns(ElmDentingRepeat(d))) l.push_back("*PFO=" + std::to_string(run));
  } else {
    // A dent closes where the parity changes or empty dents follow; the
    // empty dents come after the dent of their end.
    std::int64_t t = 1;
    // Each end is compared with the next one, so the loop stops one short and the last dent is
    // closed after it. Denting 0 0 1 1 with one empty dent after the second end gives 2, 0, 2.
    for (std::int64_t e = 0; e + 1 < G; ++e) {
      const std::int32_t empty = SequenceAt(d.MissDents, e, d.DraftingRepeat);
      if (empty > 0) {
        l.push_back("*PFO=" + std::to_string(t));
        t = 0;
        // The bound keeps a damaged value from producing an endless list.
        for (std::int32_t k = 0; k < std::min(empty, 1 << 16); ++k) l.push_back("*PFO=0");
      }
      // t is 0 just after empty dents: the dent is already closed, so the next end opens a new one
      // even where the denting value changes. Without this test a second, empty dent would be
      // written.
      if (DentingAt(d, e + 1) == DentingAt(d, e) || t == 0) {
        ++t;
      } else {
        l.push_back("*PFO=" + std::to_string(t));
        t = 1;
      }
    }
    if (G > 0) l.push_back("*PFO=" + std::to_string(t));
  }
  l.push_back("*PFO=FS");
  // The text is parsed before the title lines, and a bad count ends the build with ERefusedValue.
  const long wires = ElmDropWireCount(dropWireCount);
  l.push_back("'Drop Wire pattern");
  for (long k = 1; k <= wires; ++k) l.push_back("*LAM=" + std::to_string(k));
  l.push_back("'Thickness of drop wires used");
  // The thickness is written in whole tenths of a millimetre, cut and not rounded: 0.25 gives 2.
  // The small addend keeps a product that falls just below a whole number from losing a tenth.
  const double tenths = std::isfinite(double(dropWireMm)) ? std::trunc(double(dropWireMm) * 10 + 1e-9) : 0;
  // Clamped first, since converting a double outside the integer's range is undefined.
  const std::string thickness = std::to_string(std::int64_t(std::clamp(tenths, -1e9, 1e9)));
  for (long k = 1; k <= wires; ++k) l.push_back("*LAS=" + std::to_string(k) + "," + thickness);
  return l;
}

bool WriteVegaKLFile(const std::string& fileName, TDM& dm, const std::string& dropWireCount) {
  // The lines are built before SaveLoomFile is entered, so an exception while building leaves an
  // existing file untouched.
  return RunLoomStep([&] { SaveLoomFile(fileName, JoinCrLf(BuildVegaKLLines(dm, fileName, dropWireCount))); });
}

bool WriteSuperVegaFile(const std::string& fileName, TDM& dm, bool doubleReed, long double dropWireMm,
                        const std::string& dropWireCount, bool duplexHeddles) {
  return RunLoomStep([&] {
    SaveLoomFile(fileName, JoinCrLf(BuildSuperVegaLines(dm, fileName, doubleReed, dropWireMm, dropWireCount, duplexHeddles)));
  });
}
