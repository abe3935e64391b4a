// Start-up values of the empty fabric and the document's read helpers.
#include "document/FabricDocument.h"

#include <chrono>
#include <random>

namespace {

// Today at midnight, as days since 30 December 1899 (local time).
double TodayAsDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  year_month_day ymd{year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)), day(unsigned(local.tm_mday))};
  auto days = sys_days(ymd).time_since_epoch().count();
  return double(days) + 25569.0;  // 1970-01-01 is day 25569
}

// Repeat of one entry, written over the whole sequence.
template <class Seq>
void FillFrom(Seq& s, std::initializer_list<typename Seq::value_type> repeat) {
  std::size_t n = repeat.size();
  auto it = repeat.begin();
  for (std::size_t i = 0; i < Seq::size(); ++i) s[i] = it[i % n];
}

}  // namespace

TFabricDocument::TFabricDocument() : TFabricDocument(std::random_device{}()) {}

TFabricDocument::TFabricDocument(std::uint32_t colourSeed, const TColourToLab& toLab) {
  WeftDensities.fill(20.0L);
  WeftFinishedDensities.fill(20.0L);
  PileHeights.fill(4.0L);
  ResizeMatrix(PegPlan, PegPlanPicks, ShaftCount);
  // Denting 0, 0, 1, 1 repeated; the alternation keeps dents apart across copies.
  FillFrom(Denting, {0, 0, 1, 1});
  for (int i = 0; i < MaxSelvedgeEnds; ++i) {
    LeftSelvedgeDenting[i] = RightSelvedgeDenting[i] = (i % 4 < 2) ? 0 : 1;
  }
  DesignColourWarpPatternLengths.fill(1);
  DesignColourWeftPatternLengths.fill(1);
  // The lisage links start as the identity for every colour, not only the first 32.
  for (auto& row : LisageWeftNumbers)
    for (int k = 0; k < LisageLayers; ++k) row[std::size_t(k)] = k;
  LisageWarpNumbers = LisageWeftNumbers;
  for (auto& code : ColourwayBarcodes) code = "0";
  for (int i = 0; i < 26; ++i) ColourLetters[i].assign(1, char('A' + i));
  ColourLetters[255] = "@";
  DeliveryDate = TodayAsDateTime();
  SetStartColours(colourSeed, toLab);
}

void TFabricDocument::SetStartColours(std::uint32_t seed, const TColourToLab& toLab) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> channel(0, 254);
  for (int i = 0; i < 16; ++i) {
    auto r = std::uint8_t(channel(rng)), g = std::uint8_t(channel(rng)), b = std::uint8_t(channel(rng));
    WarpColours[i] = WeftColours[i] = RGBColor(r, g, b);
    // The colourways hold the same colours: selecting one copies them back.
    for (int c = 0; c < MaxColourways; ++c) ColourwayWarpColours[c][i] = ColourwayWeftColours[c][i] = WarpColours[i];
  }
  // Every colourway gets the same first 16 yarns: one-ply Nm 40 cotton.
  std::array<TParamYarnImage, 16> yarns;
  for (int i = 0; i < 16; ++i) InitVirtualYarn(yarns[i], cuNm, 1, WarpColours[i], "Coton", 40.0f, toLab);
  for (int c = 0; c < MaxColourways; ++c) {
    for (int i = 0; i < 16; ++i) {
      WarpYarnParams[c][i] = yarns[i];
      WeftYarnParams[c][i] = yarns[i];
    }
  }
}

void TFabricDocument::ResetPalette(std::uint32_t seed, const TColourToLab& toLab) {
  WarpColours = {};
  WeftColours = {};
  ColourwayWarpColours = {};
  ColourwayWeftColours = {};
  for (int c = 0; c < MaxColourways; ++c) {
    WarpYarnParams[c].Clear();
    WeftYarnParams[c].Clear();
    for (auto& f : WarpYarnFiles[c]) f.clear();
    for (auto& f : WeftYarnFiles[c]) f.clear();
  }
  CrinkleWarpColours.fill(false);
  CrinkleWeftColours.fill(false);
  SetStartColours(seed, toLab);
}

std::uint8_t TFabricDocument::WarpSlotOfBodyEnd(std::int64_t k, bool independentSelvedges) const {
  std::int64_t e = independentSelvedges ? k : k + std::max(LeftSelvedgeEnds, 0);
  return SequenceAt(WarpSequence, e, WarpRepeat);
}

std::uint8_t TFabricDocument::PegPoint(std::int64_t pick, std::int64_t shaft) const {
  if (pick < 0 || shaft < 0 || pick >= std::int64_t(PegPlan.size())) return 1;
  const auto& row = PegPlan[std::size_t(pick)];
  return shaft < std::int64_t(row.size()) ? row[std::size_t(shaft)] : 1;
}

std::uint8_t TFabricDocument::WeavePoint(std::int64_t end, std::int64_t pick) const {
  if (PegPlanPicks < 1 || DraftingRepeat < 1 || end < 0 || pick < 0) return 1;
  std::size_t p = std::size_t(pick % PegPlanPicks), e = std::size_t(end % DraftingRepeat);
  if (p >= WeaveMatrix.size() || e >= WeaveMatrix[p].size()) return 1;
  return WeaveMatrix[p][e];
}

std::uint8_t DentingAt(const TByteSequence& denting, std::int32_t repeat, std::int64_t i) {
  if (i < 0) return denting[0];
  if (i < MaxSequenceEntries) return denting[std::size_t(i)];
  std::int32_t r = std::clamp(repeat, 1, MaxSequenceEntries);
  // Plain or alternating, the refilled denting repeats every two repeats
  // (and so does its reversal): read it from the stored first two copies.
  if (2 * std::int64_t(r) <= MaxSequenceEntries) return denting[std::size_t(i % (2 * std::int64_t(r)))];
  std::uint8_t v = denting[std::size_t(i % r)];
  bool alternating = denting[std::size_t(r - 1)] == denting[0];
  if (alternating && ((i / r) % 2 == 1) && v <= 1) return std::uint8_t(1 - v);
  return v;
}
