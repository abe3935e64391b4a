/*
 * Computes the yarn counts, interlacing coefficients, cover, saturation and reed figures that a
 * report calls by name. CallReportUserFunction finds the function; the larger figures are built
 * from the mean counts and the interlacing coefficients, and an undefined input leaves the figures
 * built on it empty. Outside Jacquard mode the interlacing coefficients have the weave matrix
 * composed before they read it. The data module is shared and not only read: GetReedOccupation
 * also stores the body ends in the document.
 */
#include "reports/ReportUserFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <string>

#include "document/DM.h"
#include "document/ReportFunctions.h"
#include "reports/ReportValues.h"

namespace {

// The test is made after narrowing to double, so a value beyond the range of double also counts as
// undefined.
TReportValue Finite(long double v) {
  if (!std::isfinite(double(v))) return std::nullopt;
  return v;
}

TReportValue Rounded(const TReportValue& v) {
  if (!v) return std::nullopt;
  return Finite(Round2(*v));
}

// The warp yarns of the warp colourway, the weft yarns of the weft one: the
// same colourway but in a blanket's crossing.
long double YarnNm(const TDM& dm, bool warp, int slot) {
  const auto& d = dm.Doc();
  // Colourway and slot are both clamped, so an index out of range reads the nearest entry instead
  // of memory outside the tables.
  const auto cw = std::size_t(std::clamp(warp ? d.WarpColourway : d.WeftColourway, 0, MaxColourways - 1));
  return (warp ? d.WarpYarnParams : d.WeftYarnParams)[cw][std::size_t(std::clamp(slot, 0, MaxYarnSlots - 1))].Nm;
}

// Mean count weighted by threads: threads / sum(threads of slot / Nm of slot).
TReportValue HarmonicCount(const TDM& dm, bool warp, long double threads, const std::array<std::int64_t, 256>& a,
                           const std::array<std::int64_t, 256>* b) {
  const auto& d = dm.Doc();
  const int slots = std::clamp(warp ? d.WarpColourCount : d.WeftColourCount, 0, MaxColourSlots);
  // Adds up threads / Nm over the slots. 100 threads of Nm 50 and 100 of Nm 25 give 200 / (2 + 4)
  // = 33.3, not the plain average of 37.5.
  long double sum = 0;
  for (int i = 0; i < slots; ++i) {
    const long double n = a[std::size_t(i)] + (b ? (*b)[std::size_t(i)] : 0);
    // A slot without threads is skipped before its count is read, so a zero Nm matters only for a
    // yarn in use, where it makes the mean undefined.
    if (n == 0) continue;
    const long double nm = YarnNm(dm, warp, i);
    if (nm == 0) return std::nullopt;
    sum += n / nm;
  }
  if (sum == 0) return std::nullopt;
  return Finite(threads / sum);
}

// A point outside the matrix, or beyond the end of a short row, reads as 1.
std::uint8_t WeavePointAt(const TFabricDocument& d, std::int32_t pick, std::int32_t end) {
  if (pick < 0 || std::size_t(pick) >= d.WeaveMatrix.size()) return 1;
  const auto& row = d.WeaveMatrix[std::size_t(pick)];
  return end >= 0 && std::size_t(end) < row.size() ? row[std::size_t(end)] : 1;
}

// Least common multiple, capped at 2^40: 12 and 18 give 12 / 6 x 18 = 36. The size is tested by
// division before multiplying, so the product cannot overflow. If either value is zero or
// negative, the larger one is returned.
std::int64_t FunctionsLcm(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return std::max(a, b);
  const std::int64_t g = std::gcd(a, b);
  const std::int64_t limit = std::int64_t(1) << 40;
  if (a / g > limit / b) return limit;
  return a / g * b;
}

}  // namespace

long double Round2(long double x) { return std::nearbyint(double(x * 100)) / 100.0L; }

TReportValue GetWarpMediumNm(TDM& dm) {
  const auto c = CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges);
  // The selvedge ends join the sum because TotalEnds includes them.
  return HarmonicCount(dm, true, dm.Doc().TotalEnds, c.BodyEnds, &c.SelvedgeEnds);
}

TReportValue GetWeftMediumNm(TDM& dm) {
  const auto c = CountThreadsOfSlots(dm.Doc(), dm.Settings.IndependentSelvedges);
  // One weft repeat is enough, as repeating it scales the threads and the sum alike.
  return HarmonicCount(dm, false, dm.Doc().WeftRepeat, c.WeftRepeatPicks, nullptr);
}

// Counts the changes along one end as a closed cycle, with the last pick compared to the first.
// The points 1, 1, 0, 0 change once inside and once at the wrap, so 2. Picks beyond the matrix are
// left out.
std::int32_t CountEndPointChanges(const TDM& dm, std::int32_t end) {
  const auto& d = dm.Doc();
  const std::int32_t picks = std::min<std::int32_t>(d.PegPlanPicks, std::int32_t(d.WeaveMatrix.size()));
  if (picks < 2) return 0;
  std::int32_t n = 0;
  for (std::int32_t p = 1; p < picks; ++p) n += WeavePointAt(d, p, end) != WeavePointAt(d, p - 1, end);
  return n + (WeavePointAt(d, picks - 1, end) != WeavePointAt(d, 0, end));
}

// The same cycle across the ends of one pick: 1, 0, 0 gives 2.
std::int32_t CountPickPointChanges(const TDM& dm, std::int32_t pick) {
  const auto& d = dm.Doc();
  const std::int32_t ends = d.DraftingRepeat;
  if (ends < 2) return 0;
  std::int32_t n = 0;
  for (std::int32_t e = 1; e < ends; ++e) n += WeavePointAt(d, pick, e) != WeavePointAt(d, pick, e - 1);
  return n + (WeavePointAt(d, pick, ends - 1) != WeavePointAt(d, pick, 0));
}

// Takes the end with the most changes and divides by the picks. A plain weave on 2 picks gives 2 /
// 2 = 1, a 2/2 twill on 4 picks 2 / 4 = 0.5. The matrix must be composed before the loop reads it.
TReportValue GetWarpInterlacingCoef(TDM& dm) {
  if (!dm.Doc().JacquardMode) dm.ComposeWeaveMatrix();
  const auto& d = dm.Doc();
  if (d.PegPlanPicks <= 0) return std::nullopt;
  std::int32_t most = 0;
  for (std::int32_t e = 0; e < d.DraftingRepeat; ++e) most = std::max(most, CountEndPointChanges(dm, e));
  return Finite(most / (long double)d.PegPlanPicks);
}

TReportValue GetWeftInterlacingCoef(TDM& dm) {
  if (!dm.Doc().JacquardMode) dm.ComposeWeaveMatrix();
  const auto& d = dm.Doc();
  if (d.DraftingRepeat <= 0) return std::nullopt;
  std::int32_t most = 0;
  for (std::int32_t p = 0; p < d.PegPlanPicks; ++p) most = std::max(most, CountPickPointChanges(dm, p));
  return Finite(most / (long double)d.DraftingRepeat);
}

TReportValue GetGlobalWeaveCoef(TDM& dm) {
  auto warp = GetWarpInterlacingCoef(dm), weft = GetWeftInterlacingCoef(dm);
  if (!warp || !weft) return std::nullopt;
  return std::max(*warp, *weft);
}

// With 3000 ends in a reed space of 150, a first weft density of 20, both counts Nm 40 and a
// coefficient of 1, the result is 20 x 20 / 40 = 10.
TReportValue GetArticleWeavability(TDM& dm) {
  const auto& d = dm.Doc();
  auto nw = GetWarpMediumNm(dm), nf = GetWeftMediumNm(dm), coef = GetGlobalWeaveCoef(dm);
  if (!nw || !nf || !coef || d.ReedSpace == 0 || *nw + *nf == 0) return std::nullopt;
  return Rounded(Finite((d.TotalEnds / d.ReedSpace) * d.WeftDensities[0] / ((*nw + *nf) / 2) * *coef));
}

TReportValue GetCoverFactor(TDM& dm) {
  const auto& d = dm.Doc();
  auto nw = GetWarpMediumNm(dm), nf = GetWeftMediumNm(dm);
  if (!nw || !nf || d.ReedSpace == 0 || *nw <= 0 || *nf <= 0) return std::nullopt;
  // With Nm 61 the root is 6, so 20 ends per unit of reed space give k1 = 20 x 2.54 / 6 = 8.47.
  // The same k2 leads to 16.93 - 71.68 / 28 = 14.37.
  const long double k1 = d.TotalEnds * 2.54L / d.ReedSpace / std::sqrt(*nw * 36 / 61);
  const long double k2 = d.WeftDensities[0] * 2.54L / std::sqrt(*nf * 36 / 61);
  return Rounded(Finite(k1 + k2 - k1 * k2 / 28));
}

namespace {
const long double SaturationConstant = std::sqrt(2000.0L / 3) * 0.36L;
}

TReportValue GetWarpSaturationIndex(TDM& dm) {
  const auto& d = dm.Doc();
  auto nw = GetWarpMediumNm(dm), nf = GetWeftMediumNm(dm), weft = GetWeftInterlacingCoef(dm);
  if (!nw || !nf || !weft || d.ReedSpace == 0 || *nw <= 0 || *nf <= 0) return std::nullopt;
  // The warp index takes the weft coefficient, and the weft index the warp one. With Nm 25 on both
  // sides, coefficient 1 and 20 ends per unit of reed space it is 0.4 x 20 x 9.295 = 74.36.
  return Rounded(Finite((1 / std::sqrt(*nw) + *weft / std::sqrt(*nf)) * (d.TotalEnds / d.ReedSpace) * SaturationConstant));
}

TReportValue GetWeftSaturationIndex(TDM& dm) {
  const auto& d = dm.Doc();
  auto nw = GetWarpMediumNm(dm), nf = GetWeftMediumNm(dm), warp = GetWarpInterlacingCoef(dm);
  if (!nw || !nf || !warp || *nw <= 0 || *nf <= 0) return std::nullopt;
  return Rounded(Finite((1 / std::sqrt(*nf) + *warp / std::sqrt(*nw)) * SaturationConstant * d.WeftDensities[0]));
}

TReportValue GetSaturationIndex(TDM& dm) {
  auto warp = GetWarpSaturationIndex(dm), weft = GetWeftSaturationIndex(dm);
  if (!warp || !weft) return std::nullopt;
  // Both factors are already rounded to two decimals, so the product follows the figures as they
  // are returned: 74.36 twice gives 55.29.
  return Rounded(*warp * *weft / 100);
}

TReportValue GetSowBoxOccupation(TDM& dm) {
  auto nw = GetWarpMediumNm(dm);
  if (!nw || *nw <= 0) return std::nullopt;
  return Finite(1.35L / std::sqrt(*nw) * (dm.Doc().TotalEnds / 1860.0L));
}

// Finds the fullest dent of the body, as a percentage of airGap. The tests run in order: without
// body ends the answer is 0 whatever the gap, and a gap of 1000 has a fixed answer.
TReportValue GetReedOccupation(TDM& dm, long double airGap) {
  auto& d = dm.Doc();
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  const std::int64_t body = std::max(d.BodyEnds, 0);
  if (body == 0) return 0.0L;
  if (airGap == 1000) return 10000000.0L;
  if (airGap == 0 || !std::isfinite(double(airGap))) return std::nullopt;
  const bool independent = dm.Settings.IndependentSelvedges;
  const std::int32_t warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const std::int32_t draftingRepeat = std::max(d.DraftingRepeat, 1);
  const std::int64_t left = std::max(d.LeftSelvedgeEnds, 0);
  // Dents, miss-dents and colours repeat together after their common period:
  // two periods hold every kind of dent, so a wide warp needs no longer walk.
  const std::int64_t dentPeriod = 2 * std::int64_t(std::clamp(d.DentingRepeat, 1, MaxSequenceEntries));
  const std::int64_t period = FunctionsLcm(FunctionsLcm(dentPeriod, draftingRepeat), warpRepeat);
  // With a denting repeat of 2, a drafting repeat of 8 and a warp repeat of 6, the period is 24,
  // so 48 ends are walked out of a body of 3000. A period of at least half the body means walking
  // the whole body.
  const std::int64_t walk = period < body / 2 ? 2 * period : body;
  long double best = 0;
  bool undefined = false;
  // One dent at a time: its end count and its lowest count give its occupation.
  std::int64_t inDent = 0;
  long double lowestNm = 0;
  auto closeDent = [&] {
    if (inDent == 0) return;
    if (lowestNm <= 0) {
      undefined = true;
    } else {
      // Every end of the dent is reckoned at the lowest Nm found in it, which is the thickest
      // yarn. Two ends at Nm 61 and a gap of 1 give 2 x 0.95 / 6 x 100 = 31.67.
      best = std::max(best, inDent * 0.95L / std::sqrt(lowestNm * 36 / 61) / airGap * 100);
    }
    inDent = 0;
    lowestNm = 0;
  };
  for (std::int64_t e = 0; e < walk; ++e) {
    if (e > 0) {
      // A miss-dent after the previous end also starts a new dent, even where the denting value
      // stays the same.
      const bool newDent = DentingAt(d, e) != DentingAt(d, e - 1) ||
                           SequenceAt(d.MissDents, (e - 1) % draftingRepeat, draftingRepeat) > 0;
      if (newDent) closeDent();
    }
    // With independent selvedges the warp sequence starts at the first body end; otherwise it runs
    // on from the left selvedge, so the position is shifted by its ends.
    const std::uint8_t slot = d.WarpSequence[std::size_t((independent ? e : e + left) % warpRepeat)];
    const long double nm = YarnNm(dm, true, slot);
    if (inDent == 0 || nm < lowestNm) lowestNm = nm;
    ++inDent;
  }
  // A dent is closed only when the next one begins, so the last one has to be closed here.
  closeDent();
  if (undefined) return std::nullopt;
  return Finite(best);
}

TReportValue GetMediumDenting(TDM& dm) { return (long double)dm.GetRegularEndsPerDent(true); }

// The name must come in upper case. False means an unknown name and leaves result untouched; true
// with an empty result means a known function whose value is undefined.
bool CallReportUserFunction(TDM& dm, std::string_view upperName, std::span<const long double> arguments,
                            TReportValue& result) {
  using TFunc = TReportValue (*)(TDM&, std::span<const long double>);
  // The entries are matched to ReportUserFunctions by position, so both lists must keep the same
  // order and length.
  static const TFunc functions[] = {
      [](TDM& m, std::span<const long double>) { return GetArticleWeavability(m); },
      [](TDM& m, std::span<const long double>) { return GetWarpSaturationIndex(m); },
      [](TDM& m, std::span<const long double>) { return GetWeftSaturationIndex(m); },
      [](TDM& m, std::span<const long double>) { return GetGlobalWeaveCoef(m); },
      [](TDM& m, std::span<const long double>) { return GetWarpMediumNm(m); },
      [](TDM& m, std::span<const long double>) { return GetWeftMediumNm(m); },
      [](TDM& m, std::span<const long double>) { return GetCoverFactor(m); },
      [](TDM& m, std::span<const long double>) { return GetSaturationIndex(m); },
      [](TDM& m, std::span<const long double>) { return GetSowBoxOccupation(m); },
      [](TDM& m, std::span<const long double> a) { return a.empty() ? TReportValue() : GetReedOccupation(m, a[0]); },
      [](TDM& m, std::span<const long double>) { return GetMediumDenting(m); },
  };
  for (std::size_t i = 0; i < ReportUserFunctions.size(); ++i) {
    // "function GetReedOccupation(AirGap:extended): extended" is named GETREEDOCCUPATION.
    std::string_view decl = ReportUserFunctions[i].Declaration.substr(9);
    const std::size_t stop = decl.find_first_of(":(");
    std::string name(decl.substr(0, stop));
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name == upperName) {
      result = functions[i](dm, arguments);
      return true;
    }
  }
  return false;
}
