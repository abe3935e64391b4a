/*
 * Turns the rearrangements of one colourway's yarns into numbered samples, pictures, captions and
 * new colourways. Counts come first: CountProposals and ProposalCounts give the figures
 * RefuseWizardRun judges, because BuildProposals holds a factorial number of rows in memory.
 * SampleProposals then splits a sample number into a warp row and a weft row, and that pair feeds
 * the caption, the thumbnail and AddProposalColourway. Nothing is kept here between calls, and
 * only AddProposalColourway changes the document.
 */
#include "colourtools/ColourwayWizard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colourtools/ColourwayModel.h"
#include "document/DM.h"
#include "platform/Translation.h"
#include "simulation/ThreadedResample.h"

namespace {

// Falls back to the French text both when the key is missing and when its stored text is empty.
std::string WizardText(const char* key, const char* frenchText) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("ColorwayWizardForm", key)) return frenchText;
  std::string text = store.Text("ColorwayWizardForm", key);
  return text.empty() ? std::string(frenchText) : text;
}

// A slot past the end of the vector counts as free, so a short or empty vector is valid input.
bool IsBlocked(const std::vector<bool>& blocked, int k) { return std::size_t(k) < blocked.size() && blocked[std::size_t(k)]; }

// A 32-bit pixel (B, G, R, alpha in memory) of a colour.
std::uint32_t PixelOf(TColor c) {
  // Alpha is forced to opaque: red 255, green 128, blue 0 gives 0xFFFF8000.
  return 0xFF000000u | (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

// Palette entry k: the source colour of slot p[k]; past the proposal, slot k itself.
std::array<std::uint32_t, MaxColourSlots> ProposalPalette(const std::array<TColor, MaxColourSlots>& colours,
                                                          const TProposal& p) {
  std::array<std::uint32_t, MaxColourSlots> palette{};
  for (int k = 0; k < MaxColourSlots; ++k) {
    const int from = std::size_t(k) < p.size() ? p[std::size_t(k)] : k;
    palette[std::size_t(k)] = PixelOf(colours[std::size_t(std::clamp(from, 0, MaxColourSlots - 1))]);
  }
  return palette;
}

// A slot outside the palette takes entry 0, so an odd value in a sequence cannot read past the
// array.
std::uint32_t PaletteAt(const std::array<std::uint32_t, MaxColourSlots>& palette, int slot) {
  return palette[std::size_t(slot >= 0 && slot < MaxColourSlots ? slot : 0)];
}

}  // namespace

std::uint64_t CountProposals(int n, const std::vector<bool>& blocked) {
  int free = 0;
  for (int k = 0; k < n; ++k) free += IsBlocked(blocked, k) ? 0 : 1;
  std::uint64_t count = 1;
  for (int i = 2; i <= free; ++i) {
    // Tested before multiplying, since the product would wrap silently. 20! still fits; with 21
    // free slots the step i = 21 returns UINT64_MAX.
    if (count > UINT64_MAX / std::uint64_t(i)) return UINT64_MAX;
    count *= std::uint64_t(i);
  }
  return count;
}

// Check the counts with RefuseWizardRun first: 8 free slots give 40320 rows, 10 give 3628800. With
// no free slot the result is a single row, the identity.
std::vector<TProposal> BuildProposals(int n, const std::vector<bool>& blocked) {
  n = std::clamp(n, 0, MaxColourSlots);
  std::vector<int> freeSlots;
  for (int k = 0; k < n; ++k)
    if (!IsBlocked(blocked, k)) freeSlots.push_back(k);
  // The blocked slots keep their values, so the order of the whole
  // permutations is that of the free values among themselves.
  std::vector<std::uint8_t> values(freeSlots.size());
  // The values start in ascending order, which next_permutation needs to visit every arrangement
  // before it returns false.
  for (std::size_t i = 0; i < freeSlots.size(); ++i) values[i] = std::uint8_t(freeSlots[i]);
  std::vector<TProposal> rows;
  TProposal p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) p[std::size_t(k)] = std::uint8_t(k);
  do {
    // Only free positions are rewritten. With n = 4 and slot 1 blocked, the free values 0, 2, 3
    // become 0, 3, 2 in the second round, giving the row 0, 1, 3, 2.
    for (std::size_t i = 0; i < freeSlots.size(); ++i) p[std::size_t(freeSlots[i])] = values[i];
    rows.push_back(p);
  } while (std::next_permutation(values.begin(), values.end()));
  return rows;
}

// The side the mode leaves out keeps its default count of 1, so Samples() is still a plain
// product.
TWizardCounts ProposalCounts(TWizardMode mode, std::uint64_t warpProposals, std::uint64_t weftProposals) {
  TWizardCounts c;
  if (mode != TWizardMode::Weft) c.Warp = warpProposals;
  if (mode != TWizardMode::Warp) c.Weft = weftProposals;
  return c;
}

TSampleProposals SampleProposals(std::uint64_t k, const TWizardCounts& counts) {
  // The warp index runs fastest: with 6 warp proposals, sample 7 is warp 1 and weft 1. The minimum
  // of 1 keeps a zero count from dividing by zero.
  const std::uint64_t a = std::max<std::uint64_t>(counts.Warp, 1);
  return {k % a, k / a};
}

std::string ProposalCountText(std::uint64_t count) {
  return std::to_string(count) + WizardText("Possibilities", " possibiltés possible");
}

std::optional<std::string> RefuseWizardRun(int warpSlots, int weftSlots, const TWizardCounts& counts) {
  if (warpSlots > MaxWizardSlots || weftSlots > MaxWizardSlots)
    return WizardText("TooManySlots", "L'assistant ne peut proposer des variantes que jusqu'à 16 coloris par côté");
  // The order matters: each side is limited before Samples() multiplies them, so saturated counts
  // cannot wrap to a small product. Two sides of 720 and 120 pass alone but fail together with
  // 86400.
  const bool tooMany = counts.Warp > MaxWizardProposals || counts.Weft > MaxWizardProposals ||
                       counts.Samples() > MaxWizardProposals;
  if (tooMany)
    return WizardText("TooManyProposals", "Trop de propositions : bloquez des coloris pour en avoir au plus 40320");
  return std::nullopt;
}

std::string ProposalCaption(const std::vector<std::string>& letters, const TProposal& warp, const TProposal& weft) {
  auto add = [&](std::string& text, const TProposal& p) {
    // A slot without a letter is shown by its number counted from 1. Letters A, B, C with warp 1,
    // 0, 2 and weft 0, 1 give "BAC |  AB".
    for (std::uint8_t v : p) text += v < letters.size() ? letters[v] : std::to_string(v + 1);
  };
  std::string caption;
  add(caption, warp);
  caption += " |  ";
  add(caption, weft);
  return caption;
}

std::optional<int> ThumbnailSize(double sampleMm, double displayWidthValue) {
  // Written as a negated comparison so that a NaN width is refused too.
  if (!(displayWidthValue > 0) || !std::isfinite(sampleMm) || sampleMm <= 0) return std::nullopt;
  // A 50 mm sample at a display width of 100 gives 75 pixels. Sides under 1 or over 4096 are
  // refused below.
  const double size = std::nearbyint(sampleMm * 150.0 / displayWidthValue);
  if (!(size >= 1) || size > 4096) return std::nullopt;
  return int(size);
}

std::optional<TSampleSize> SampleSize(const TSampleSource& source, double sampleMm) {
  if (!source.Doc || source.DesignZoomPercent <= 0 || !std::isfinite(sampleMm) || sampleMm <= 0) return std::nullopt;
  const auto& d = *source.Doc;
  // Dividing by the zoom means a larger zoom shows fewer threads: 50 mm at density 20 is 100 ends
  // at 100 % and 50 at 200 %.
  const long double ends = std::nearbyint((long double)sampleMm * d.WarpFinishedDensity * 10 / source.DesignZoomPercent);
  const long double picks = std::nearbyint((long double)sampleMm * d.WeftFinishedDensity * 10 / source.DesignZoomPercent);
  // The negated tests also catch NaN. With both sides at least 1 and the product limited, each
  // side fits the int casts below.
  if (!(ends >= 1) || !(picks >= 1) || ends * picks > (long double)MaxSamplePixels) return std::nullopt;
  return TSampleSize{int(ends), int(picks)};
}

bool RenderProposal(const TSampleSource& source, const TProposal& warp, const TProposal& weft, double sampleMm,
                    TDibImage& picture) {
  const auto size = SampleSize(source, sampleMm);
  if (!size) return false;
  const auto& d = *source.Doc;
  // Drawn into a local image, so a refusal on the way leaves the caller's picture as it was.
  TDibImage drawn;
  if (!drawn.CreateDib(size->Ends, size->Picks, 32)) return false;
  const auto warpPalette = ProposalPalette(source.WarpColours, warp);
  const auto weftPalette = ProposalPalette(source.WeftColours, weft);
  // The repeats serve as divisors and bound the sequence index, hence the clamp to between 1 and
  // MaxSequenceEntries.
  const std::int64_t warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const std::int64_t weftRepeat = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  // Without independent selvedges the colours start past the left selvedge: with 40 such ends, end
  // 0 reads warp entry 40. The weave lookup below does not use this offset.
  const std::int64_t offset = source.IndependentSelvedges ? 0 : std::max(d.LeftSelvedgeEnds, 0);
  const std::size_t weaveRows = d.WeaveMatrix.size();
  for (int o = 0; o < size->Picks; ++o) {
    auto* row = reinterpret_cast<std::uint32_t*>(drawn.GetScanLine(size->Picks - 1 - o));
    const int weftSlot = d.WeftSequence[std::size_t(o % weftRepeat)];
    const std::vector<std::uint8_t>* weave = weaveRows ? &d.WeaveMatrix[std::size_t(o) % weaveRows] : nullptr;
    for (int e = 0; e < size->Ends; ++e) {
      // Slot 255 marks a pick that never shows, so the warp colour is drawn there, as it is when
      // the weave has no rows or the row is empty.
      const bool weftUp = weftSlot != 255 && weave && !weave->empty() && (*weave)[std::size_t(e) % weave->size()] != 0;
      const std::uint32_t pixel = weftUp ? PaletteAt(weftPalette, weftSlot)
                                         : PaletteAt(warpPalette, d.WarpSequence[std::size_t((e + offset) % warpRepeat)]);
      row[source.FirstEndAtRight ? size->Ends - 1 - e : e] = pixel;
    }
  }
  return picture.CloneFrom(drawn);
}

bool RenderProposalThumbnail(const TSampleSource& source, const TProposal& warp, const TProposal& weft, double sampleMm,
                             int thumbnailSize, int threadCount, TDibImage& thumbnail) {
  if (thumbnailSize < 1) return false;
  TDibImage sample;
  if (!RenderProposal(source, warp, weft, sampleMm, sample)) return false;
  TDibImage scaled;
  if (!scaled.CreateDib(thumbnailSize, thumbnailSize, 32)) return false;
  // The whole sample is fitted to the square. It spans the same millimetres both ways, so 100 ends
  // by 80 picks still come out in proportion.
  ResampleBitmap32Threaded(sample, scaled, {0, 0, sample.GetWidth(), sample.GetHeight()},
                           {0, 0, thumbnailSize, thumbnailSize}, source.DesignZoomPercent < 101, std::max(threadCount, 1));
  return thumbnail.CloneFrom(scaled);
}

void SelectAllProposals(std::vector<bool>& ticks) {
  // Starts at 1 so the tick of the source colourway is left alone; an empty vector passes through
  // untouched.
  for (std::size_t k = 1; k < ticks.size(); ++k) ticks[k] = true;
}

void SelectNoProposal(std::vector<bool>& ticks) { std::fill(ticks.begin(), ticks.end(), false); }

void InvertProposalSelection(std::vector<bool>& ticks) {
  for (std::size_t k = 1; k < ticks.size(); ++k) ticks[k] = !ticks[k];
}

bool AddProposalColourway(TDM& dm, int source, const TProposal& warp, const TProposal& weft) {
  TColourwayModel model(dm);
  // Both tests come before NewColourway, so a refusal leaves the document without a half-made
  // colourway.
  if (model.Count() >= MaxColourways || !model.ValidColourway(source)) return false;
  model.NewColourway();
  // The new colourway is taken to be the last one, which also leaves the source index valid.
  const int c = model.Count() - 1;
  for (TColourwaySide side : {TColourwaySide::Warp, TColourwaySide::Weft}) {
    const TProposal& p = side == TColourwaySide::Warp ? warp : weft;
    // The shorter of the proposal and the slot list decides, so slots beyond either one are not
    // filled.
    const int n = std::min<int>(model.SlotCount(side), int(p.size()));
    for (int k = 0; k < n; ++k) {
      const int from = p[std::size_t(k)];
      // Skipping an empty source slot leaves the new slot as NewColourway made it.
      if (from >= MaxColourSlots || model.YarnText(side, source, from).empty()) continue;
      // The source slot is loaded already: its yarn, record and colour are the new slot's.
      model.YarnText(side, c, k) = model.YarnText(side, source, from);
      model.Record(side, c, k) = model.Record(side, source, from);
      model.DisplayColour(side, c, k) = model.DisplayColour(side, source, from);
    }
  }
  return true;
}
