/*
 * Does the arithmetic and text conversion of the technical data form and writes its entries into
 * the document. The small functions turn units into caption keys, parse and print numbers with the
 * chosen decimal separator, and derive reed width, weft densities and beam length; where an input
 * is missing or a divisor would be zero they give no value or 0. The density functions walk the
 * document's density and regulator sequences pick by pick. ApplyDataFormEntries stores the entries
 * in a fixed order and can stop early when the ends do not add up.
 */
#include "catalogue/TechnicalData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/DM.h"
#include "platform/DelphiMath.h"

namespace {

std::string Key(int n) { return "IDS_" + std::to_string(n); }

// The pick number wraps within the sequence's own repeat, so the density and regulator sequences
// can have different lengths. The clamp keeps a bad repeat from reaching past the array.
std::uint8_t DensityIndexAt(const TFabricDocument& d, std::int64_t p) {
  return d.DensitySequence[std::size_t(delphi::WrapIndex(p, std::clamp(d.DensityRepeat, 0, MaxSequenceEntries)))];
}
std::uint8_t RegulatorAt(const TFabricDocument& d, std::int64_t p) {
  return d.RegulatorSequence[std::size_t(delphi::WrapIndex(p, std::clamp(d.RegulatorRepeat, 0, MaxSequenceEntries)))];
}

// A scale of 10000 keeps four decimals. In the default rounding mode, halves go to the even
// neighbour.
long double RoundTo(long double v, long double scale) { return std::nearbyint(v * scale) / scale; }

std::string WithSeparator(std::string s, char sep) {
  if (auto dot = s.find('.'); dot != std::string::npos) s[dot] = sep;
  return s;
}

}  // namespace

std::optional<TWidthCaptionKeys> WidthCaptionKeys(long long unit) {
  if (unit < 0 || unit > 5) return std::nullopt;
  // Each unit owns three consecutive keys: unit 2 starts at 93 and uses 93, 94 and 95.
  const int b = 87 + 3 * int(unit);
  return TWidthCaptionKeys{Key(b), Key(b + 1), Key(b + 2)};
}

std::optional<TDensityCaptionKeys> DensityCaptionKeys(long long unit) {
  switch (unit) {
    // Written out rather than computed because the numbers are not regular: this unit ends with
    // 45, not 112.
    case 0: return TDensityCaptionKeys{Key(107), Key(108), Key(109), Key(110), Key(111), Key(45)};
    case 1: return TDensityCaptionKeys{Key(113), Key(114), Key(115), Key(116), Key(117), Key(118)};
    case 2: return TDensityCaptionKeys{Key(119), Key(120), Key(121), Key(122), Key(123), Key(124)};
    default: return std::nullopt;
  }
}

std::optional<TLengthCaptionKeys> LengthCaptionKeys(long long unit) {
  switch (unit) {
    case 0: return TLengthCaptionKeys{Key(43), Key(128)};
    case 1: return TLengthCaptionKeys{Key(129), Key(130)};
    case 2: return TLengthCaptionKeys{Key(131), Key(132)};
    default: return std::nullopt;
  }
}

std::optional<long double> ParseFormNumber(const std::string& text, char decimalSeparator) {
  std::string s = text;
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  // With a comma as separator, "1,5" is read as 1.5 but "1.5" is refused, not taken as a second
  // spelling.
  if (decimalSeparator != '.') {
    if (s.find('.') != std::string::npos) return std::nullopt;
    std::replace(s.begin(), s.end(), decimalSeparator, '.');
  }
  // Only what the locale's number has: no hex, no "inf", no "nan".
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  char* end = nullptr;
  const long double v = std::strtold(s.c_str(), &end);
  // Refuses text with anything left over, such as "1.2.3" or "1e", and numbers too large to
  // represent.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string GeneralNumberText(long double value, char decimalSeparator) {
  char buf[64];
  // Takes the fewest digits that read back as the same value; if none do, the 15-digit text stays.
  // For 1500, two digits already match as "1.5e+03", but the exponent is unwanted, so the loop
  // goes on to four digits and "1500".
  for (int digits = 1; digits <= 15; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, value);
    // An exponent only where a plain text would be unreadable.
    const long double a = std::fabs(value);
    const bool plainWanted = a >= 1e-5L && a < 1e15L;
    if (std::strtold(buf, nullptr) == value && !(plainWanted && std::strchr(buf, 'e'))) break;
  }
  std::string s = buf;
  if (s == "-0") s = "0";
  return WithSeparator(s, decimalSeparator);
}

std::string FixedNumberText(long double value, int decimals, char decimalSeparator) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*Lf", std::clamp(decimals, 0, 18), value);
  std::string s = buf;
  // Drops the sign of a value that rounds to zero: -0.001 with two decimals prints "-0.00" and
  // becomes "0.00".
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return WithSeparator(s, decimalSeparator);
}

std::optional<long double> ReedWidthOf(std::int32_t dents, long double reedNumber) {
  if (reedNumber == 0 || !std::isfinite(double(reedNumber))) return std::nullopt;
  // Gives dents divided by reed number to two decimals: 1000 dents at 12 make 8333.33, rounded to
  // 8333, so 83.33.
  return RoundTo(100.0L * dents / reedNumber, 1) / 100;
}

std::optional<long double> FinishedDentsOf(long double reedWidth, long double reedNumber, long double finishedWidth) {
  if (finishedWidth == 0) return std::nullopt;
  return RoundTo(100 * reedWidth * reedNumber / finishedWidth, 1) / 100;
}

std::int32_t DensityPickSpan(const TFabricDocument& doc) {
  // Takes the longer of the two repeats, so the shorter one wraps within it.
  return std::clamp(std::max(doc.DensityRepeat, doc.RegulatorRepeat), 0, MaxSequenceEntries);
}

std::int32_t CountPicksOfDensity(const TFabricDocument& doc, int index) {
  const std::int32_t n = DensityPickSpan(doc);
  std::int32_t count = 0;
  for (std::int32_t p = 0; p < n; ++p) count += DensityIndexAt(doc, p) == index;
  return count;
}

long double FinishedWeftDensity(const TFabricDocument& doc, int index, std::optional<long double> density,
                                std::optional<long double> shrinkage) {
  if (!density || !shrinkage) return 0;
  // A shrinkage of 100 % would divide by zero: nothing is left of the fabric.
  if (*shrinkage == 100) return 0;
  // The finished length is the smaller one, so density rises: a shrinkage of 20 gives a factor of
  // 1.25.
  const long double d = *density, keep = 100 / (100 - *shrinkage);
  const std::int32_t n = DensityPickSpan(doc);
  // Without any sequence there are no picks to weigh, so only the shrinkage counts.
  if (n == 0) return d * keep;
  std::int64_t picks = 0, woven = 0;
  for (std::int32_t p = 0; p < n; ++p) {
    if (DensityIndexAt(doc, p) != index) continue;
    ++picks;
    // Only picks with regulator value 0 count here, while every pick of this index counts in
    // picks, so other regulator values raise the density.
    woven += RegulatorAt(doc, p) == 0;
  }
  if (picks < 1 || woven < 1) return 0;
  // Four picks, two of them with regulator 0, at density 20 and shrinkage 20 give 4 * 20 / 2 *
  // 1.25 = 50.
  return (picks * d / woven) * keep;
}

long double MeanFinishedWeftDensity(const TFabricDocument& doc,
                                    const std::array<long double, DataFormIndices>& finished) {
  // Densities are averaged through the length their picks take up, not directly: 10 picks at 20
  // and 30 picks at 30 take 0.5 + 1, so the mean is 40 / 1.5, about 26.7.
  long double length = 0;
  for (int i = 0; i < DataFormIndices; ++i) {
    const std::int32_t a = CountPicksOfDensity(doc, i);
    const long double v = finished[std::size_t(i)];
    if (a != 0 && v != 0) length += a / v;
  }
  return length == 0 ? 0 : DensityPickSpan(doc) / length;
}

long double BeamLengthOf(long double finishedLength, std::optional<long double> weavingIn, bool lossIsNumber,
                         std::optional<long double> waste, long double shrinkage, long double workLoss) {
  if (!weavingIn || !lossIsNumber || !waste) return 0;
  if (*weavingIn == 100 || *waste == 100 || shrinkage == 100) return 0;
  // Percentages are divided out because they refer to the longer length before each loss; workLoss
  // is a plain length added last. A finished length of 100 with 10 % weaving-in, no other
  // percentages and workLoss 5 gives about 116.1.
  return finishedLength / (1 - *weavingIn / 100) / (1 - *waste / 100) / (1 - shrinkage / 100) + workLoss;
}

void ApplySelvedgeDenting(TFabricDocument& doc, std::int32_t endsPerDent) {
  if (endsPerDent < 1) return;
  const std::int64_t n = endsPerDent;
  for (std::int64_t k = 0; k < MaxSelvedgeEnds; ++k) {
    // Alternates groups of n ends between 0 and 1: for 2 ends per dent, 0, 0, 1, 1, 0, 0. The
    // 64-bit n keeps 2 * n from overflowing.
    const std::uint8_t dent = k % (2 * n) < n ? 0 : 1;
    doc.LeftSelvedgeDenting[std::size_t(k)] = doc.RightSelvedgeDenting[std::size_t(k)] = dent;
  }
}

TDataFormOkResult ApplyDataFormEntries(TDM& dm, const TDataFormEntries& e, char sep) {
  auto& d = dm.Doc();
  d.WeftDensities[0] = e.LoomPicks;
  // The cell's text only decides whether there is a value; the number itself comes from
  // WorkDensities.
  for (int i = 0; i < DataFormIndices; ++i)
    d.WeftDensities[std::size_t(i)] = e.DensityCells[std::size_t(i)].empty() ? 0 : e.WorkDensities[std::size_t(i)];

  d.ReedNumber = e.ReedNumber;
  // Counted afresh from the document, and before the reed width, which is derived from it.
  d.ReedDents = dm.CountTotalDents();
  // Without a reed number the reed width cannot follow: it keeps its value.
  if (auto w = ReedWidthOf(d.ReedDents, d.ReedNumber)) d.ReedSpace = *w;

  d.SeparatorPercent = e.SeparatorPercent;
  d.RawWidth = e.RawWidth;
  d.FinishedWidth = e.FinishedWidth;
  d.TotalEnds = e.TotalEnds;
  d.SelvedgeEndsPerDent = e.SelvedgeEndsPerDent;
  d.LeftSelvedgeEnds = e.LeftSelvedgeEnds;
  d.RightSelvedgeEnds = e.RightSelvedgeEnds;
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // At least one body end must remain. With selvedges of 20 and 20 and a total of 30, the total
  // becomes 41 and the body 1. Everything stored above stays, nothing below is applied, and the
  // corrected total goes back to the caller.
  if (d.BodyEnds < 1) {
    d.TotalEnds = d.LeftSelvedgeEnds + d.RightSelvedgeEnds + 1;
    d.BodyEnds = 1;
    dm.SetModified(true);
    return {false, d.TotalEnds};
  }

  for (int b = 0; b < DataFormIndices; ++b) {
    const auto& cells = e.BeamCells[std::size_t(b)];
    const std::size_t k = std::size_t(b);
    long double weavingIn = 0;
    if (!cells[0].empty()) {
      auto v = ParseFormNumber(cells[0], sep);
      // Text that is not a number skips the whole beam, which keeps its old values.
      if (!v) continue;
      weavingIn = RoundTo(*v, 10000);
    }
    d.BeamWeavingIn[k] = weavingIn;
    d.BeamWarpLoss[k] = cells[1].empty() ? 0 : e.WorkBeamLosses[k];
    long double waste = 0;
    if (!cells[2].empty()) {
      auto v = ParseFormNumber(cells[2], sep);
      // Here the weaving-in and loss of this beam are already stored; only its waste and length
      // keep their old values.
      if (!v) continue;
      waste = RoundTo(*v, 10000);
    }
    d.BeamWarpWaste[k] = waste;
    d.BeamWarpLength[k] = cells[3].empty() ? 0 : e.WorkBeamLengths[k];
  }

  d.WeftWaste = e.WeftWaste;
  d.WeaveName = e.WeaveName;
  d.DesignName = e.DesignName;
  d.FinishedLength = e.FinishedLength;
  d.WarpFinishedDensity = e.WarpFinishedDensity;
  d.WarpDensity = e.WarpDensity;
  d.WeftFinishedDensity = e.WeftFinishedDensity;
  d.Shrinkage = e.Shrinkage;
  d.DeliveryDate = e.DeliveryDate;
  d.CardName = e.CardName;
  d.QualityText = e.QualityText;
  d.FinishingText = e.FinishingText;
  d.CustomerText = e.CustomerText;

  // This array and costs must keep the same order as the entries, since all are matched by index
  // alone.
  float* coeffs[] = {&d.WarpingCostCoeff, &d.DraftingCostCoeff, &d.WeavingCostCoeff,
                     &d.VisitingCostCoeff, &d.DyingCostCoeff, &d.FinishingCostCoeff};
  std::int64_t* costs[] = {&d.WarpingCost, &d.DraftingCost, &d.WeavingCost,
                           &d.VisitingCost, &d.DyingCost, &d.FinishingCost};
  for (std::size_t i = 0; i < 6; ++i) {
    *coeffs[i] = e.CostCoeffs[i];
    // Fixed point with 4 decimals, as the currency type keeps it.
    const long double scaled = e.CostAmounts[i] * 10000;
    // 12.34 is stored as 123400. An amount that is not finite or would not fit into 64 bits leaves
    // the old cost in place.
    if (std::isfinite(double(scaled)) && std::fabs(double(scaled)) < 9.2e18) *costs[i] = std::llrint(scaled);
  }

  d.WarpingMemo = e.Memos[0];
  d.DraftingMemo = e.Memos[1];
  d.WeavingMemo = e.Memos[2];
  d.FinishingMemo = e.Memos[3];
  // The form's texts go one place further on, so entry 0 of ArticleTexts is left untouched.
  for (int i = 0; i < ArticleTextCount; ++i) d.ArticleTexts[std::size_t(i + 1)] = e.Texts[std::size_t(i)];
  d.DraftingName = e.DraftingName;
  dm.SetModified(true);
  return {};
}
