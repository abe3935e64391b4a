/*
 * Writes the designer's work record back into the fabric document and makes the hairs and preview
 * of a yarn picture. ApplyVirtualYarnDesign fills the slot's record and rebuilds its images, then
 * does the same for yarns of the old count if asked; only after that does it select the colourway,
 * mark the document modified and tell the observers. The slot accessors index without a check, so
 * the functions that change the document test the slot first. The hair and preview functions work
 * on the pictures they are given and leave the document alone.
 */
#include "simulation/VirtualYarnDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"
#include "simulation/PileEffects.h"

bool ValidVirtualYarnSlot(const TVirtualYarnSlot& s) {
  return s.Colourway >= 0 && s.Colourway < MaxColourways && s.Slot >= 0 && s.Slot < MaxColourSlots;
}

TParamYarnImage& SlotYarnRecord(TFabricDocument& d, const TVirtualYarnSlot& s) {
  return (s.Warp ? d.WarpYarnParams : d.WeftYarnParams)[std::size_t(s.Colourway)][std::size_t(s.Slot)];
}

std::string& SlotYarnName(TFabricDocument& d, const TVirtualYarnSlot& s) {
  return (s.Warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(s.Colourway)][std::size_t(s.Slot)];
}

// The folder is cut at the last slash of either kind, then four characters go whatever they are:
// "dir/abc.xyz" gives "abc". A file name shorter than four characters gives an empty name.
std::string DesignerYarnName(const TParamYarnImage& record, const std::string& stored) {
  if (record.IsVirtual) return stored;
  const std::size_t cut = stored.find_last_of("/\\");
  std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

void StoreVirtualYarnName(TDM& dm, const TVirtualYarnSlot& s, const std::string& name) {
  if (!ValidVirtualYarnSlot(s)) return;
  SlotYarnName(dm.Doc(), s) = name;
  dm.NotifyObservers([&](IFabricObserver& o) { o.SetColourwayGridCell(!s.Warp, s.Slot + 2, s.Colourway + 1, name); });
}

void ApplyVirtualYarnDesign(TDM& dm, const TParamYarnImage& work, const TVirtualYarnSlot& s, bool sameCount) {
  if (!ValidVirtualYarnSlot(s)) return;
  auto& d = dm.Doc();
  const TYarnContext context = dm.YarnContext();
  TParamYarnImage source = work;
  // What the other yarns take must be the count just chosen, not the one the work record was opened with.
  source.Nm = CountToNm(source.Count, source.CountUnit, source.Plies);
  source.CountText = BuildCountText(source.Count, source.CountUnit, source.Plies);
  TParamYarnImage& record = SlotYarnRecord(d, s);
  // Copied before the record is overwritten: the yarns that share the count are found by the
  // slot's old text, which the next steps replace.
  const std::string oldCountText = record.CountText;
  auto& colours = (s.Warp ? d.ColourwayWarpColours : d.ColourwayWeftColours)[std::size_t(s.Colourway)];
  CopyVirtualYarnDefinition(source, record);
  BuildVirtualYarnImages(record, colours[std::size_t(s.Slot)], context);
  if (sameCount) {
    const int count = std::clamp(s.Warp ? d.WarpColourCount : d.WeftColourCount, 0, MaxColourSlots);
    for (int i = 0; i < count; ++i) {
      if (i == s.Slot) continue;
      TParamYarnImage& other = SlotYarnRecord(d, {s.Warp, s.Colourway, i});
      if (!other.IsVirtual || other.CountText != oldCountText) continue;
      CopyVirtualYarnSettings(source, other);
      // The picture's width follows the count: a stale one would not match the record.
      BuildVirtualYarnImages(other, colours[std::size_t(i)], context);
    }
  }
  dm.SelectColourway();
  dm.SetModified(true);
  dm.NotifyObservers([&](IFabricObserver& o) {
    o.SetColourwayGridCell(!s.Warp, s.Slot + 2, s.Colourway + 1, SlotYarnName(d, s));
    o.DrawTissu();
    o.FillLayers();
    o.RepaintColourBox();
  });
}

double YarnHairFactor(long double nm, long double materialFactor) {
  // The comparisons are negated so that NaN is refused as well as zero and negative values.
  if (!(nm > 0) || !(materialFactor > 0) || !std::isfinite(double(nm)) || !std::isfinite(double(materialFactor)))
    return 0;
  // The factor grows with the count: with a material factor of 1, Nm 830 gives 20 / sqrt(1) = 20
  // and Nm 207.5 gives 20 / sqrt(4) = 10.
  const double f = 20.0 / (std::sqrt(830.0 / double(nm)) / double(materialFactor));
  return std::isfinite(f) ? f : 0;
}

void AddYarnHairs(const TDibImage& source, TDibImage& target, double factor, int hairLength, int hairDensity,
                  const std::function<int(int)>& random) {
  if (!(factor > 0) || hairLength <= 0 || hairDensity <= 0 || !random || !source.IsValid() ||
      source.GetBitCount() != 32 || !target.IsValid() || target.GetBitCount() != 32)
    return;
  constexpr int TableSize = 1000;
  // The factor is rounded in tenths before it multiplies the length: factor 20 and length 10 give
  // a range of 2 x 10 = 20. A factor below 5 rounds to 0, and every length is then 0.
  const int lengthRange =
      int(std::clamp<std::int64_t>(delphi::Round(factor / 10) * std::int64_t(hairLength), 0, 1 << 20));
  std::vector<int> chance(TableSize), angle(TableSize), length(TableSize);
  for (int i = 0; i < TableSize; ++i) {
    chance[std::size_t(i)] = random(200);
    angle[std::size_t(i)] = random(360);
    length[std::size_t(i)] = lengthRange > 0 ? random(lengthRange) : 0;
  }
  int c = 0, a = 0, l = 0;
  const int w = std::min(source.GetWidth(), target.GetWidth()), h = std::min(source.GetHeight(), target.GetHeight());
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = source.GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = row + 4 * x;
      if (p[3] == 0) continue;
      // The chance table moves on at each opaque pixel, the angle and length tables only when a
      // hair is drawn. The three cycles therefore drift apart, and hairs do not repeat as a block
      // every 1000 pixels.
      c = (c + 1) % TableSize;
      if (chance[std::size_t(c)] >= hairDensity) continue;
      a = (a + 1) % TableSize;
      l = (l + 1) % TableSize;
      std::uint32_t colour;
      std::memcpy(&colour, p, 4);
      DrawFibre(target, x, y, length[std::size_t(l)], angle[std::size_t(a)], colour);
    }
  }
}

std::shared_ptr<TDibImage> ComposeYarnPreview(const TDibImage& yarn) {
  auto out = std::make_shared<TDibImage>();
  const int w = std::max(yarn.GetWidth(), 1);
  if (!CreateDib32(*out, w, YarnPreviewRows)) return nullptr;
  const std::uint8_t white[4] = {255, 128, 128, 0};
  for (int y = 0; y < YarnPreviewRows; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(out->GetScanLine(y) + 4 * x, white, 4);
  // Only 150 - 65 = 85 rows fit below the yarn's top, so a taller yarn is cut at the bottom. A
  // yarn that is not a valid 32-bit picture leaves the plain background.
  if (yarn.IsValid() && yarn.GetBitCount() == 32)
    for (int y = 0; y < yarn.GetHeight() && YarnPreviewTop + y < YarnPreviewRows; ++y) {
      const std::uint8_t* s = yarn.GetScanLine(y);
      std::uint8_t* t = out->GetScanLine(YarnPreviewTop + y);
      // Pixels off the yarn leave the background.
      for (int x = 0; x < yarn.GetWidth(); ++x)
        if (s[4 * x + 3] != 0) std::memcpy(t + 4 * x, s + 4 * x, 4);
    }
  return out;
}
