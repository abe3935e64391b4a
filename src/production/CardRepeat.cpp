/*
 * Works out how many picks a dobby loom file holds and answers what the fabric does at any one of
 * them. An exporter takes the count from CardRepeatPicks, has CheckPickCount test it against the
 * field's limit, then asks TPickView pick by pick. The view copies nothing: it folds the pick
 * number into each sequence's own repeat, so the peg plan, wefts, regulator and densities may all
 * differ in length.
 */
#include "production/CardRepeat.h"

#include <algorithm>
#include <cmath>

#include "document/FabricDocument.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"

std::int64_t LeastCommonMultiple(std::int64_t a, std::int64_t b) {
  a = std::max<std::int64_t>(a, 1);
  b = std::max<std::int64_t>(b, 1);
  if (a == b) return a;
  std::int64_t x = a, y = b;
  while (y != 0) {
    std::int64_t t = x % y;
    x = y;
    y = t;
  }
  // Euclid's loop leaves the greatest common divisor in x. Dividing before multiplying keeps the
  // intermediate value small: 12 and 8 give x = 4, then 12 / 4 * 8 = 24.
  return a / x * b;
}

std::int64_t CardRepeatPicks(const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag) {
  if (weftRepeatFlag) return std::max(d.WeftRepeat, 1);
  if (pegPlanFlag) return std::max(d.PegPlanPicks, 1);
  return LeastCommonMultiple(d.PegPlanPicks, d.WeftRepeat);
}

std::optional<TPegPlanCut> PegPlanCut(const TFabricDocument& d, std::int64_t picks) {
  const std::int64_t plan = std::max(d.PegPlanPicks, 1);
  if (picks >= 1 && picks % plan == 0) return std::nullopt;
  TPegPlanCut cut;
  cut.Picks = picks;
  cut.PlanPicks = plan;
  // Ten picks on a plan of 4 keep 2 picks of the last repeat; a count below 1 keeps none.
  cut.Kept = picks < 1 ? 0 : picks % plan;
  cut.CommonMultiple = LeastCommonMultiple(d.PegPlanPicks, d.WeftRepeat);
  return cut;
}

namespace {
std::int64_t CardModRepeat(std::int64_t i, std::int32_t repeat) {
  // A repeat of 0 or less counts as 1, so the modulo never divides by zero.
  const std::int64_t r = std::clamp<std::int64_t>(repeat, 1, MaxSequenceEntries);
  return i % r;
}
}  // namespace

bool TPickView::Raised(std::int64_t pick, std::int64_t shaft) const {
  if (d_.ShaftCount < 1) return false;
  return RaisedWithin(pick, shaft % d_.ShaftCount);
}

bool TPickView::RaisedWithin(std::int64_t pick, std::int64_t shaft) const {
  if (d_.PegPlanPicks < 1 || shaft >= d_.ShaftCount) return false;
  const std::int64_t p = pick % d_.PegPlanPicks;
  if (p >= std::int64_t(d_.PegPlan.size())) return false;
  const auto& row = d_.PegPlan[std::size_t(p)];
  // A 0 in the peg plan is a raised shaft; a shaft beyond a short row counts as down.
  return shaft < std::int64_t(row.size()) && row[std::size_t(shaft)] == 0;
}

std::uint8_t TPickView::Weft(std::int64_t pick) const { return d_.WeftSequence[std::size_t(CardModRepeat(pick, d_.WeftRepeat))]; }
std::uint8_t TPickView::RegulatorEntry(std::int64_t pick) const {
  return d_.RegulatorSequence[std::size_t(CardModRepeat(pick, d_.RegulatorRepeat))];
}
bool TPickView::Regulator(std::int64_t pick) const { return RegulatorEntry(pick) == 1; }
std::uint8_t TPickView::Density(std::int64_t pick) const {
  return d_.DensitySequence[std::size_t(CardModRepeat(pick, d_.DensityRepeat))];
}
long double TPickView::DensityValue(std::int64_t pick) const {
  const std::uint8_t k = Density(pick);
  return k < d_.WeftDensities.size() ? d_.WeftDensities[k] : 0;
}

void CheckPickCount(std::int64_t picks, std::int64_t limit) {
  if (picks < 1 || picks > limit)
    throw ERefusedValue("This loom file holds 1 to " + std::to_string(limit) + " picks; the card has " + std::to_string(picks) +
                        ". Choose another card repeat.");
}

int DensitiesUsed(const TFabricDocument& d) {
  const std::int32_t r = std::clamp(d.DensityRepeat, 1, MaxSequenceEntries);
  int top = 0;
  for (std::int32_t i = 0; i < r; ++i) top = std::max<int>(top, d.DensitySequence[std::size_t(i)]);
  return top + 1;
}

std::uint16_t DensityTenths(long double density) {
  const long double v = density * 10;
  // Tested before the cast, because converting NaN or an out-of-range value to 16 bits is
  // undefined.
  if (!std::isfinite(v) || v < 0 || v > 65535)
    throw ERefusedValue("A weft density of this fabric does not fit the loom file (0 to 6553.5 picks/cm).");
  return std::uint16_t(std::nearbyint(double(v)));
}

std::string BaseNameCut(const std::string& fileName, std::size_t cut) {
  std::string name = ExtractFileName(fileName);
  return name.size() > cut ? name.substr(0, name.size() - cut) : std::string();
}
