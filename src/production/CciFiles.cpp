/*
 * Turns a fabric into the text lines of three CCI files and saves them. Each Build function
 * returns plain lines without touching the disk; the matching Write function joins them with CR LF
 * and saves them inside RunLoomStep. The SF2 and warper files describe one weft repeat and one
 * beam under tagged headers, while the loom file writes out every pick of the chosen card repeat.
 * All three take their shaft patterns from CciShaftMasks and their per-pick values from TPickView.
 */
#include "production/CciFiles.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "document/FabricDocument.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

const char* const CciWebAddress = "http://www.zelmora.example";

namespace {

std::string CciColour(TColor c) {
  return std::to_string(RedOf(c)) + "," + std::to_string(GreenOf(c)) + "," + std::to_string(BlueOf(c));
}

std::string CciDensityText(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%8.2f", std::isfinite(double(v)) ? double(v) : 0.0);
  std::string s = text;
  // snprintf follows the C locale, which may use a decimal comma; in these files the comma
  // separates fields.
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

// Any entry other than 0 counts here, whereas TPickView::Regulator accepts only 1.
bool CciRegulator(const TPickView& v, std::int64_t pick) { return v.RegulatorEntry(pick) != 0; }

std::size_t CciColourway(std::int32_t c) { return std::size_t(std::clamp(c, 0, MaxColourways - 1)); }

void CciShedding(std::vector<std::string>& l, const TFabricDocument& d) {
  l.push_back("<shedding," + std::to_string(d.PegPlanPicks) + "," + std::to_string(d.ShaftCount) + ">");
  for (std::int64_t p = 0; p < std::max(0, d.PegPlanPicks); ++p) {
    const auto m = CciShaftMasks(d, p);
    l.push_back(std::to_string(m[0]) + "," + std::to_string(m[1]));
  }
}

void CciBeamEnds(std::vector<std::string>& l, const TFabricDocument& d, int beam) {
  // The ends are gathered first because the header line carries their number, known only after the
  // other beams' ends are left out.
  std::vector<std::string> ends;
  for (std::int32_t e = 0; e < std::max(0, d.WarpRepeat); ++e) {
    const std::uint8_t c = SequenceAt(d.WarpSequence, e, d.WarpRepeat);
    // An entry without a beam assigned, past the end of WarpBeams, is left out. Colours count from
    // 0 in the document and from 1 in the file.
    if (c < d.WarpBeams.size() && d.WarpBeams[c] == beam) ends.push_back(std::to_string(int(c) + 1));
  }
  l.push_back("<warp," + std::to_string(ends.size()) + ">");
  l.insert(l.end(), ends.begin(), ends.end());
}

void CciColours(std::vector<std::string>& l, const std::array<TColor, MaxColourSlots>& colours, int count) {
  for (int k = 0; k < std::clamp(count, 0, MaxColourSlots); ++k) l.push_back(CciColour(colours[std::size_t(k)]));
}

void CciDensities(std::vector<std::string>& l, const TFabricDocument& d) {
  TPickView v(d);
  l.push_back("<weftdensity," + std::to_string(d.DensityRepeat) + ",true,0,cm>");
  for (std::int64_t p = 0; p < std::max(0, d.DensityRepeat); ++p) l.push_back(CciDensityText(v.DensityValue(p)));
}

}  // namespace

std::array<int, 2> CciShaftMasks(const TFabricDocument& d, std::int64_t pick) {
  TPickView v(d);
  std::array<int, 2> m{};
  // Shaft 0 sets bit 0 of the first mask and shaft 17 sets bit 2 of the second, adding 4.
  // RaisedWithin keeps shafts beyond the fabric's own at 0, where Raised would wrap round and
  // repeat the pattern.
  for (int s = 0; s < 20; ++s)
    if (v.RaisedWithin(pick, s)) m[s < 15 ? 0 : 1] |= 1 << (s < 15 ? s : s - 15);
  return m;
}

std::string CciInchDensity(long double picksPerCm) {
  // 20 picks/cm become 50.8 picks/inch; a value that is not finite is written as 0.
  double v = std::isfinite(double(picksPerCm)) ? std::round(double(picksPerCm) * 2.54 * 1000) / 1000 : 0;
  if (v == 0) v = 0;  // no "-0"
  char text[64];
  // to_chars ignores the locale and writes the shortest form, so 50.8 has no trailing zeros.
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

std::vector<std::string> BuildCciSf2Lines(const TFabricDocument& d, int beam) {
  TPickView v(d);
  std::vector<std::string> l = {"<info,2>", "Exported by ZA-Zavuv Summit", CciWebAddress};
  CciShedding(l, d);
  l.push_back("<weft," + std::to_string(d.WeftRepeat) + "," + std::to_string(d.WeftColourCount) + ">");
  for (std::int64_t p = 0; p < std::max(0, d.WeftRepeat); ++p) {
    const std::uint8_t w = v.Weft(p);
    l.push_back(std::to_string(w == 255 ? 0 : w + 1) + ",0," + (CciRegulator(v, p) ? "1" : "0"));
  }
  l.push_back("<weft rgb," + std::to_string(d.WeftColourCount) + ">");
  CciColours(l, d.ColourwayWeftColours[0], d.WeftColourCount);
  CciBeamEnds(l, d, beam);
  l.push_back("<warp rgb,8>");
  CciColours(l, d.ColourwayWarpColours[CciColourway(d.CurrentColourway)], 8);
  CciDensities(l, d);
  l.push_back("<Pdensity,0,true,0,inch>");
  return l;
}

std::vector<std::string> BuildCciWarperLines(const TFabricDocument& d, const std::string& fileName, int beam, const std::string& date) {
  TPickView v(d);
  std::vector<std::string> l = {"<info,4>", BaseNameCut(fileName, 4), date, "Exported by ZA-Zavuv Summit", CciWebAddress};
  CciShedding(l, d);
  l.push_back("<weft," + std::to_string(d.WeftRepeat) + "," + std::to_string(d.WeftColourCount) + ">");
  for (std::int64_t p = 0; p < std::max(0, d.WeftRepeat); ++p) {
    const int w = v.Weft(p);
    // The first eight wefts go in the first field as 1 to 8, later ones in the second, again from
    // 1: weft 9 gives "0,2,". No weft leaves both at 0.
    std::string line = w == 255 ? "0,0," : w < 8 ? std::to_string(w + 1) + ",0," : "0," + std::to_string(w - 7) + ",";
    l.push_back(line + (CciRegulator(v, p) ? "1" : "0"));
  }
  const std::size_t way = CciColourway(d.CurrentColourway);
  l.push_back("<weft rgb,8>");
  CciColours(l, d.ColourwayWeftColours[way], 8);
  CciBeamEnds(l, d, beam);
  l.push_back("<warp rgb,8>");
  CciColours(l, d.ColourwayWarpColours[way], 8);
  CciDensities(l, d);
  return l;
}

std::vector<std::string> BuildCciLoomLines(const TFabricDocument& d, const std::vector<std::string>& comment, bool pegPlanFlag,
                                           bool weftRepeatFlag) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  // Checked before the loop, since the common multiple of two long repeats can run to far more
  // lines than a file should hold.
  CheckPickCount(R, MaxLoomPicks);
  TPickView v(d);
  std::vector<std::string> l = {"\f"};
  l.insert(l.end(), comment.begin(), comment.end());
  l.push_back("\f");
  l.push_back(std::to_string(R) + ",0," + std::to_string(d.WeftColourCount) + ",0");
  for (std::int64_t i = 0; i < R; ++i) {
    const auto m = CciShaftMasks(d, i);
    const int w = v.Weft(i);
    // One number carries both weft and regulator. Weft 2 gives 3, or 259 with the regulator on; no
    // weft gives 768, or 512 with the regulator on, as the regulator is tested first.
    const int weft = CciRegulator(v, i) ? w + 257 : w == 255 ? 768 : w + 1;
    l.push_back(std::to_string(m[0]) + "," + std::to_string(m[1]) + "," + std::to_string(weft) + "," + CciInchDensity(v.DensityValue(i)));
  }
  return l;
}

bool WriteCciSf2File(const std::string& fileName, const TFabricDocument& d, int beam) {
  return RunLoomStep([&] { SaveLoomFile(fileName, JoinCrLf(BuildCciSf2Lines(d, beam))); });
}

bool WriteCciWarperFile(const std::string& fileName, const TFabricDocument& d, int beam, bool, bool) {
  // The card-repeat choice does not change the warper file.
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  // The day is taken in UTC, and month and day are written without leading zeros.
  const std::string date = std::to_string(int(today.year())) + "/" + std::to_string(unsigned(today.month())) + "/" +
                           std::to_string(unsigned(today.day()));
  return RunLoomStep([&] { SaveLoomFile(fileName, JoinCrLf(BuildCciWarperLines(d, fileName, beam, date))); });
}

bool WriteCciLoomFile(const std::string& fileName, const TFabricDocument& d, const std::vector<std::string>& comment,
                      bool pegPlanFlag, bool weftRepeatFlag) {
  // The lines are built before SaveLoomFile is entered, so a refused pick count never reaches the
  // file.
  return RunLoomStep([&] { SaveLoomFile(fileName, JoinCrLf(BuildCciLoomLines(d, comment, pegPlanFlag, weftRepeatFlag))); });
}
