// Support routines of the run. Every routine reads the run's own copy of the
// fabric; sequence reads past 50000 go through the repeat, and every
// division by a document value is guarded, so a bad value gives a bounded
// result here and a refusal in the geometry's input check.
#include "simulation/SimulationSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "colour/CMProfile.h"
#include "platform/DelphiMath.h"
#include "simulation/ThreadedResample.h"

using delphi::Round;
using delphi::RoundInt;
using delphi::SafeDivide;

namespace {

// A record can hold no picture or one that was never filled, so both are checked before use.
bool HasPicture(const TParamYarnImage& y) { return y.Picture && y.Picture->IsValid(); }

// Caps the count at 16 because the finest and coarsest searches number warp yarns 0..15 and weft
// yarns from 16. A seventeenth warp yarn would otherwise take the number of the first weft yarn.
int SlotCount(std::int32_t colourCount) { return std::clamp(colourCount, 0, 16); }

// A 32-bit copy of src stretched nearest-neighbour to w x h.
std::shared_ptr<TDibImage> StretchedCopy(TDibImage& src, int w, int h) {
  auto dst = std::make_shared<TDibImage>();
  if (w < 1 || h < 1 || !CreateDib32(*dst, w, h)) return nullptr;
  StretchBltDibToDib32Fast(*dst, src, 0, 0, src.GetWidth(), src.GetHeight(), 0, 0, w, h);
  return dst;
}

std::shared_ptr<TDibImage> LanczosCopy(TDibImage& src, int w, int h) {
  auto dst = std::make_shared<TDibImage>();
  if (w < 1 || h < 1 || !CreateDib32(*dst, w, h)) return nullptr;
  ResizeDibLanczos(src, *dst);
  return dst;
}

// The main picture of a record scaled to height g (width in proportion).
std::shared_ptr<TDibImage> ScaleMain(const TParamYarnImage& y, std::int64_t g, bool lanczos) {
  // Gives null for a missing picture or one that is not 32-bit, so the slot's table entry stays
  // empty. Otherwise the height is g and the width follows in proportion: a 200 x 50 source at g =
  // 20 becomes 80 x 20.
  if (!HasPicture(y) || y.Picture->GetBitCount() != 32) return nullptr;
  TDibImage& src = *y.Picture;
  const int h = int(std::clamp<std::int64_t>(g, 1, 65535));
  const int w = int(std::clamp<std::int64_t>(Round(double(src.GetWidth()) * h / src.GetHeight()), 1, 1 << 20));
  // Pictures under 4 pixels on a side, and yarns with overhang, take the nearest-neighbour stretch
  // even when Lanczos is asked for. The overhang pictures are stretched the same way, so the parts
  // of a split yarn get the same treatment.
  const bool small = src.GetWidth() < 4 || src.GetHeight() < 4;
  if (lanczos && !small && !YarnHasOverhang(y))
    return DerivedPicture(src, {int(TDerivation::Lanczos), w, h}, [&] { return LanczosCopy(src, w, h); });
  return DerivedPicture(src, {int(TDerivation::Stretch), w, h}, [&] { return StretchedCopy(src, w, h); });
}

// Sources up to 4 MB, and up to 32 MB of sources and pictures a run.
constexpr std::int64_t MaxDerivedSourceBytes = std::int64_t(4) << 20;
constexpr std::int64_t MaxDerivedBytes = std::int64_t(32) << 20;

// One kept picture with the key it is found by: source size, derivation and a full copy of the
// source pixels. Comparing the pixels themselves means an edited source no longer matches. The
// cheap comparisons come first, so the pixels are compared only when all else agrees.
struct TDerived {
  int Width = 0, Height = 0;
  std::array<std::int64_t, 3> How{};
  std::vector<std::uint32_t> Source;  // row by row
  std::shared_ptr<TDibImage> Picture;
  std::int64_t Bytes = 0;
  bool Same(const TDerived& o) const {
    return Width == o.Width && Height == o.Height && How == o.How && Source == o.Source;
  }
};

// Two generations of pictures: Last comes from the run before, Made from the current one.
// MadeBytes is the sum of Bytes over Made and has to change with it. Lock guards all three.
struct TDerivedStore {
  std::mutex Lock;
  std::vector<TDerived> Last, Made;
  std::int64_t MadeBytes = 0;
};

// The store is built on first use and shared by the whole process, which is how pictures outlive
// the run that made them.
TDerivedStore& DerivedStore() {
  static TDerivedStore store;
  return store;
}

// Fills the scaled main pictures of both directions. By size, the finest yarn becomes n pixels
// high and the others follow by diameter, so a yarn twice as thick gets 2n; FinestYarnDiameter
// must be set before. By resolution, the diameter counts as millimetres: 0.5 at 254 dots per inch
// gives 5 pixels.
void ScaleAll(TSimulationContext& run, bool byResolution, int n) {
  TSimulationFabric& f = run.Fabric;
  TSimulationState& s = run.State;
  auto heightOf = [&](const TParamYarnImage& y) -> std::int64_t {
    const double d = YarnRelativeDiameter(y);
    if (byResolution) return Round(d * s.SimulationResolution / 25.4);
    return Round(SafeDivide(d * n, s.FinestYarnDiameter, 1.0));
  };
  // Every colour slot a direction can use (32), not only the 16 lettered ones.
  for (int j = 0; j < MaxColourSlots; ++j) {
    // Both entries are emptied first, so a slot beyond the colour count does not keep a picture
    // from an earlier scaling.
    s.ScaledWeftPictures[std::size_t(j)].reset();
    s.ScaledWarpPictures[std::size_t(j)].reset();
    if (j < std::clamp(f.WeftColourCount, 0, MaxColourSlots)) {
      const auto& y = f.WeftYarns[std::size_t(j)];
      s.ScaledWeftPictures[std::size_t(j)] = ScaleMain(y, heightOf(y), byResolution);
    }
    if (j < std::clamp(f.WarpColourCount, 0, MaxColourSlots)) {
      const auto& y = f.WarpYarns[std::size_t(j)];
      s.ScaledWarpPictures[std::size_t(j)] = ScaleMain(y, heightOf(y), byResolution);
    }
  }
}

// Scales the second and third pictures of split yarns. It has to run after ScaleAll in the same
// mode, because it takes the width from the scaled main picture and leaves both outputs empty
// where there is none.
void ScaleOverhangs(TSimulationContext& run, bool byResolution, int n) {
  TSimulationFabric& f = run.Fabric;
  TSimulationState& s = run.State;
  auto scale = [&](const TParamYarnImage& y, const std::shared_ptr<TDibImage>& main,
                   std::shared_ptr<TDibImage>& out1, std::shared_ptr<TDibImage>& out2) {
    out1.reset();
    out2.reset();
    if (!YarnHasOverhang(y) || !HasPicture(y) || !main) return;
    const double d = YarnRelativeDiameter(y);
    const double g = byResolution ? double(Round(d * s.SimulationResolution / 25.4))
                                  : double(Round(SafeDivide(d * n, s.FinestYarnDiameter, 1.0)));
    const int mainH = y.Picture->GetHeight();
    const int w = main->GetWidth();
    std::int64_t t = 0;
    if (y.PicturePart2 && y.PicturePart2->IsValid()) {
      // The second picture keeps its height relative to the unscaled main one: with g = 20, a main
      // height of 50 and a part height of 25, it becomes 10 pixels high.
      t = Round(g * y.PicturePart2->GetHeight() / mainH);
      const int h = int(std::clamp<std::int64_t>(t, 1, 65535));
      out1 = DerivedPicture(*y.PicturePart2, {int(TDerivation::Stretch), w, h},
                            [&] { return StretchedCopy(*y.PicturePart2, w, h); });
    }
    if (y.PicturePart3 && y.PicturePart3->IsValid()) {
      const std::int64_t t3 = Round(double(t) * y.PicturePart3->GetHeight() / mainH);
      const int h = int(std::clamp<std::int64_t>(t3, 1, 65535));
      out2 = DerivedPicture(*y.PicturePart3, {int(TDerivation::Stretch), w, h},
                            [&] { return StretchedCopy(*y.PicturePart3, w, h); });
    }
  };
  for (int j = 0; j < MaxColourSlots; ++j) {
    auto sj = std::size_t(j);
    scale(f.WarpYarns[sj], s.ScaledWarpPictures[sj], s.ScaledWarpOverhangPictures1[sj],
          s.ScaledWarpOverhangPictures2[sj]);
    scale(f.WeftYarns[sj], s.ScaledWeftPictures[sj], s.ScaledWeftOverhangPictures1[sj],
          s.ScaledWeftOverhangPictures2[sj]);
  }
}

// Adds a falling brightness to m + 1 pixels, step bytes apart, touching only the lightness byte.
// The first two get the full r, the rest drop by (2r + 1) / m each. With r = 10 and m = 4 the
// slope is 5.25 and the pixels get 10, 10, 4, 0 and -5. Results stop at 0 and 255 instead of
// wrapping round.
void Ramp(std::uint8_t* first, std::ptrdiff_t step, int m, int r) {
  auto add = [&](int pos, int v) {
    std::uint8_t& L = first[pos * step];
    L = std::uint8_t(std::clamp(int(L) + v, 0, 255));
  };
  add(0, r);
  add(1, r);
  const float slope = float(2 * r + 1) / float(m);
  for (int i = 1; i <= m - 1; ++i) add(i + 1, int(std::trunc(float(r) - float(i) * slope)));
}

enum TPixelClass { pcWarp, pcWeft, pcBackground };
// The top byte of a band pixel holds its yarn slot, and a value that is neither warp nor weft
// counts as background. Relief changes only the lightness byte, so a pixel keeps its class through
// both passes.
TPixelClass ClassOf(std::uint32_t px) {
  const auto slot = std::uint8_t(px >> 24);
  return IsWarpSlot(slot) ? pcWarp : IsWeftSlot(slot) ? pcWeft : pcBackground;
}

}  // namespace

// Looks for the picture among this run's, then the last run's, and calls make only when neither
// has it. The result may be shared with other holders and with later runs, so callers must not
// draw into it.
std::shared_ptr<TDibImage> DerivedPicture(const TDibImage& source, const std::array<std::int64_t, 3>& how,
                                          const std::function<std::shared_ptr<TDibImage>()>& make) {
  // Computed in 64 bits so that large sides do not overflow. A 1024 x 1024 source is exactly 4 MB
  // and still kept; anything larger goes straight to make and is not stored.
  const std::int64_t sourceBytes = std::int64_t(source.GetWidth()) * source.GetHeight() * 4;
  if (!source.IsValid() || source.GetBitCount() != 32 || sourceBytes > MaxDerivedSourceBytes) return make();
  TDerived key;
  key.Width = source.GetWidth();
  key.Height = source.GetHeight();
  key.How = how;
  // The pixels are gathered through GetScanLine, so the key does not depend on the order in which
  // the rows lie in memory.
  key.Source.resize(std::size_t(key.Width) * std::size_t(key.Height));
  for (int y = 0; y < key.Height; ++y)
    std::memcpy(key.Source.data() + std::size_t(y) * std::size_t(key.Width), source.GetScanLine(y),
                std::size_t(key.Width) * 4);
  TDerivedStore& store = DerivedStore();
  {
    // The lock covers only the search. It is released before make runs, so a slow resize does not
    // hold up other threads that look for their pictures.
    std::lock_guard<std::mutex> lock(store.Lock);
    for (const TDerived& d : store.Made)
      if (d.Same(key)) return d.Picture;
    for (TDerived& d : store.Last)
      if (d.Same(key)) {
        // Taken before the entry is moved, since the move empties the pointer inside d.
        std::shared_ptr<TDibImage> picture = d.Picture;
        // A picture used again passes to the current generation and so survives Finish. If it no
        // longer fits the limit it stays in Last: this call still gets it, but Finish drops it.
        if (store.MadeBytes + d.Bytes <= MaxDerivedBytes) {
          store.MadeBytes += d.Bytes;
          store.Made.push_back(std::move(d));
          // Leaves a blank record in place of the moved one, so its old size and derivation do not
          // linger in Last with the pixels gone.
          d = TDerived{};
        }
        return picture;
      }
  }
  std::shared_ptr<TDibImage> picture = make();
  // A failed derivation is handed back but not stored, so the next request tries again.
  if (!picture || !picture->IsValid()) return picture;
  key.Picture = picture;
  // The copied source counts as well as the picture, because the store holds both in memory.
  key.Bytes = sourceBytes + std::int64_t(picture->RowSize()) * picture->GetHeight();
  std::lock_guard<std::mutex> lock(store.Lock);
  // Over the limit the picture is still returned, just not kept: with 30 MB stored, an entry of 3
  // MB is left out.
  if (store.MadeBytes + key.Bytes <= MaxDerivedBytes) {
    store.MadeBytes += key.Bytes;
    store.Made.push_back(std::move(key));
  }
  return picture;
}

// Makes the pictures of the previous run the ones to search and starts an empty list for this run.
// What was still in Last is dropped here, so a picture that a whole run did not use does not pile
// up.
TDerivedPicturesOfRun::TDerivedPicturesOfRun() {
  TDerivedStore& store = DerivedStore();
  std::lock_guard<std::mutex> lock(store.Lock);
  store.Last = std::move(store.Made);
  store.Made.clear();
  store.MadeBytes = 0;
}

// Drops the pictures this run did not take over. Those in Made stay for the next run, and the
// destructor's second call normally finds nothing left to clear.
void TDerivedPicturesOfRun::Finish() {
  TDerivedStore& store = DerivedStore();
  std::lock_guard<std::mutex> lock(store.Lock);
  store.Last.clear();
}

// An Nm of 830 with factor 1 gives 1, and four times that count, 3320, gives 0.5. The tests are
// written as !(x > 0) so that a NaN is refused along with zero and negative values.
double YarnRelativeDiameter(const TParamYarnImage& y) {
  const double nm = double(y.Nm), factor = double(y.Density);
  if (!(nm > 0) || !(factor > 0) || !std::isfinite(nm) || !std::isfinite(factor)) return 0;
  const double d = std::sqrt(830.0 / nm) / factor;
  return std::isfinite(d) ? d : 0;
}

std::int32_t YarnIrregularity(const TParamYarnImage& y) { return std::clamp(y.ReservedValue, 0, 100); }

// A virtual yarn's generated picture is never split, whatever its stored
// record says.
bool YarnHasOverhang(const TParamYarnImage& y) { return y.IsSplit && !y.IsVirtual; }

// Stops at the first yarn without a picture. When all have one, index and isWeft are left as the
// caller set them, so they mean something only after false.
bool CheckAllYarnImagesSet(const TSimulationFabric& f, int& index, bool& isWeft) {
  for (int i = 0; i < std::clamp(f.WarpColourCount, 0, MaxColourSlots); ++i)
    if (!HasPicture(f.WarpYarns[std::size_t(i)])) {
      index = i;
      isWeft = false;
      return false;
    }
  for (int i = 0; i < std::clamp(f.WeftColourCount, 0, MaxColourSlots); ++i)
    if (!HasPicture(f.WeftYarns[std::size_t(i)])) {
      index = i;
      isWeft = true;
      return false;
    }
  return true;
}

// Has to run before FindCoarsestYarnIndex and SlotDiameter, which read the diameters stored here.
// All records are filled, but only the first 16 slots in use of each direction compete. Without a
// usable yarn the result is 0, the same as when warp yarn 0 is finest.
std::int32_t FindFinestYarnIndex(TSimulationFabric& f) {
  for (auto& y : f.WeftYarns) y.RelativeDiameter = YarnRelativeDiameter(y);
  for (auto& y : f.WarpYarns) y.RelativeDiameter = YarnRelativeDiameter(y);
  std::int32_t best = 0;
  double bestD = 0;
  bool found = false;
  auto consider = [&](std::int32_t slot, double d) {
    // A yarn without a usable count has no size to compare.
    if (!(d > 0)) return;
    // The strict comparison keeps the earlier slot on a tie; found lets the first usable yarn in
    // whatever its size.
    if (!found || d < bestD) best = slot, bestD = d, found = true;
  };
  for (int i = 0; i < SlotCount(f.WarpColourCount); ++i) consider(i, f.WarpYarns[std::size_t(i)].RelativeDiameter);
  for (int j = 0; j < SlotCount(f.WeftColourCount); ++j) consider(16 + j, f.WeftYarns[std::size_t(j)].RelativeDiameter);
  return best;
}

// Uses the stored diameters without working them out again, so a changed yarn count shows only
// after FindFinestYarnIndex has run. It too gives 0 when no yarn is usable.
std::int32_t FindCoarsestYarnIndex(const TSimulationFabric& f) {
  std::int32_t best = 0;
  double bestD = 0;
  bool found = false;
  auto consider = [&](std::int32_t slot, double d) {
    if (!(d > 0)) return;
    if (!found || d > bestD) best = slot, bestD = d, found = true;
  };
  for (int i = 0; i < SlotCount(f.WarpColourCount); ++i) consider(i, f.WarpYarns[std::size_t(i)].RelativeDiameter);
  for (int j = 0; j < SlotCount(f.WeftColourCount); ++j) consider(16 + j, f.WeftYarns[std::size_t(j)].RelativeDiameter);
  return best;
}

// A result of 0 means either a slot outside 0..31 or a yarn without a usable diameter.
double SlotDiameter(const TSimulationFabric& f, std::int32_t slot) {
  if (slot >= 0 && slot < 16) return f.WarpYarns[std::size_t(slot)].RelativeDiameter;
  if (slot >= 16 && slot < 32) return f.WeftYarns[std::size_t(slot - 16)].RelativeDiameter;
  return 0;
}

void ScaleYarnPicturesBySize(TSimulationContext& run, int n) { ScaleAll(run, false, n); }
void ScaleYarnPicturesByResolution(TSimulationContext& run) { ScaleAll(run, true, 0); }
void ScaleOverhangPicturesBySize(TSimulationContext& run, int n) { ScaleOverhangs(run, false, n); }
void ScaleOverhangPicturesByResolution(TSimulationContext& run) { ScaleOverhangs(run, true, 0); }

bool ResizeDibLanczos(TDibImage& src, TDibImage& dst) {
  if (!src.IsValid() || !dst.IsValid() || src.GetBitCount() != 32 || dst.GetBitCount() != 32) return false;
  ResampleBitmap32Threaded(src, dst, {0, 0, src.GetWidth(), src.GetHeight()}, {0, 0, dst.GetWidth(), dst.GetHeight()},
                           true, 1);
  return true;
}

// A 100 x 20 picture becomes 20 x 100, and the pixel at (3, 1) moves to (1, 3). Null when the
// source is not a valid 32-bit picture or the new one cannot be created.
std::shared_ptr<TDibImage> TurnYarnPicture(const TDibImage& p) {
  if (!p.IsValid() || p.GetBitCount() != 32) return nullptr;
  const int w = p.GetWidth(), h = p.GetHeight();
  auto out = std::make_shared<TDibImage>();
  if (!CreateDib32(*out, h, w)) return nullptr;
  for (int y = 0; y < w; ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(out->GetScanLine(y));
    for (int x = 0; x < h; ++x) dst[x] = reinterpret_cast<const std::uint32_t*>(p.GetScanLine(x))[y];
  }
  return out;
}

std::shared_ptr<TDibImage> WidenYarnPicture(const TDibImage& p, int extra) {
  if (!p.IsValid() || p.GetBitCount() != 32) return nullptr;
  const int w = p.GetWidth(), h = p.GetHeight();
  // A negative extra counts as 0, and the sum is made in 64 bits so the width limit below sees the
  // true value.
  const std::int64_t nw = std::int64_t(w) + std::max(extra, 0);
  if (nw > (1 << 24)) return nullptr;
  auto out = std::make_shared<TDibImage>();
  if (!CreateDib32(*out, int(nw), h)) return nullptr;
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(p.GetScanLine(y));
    auto* dst = reinterpret_cast<std::uint32_t*>(out->GetScanLine(y));
    // The last copy is cut to what is left of the row: a source 100 wide with 30 extra is copied
    // whole at 0, then its first 30 pixels at 100.
    for (std::int64_t x = 0; x < nw; x += w) std::memcpy(dst + x, src, std::size_t(std::min<std::int64_t>(w, nw - x)) * 4);
  }
  return out;
}

void TintDibWithColour(TDibImage& p, TColor colour, const TCMProfile* profile) {
  if (!p.IsValid() || p.GetBitCount() != 32) return;
  std::uint8_t L, a, b;
  // The colour goes through the profile's own table when it has one, otherwise through the plain
  // sRGB conversion.
  if (profile && profile->HasRGBToLab()) {
    profile->RGBToLab(RedOf(colour), GreenOf(colour), BlueOf(colour), L, a, b);
  } else {
    TLabBytes lab = SrgbToLabBytes(colour);
    L = lab[0], a = lab[1], b = lab[2];
  }
  for (int y = 0; y < p.GetHeight(); ++y) {
    std::uint8_t* px = p.GetScanLine(y);
    for (int x = 0; x < p.GetWidth(); ++x, px += 4) {
      // The picture's light and dark survive as a share of the colour's lightness: 200 with L =
      // 128 gives 100. The fourth byte is not written.
      px[0] = std::uint8_t(int(px[0]) * L / 255);
      px[1] = a;
      px[2] = b;
    }
  }
}

// Fits an end into the dent space from..to, where needed is the width the whole dent asks for. If
// that fills the space, each end shrinks in proportion: natural 12, needed 40 and space 30 give 9
// and no gap. Otherwise the end keeps its natural width and the rest is shared out.
void SizeEndSlot(TSlot& slot, std::int32_t natural, std::int32_t needed, std::int32_t from, std::int32_t to) {
  const float space = float(to - from);
  // At least 1, so a slot without a count of ends does not divide by zero.
  const int group = std::max(slot.EndsInDent, 1);
  if (float(needed) >= space) {
    slot.Width = RoundInt(SafeDivide(double(space) * natural, needed, 0.0));
    slot.Gap = slot.DentGap = 0;
  } else {
    slot.Width = natural;
    // With from 10, to 50, needed 30 and two ends, Gap is (40 - 30) / 2 = 5. DentGap is measured
    // from 0 instead of from, which gives (50 - 30) / 2 = 10; the two agree when from is 0.
    slot.Gap = RoundInt((double(space) - needed) / group);
    slot.DentGap = RoundInt((double(to) - needed) / group);
  }
}

// The same idea for picks. With 40 available and two picks needing 20, each keeps its width and
// gets a gap of 10; if they need 50, a natural width of 10 shrinks to 8 with no gap.
void SizePickSlot(TSlot& slot, std::int32_t natural, std::int32_t needed, std::int32_t available) {
  const int group = std::max(slot.EndsInDent, 1);
  if (needed < available) {
    slot.Width = natural;
    slot.Gap = RoundInt(double(available - needed) / group);
  } else {
    slot.Width = RoundInt(SafeDivide(double(natural) * available, needed, 0.0));
    slot.Gap = 0;
  }
  slot.DentGap = 0;
}

// Call it once every member of the dent or group has its Width and Gap, because it adds them up.
// Slots other than the last of their group get 0, and an index out of range changes nothing.
void SetSlotLeftover(TSimulationState& s, std::int32_t index, std::int32_t space, bool isEnd) {
  auto& slots = isEnd ? s.EndSlots : s.PickSlots;
  auto& groups = isEnd ? s.DentEnds : s.PickGroups;
  if (index < 0 || std::size_t(index) >= slots.size()) return;
  TSlot& slot = slots[std::size_t(index)];
  slot.Leftover = 0;
  // The last slot is the one with no successor, or whose successor belongs to another dent.
  const bool last = std::size_t(index) + 1 >= slots.size() || slots[std::size_t(index) + 1].DentIndex != slot.DentIndex;
  if (!last || slot.DentIndex < 0 || std::size_t(slot.DentIndex) >= groups.size()) return;
  std::int64_t used = 0;
  for (std::int32_t member : groups[std::size_t(slot.DentIndex)])
    if (member >= 0 && std::size_t(member) < slots.size())
      used += slots[std::size_t(member)].Width + slots[std::size_t(member)].Gap;
  // Holds what rounding left over: three ends of 10 with gaps of 3 in a space of 40 leave 1. It
  // turns negative when the rounding went up, as with three slots of 7 in 20.
  slot.Leftover = float(space - used);
}

// A new dent starts where the denting value differs from the end before, so 0, 0, 1, 1, 0 makes
// three dents. The values need not rise, only change. The count starts at 1, so n = 0 also gives
// 1.
std::int32_t CountDentsOverEnds(const TSimulationFabric& f, std::int32_t n) {
  std::int32_t dents = 1;
  for (std::int32_t k = 1; k < n; ++k)
    if (DentingAt(f.Denting, f.DentingRepeat, k) != DentingAt(f.Denting, f.DentingRepeat, k - 1)) ++dents;
  return dents;
}

namespace {

// Counts as above, but a selvedge has no repeat: the array is read directly, so ends must stay
// within its size. A selvedge without ends has 0 dents.
std::int32_t SelvedgeDents(const std::array<std::uint8_t, MaxSelvedgeEnds>& denting, std::int32_t ends) {
  ends = std::clamp(ends, 0, MaxSelvedgeEnds);
  if (ends == 0) return 0;
  std::int32_t dents = 1;
  for (std::int32_t k = 1; k < ends; ++k)
    if (denting[std::size_t(k)] != denting[std::size_t(k - 1)]) ++dents;
  return dents;
}

}  // namespace

std::int32_t CountLeftSelvedgeDents(const TSimulationFabric& f) {
  return SelvedgeDents(f.LeftSelvedgeDenting, f.LeftSelvedgeEnds);
}
std::int32_t CountRightSelvedgeDents(const TSimulationFabric& f) {
  return SelvedgeDents(f.RightSelvedgeDenting, f.RightSelvedgeEnds);
}

// Walks left selvedge, body and right selvedge as one row of ends. Where the values on both sides
// of a border are equal, the two ends share a dent, so the result can be smaller than the three
// separate counts added up.
std::int32_t CountDentsFullWidth(const TSimulationFabric& f) {
  const std::int32_t left = std::clamp(f.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  const std::int32_t right = std::clamp(f.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  const std::int32_t body = std::max(f.BodyEnds, 0);
  auto at = [&](std::int64_t k) -> int {
    if (k < left) return f.LeftSelvedgeDenting[std::size_t(k)];
    if (k < left + body) return DentingAt(f.Denting, f.DentingRepeat, k - left);
    return f.RightSelvedgeDenting[std::size_t(k - left - body)];
  };
  const std::int64_t total = std::int64_t(left) + body + right;
  if (total == 0) return 0;
  std::int32_t dents = 1;
  for (std::int64_t k = 1; k < total; ++k)
    if (at(k) != at(k - 1)) ++dents;
  return dents;
}

// The first pick always counts; later ones only when their regulator value is 0. Values 0, 1, 0, 0
// therefore give 3.
std::int32_t CountAdvancingPicks(const TSimulationFabric& f, std::int32_t n) {
  std::int32_t picks = 1;
  for (std::int32_t k = 1; k < n; ++k)
    if (RegulatorAt(f, k) == 0) ++picks;
  return picks;
}

// Adds pixels by the same rule as CountAdvancingPicks, so the two agree on which picks take up
// height. PickPixels must be filled before.
std::int64_t SumPickPixels(const TSimulationFabric& f, const TSimulationState& s, std::int32_t n) {
  std::int64_t sum = s.PickPixels[std::size_t(std::min<int>(f.DensitySequence[0], DensityIndexCount - 1))];
  for (std::int32_t k = 1; k < n; ++k)
    if (RegulatorAt(f, k) == 0) sum += s.PickPixels[std::size_t(DensityIndexAt(f, k))];
  return sum;
}

bool HasSeveralWeftDensities(const TSimulationFabric& f) {
  const int n = std::clamp(f.DensityRepeat, 0, MaxSequenceEntries);
  for (int k = 0; k < n; ++k)
    if (f.DensitySequence[std::size_t(k)] != 0) return true;
  return false;
}

// Short repeats are raised and long ones cut: 120 gives 400 and 1000 gives 800.
std::int32_t GetPickRepeatClamped(const TSimulationFabric& f) {
  return std::clamp(std::max(f.PegPlanPicks, f.WeftRepeat), 400, 800);
}
std::int32_t GetEndRepeatClamped(const TSimulationFabric& f) {
  return std::clamp(std::max(f.DraftingRepeat, f.WarpRepeat), 400, 800);
}

double GetRepeatWidth(const TSimulationFabric& f) {
  return SafeDivide(CountDentsOverEnds(f, std::max(f.DraftingRepeat, f.WarpRepeat)), double(f.ReedNumber));
}

// Sorts the advancing picks of the longest repeat by density, then adds up count over finished
// density. Unlike SumPickPixels, it gives the first pick no special treatment.
double GetWeftRepeatLength(const TSimulationFabric& f) {
  const std::int32_t n = std::min(std::max({f.PegPlanPicks, f.WeftRepeat, f.RegulatorRepeat}), MaxSequenceEntries);
  std::array<std::int64_t, DensityIndexCount> counts{};
  for (std::int32_t k = 0; k < n; ++k)
    if (RegulatorAt(f, delphi::WrapIndex(k, f.RegulatorRepeat)) == 0) ++counts[std::size_t(DensityIndexAt(f, k))];
  double length = 0;
  for (int i = 0; i < DensityIndexCount; ++i) {
    // A density no pick uses is passed over, so its value has no influence on the length.
    if (counts[std::size_t(i)] == 0) continue;
    // Shrinkage packs the picks closer: 18 with 10 percent becomes 20, and 40 such picks add 2 to
    // the length.
    const double finished = SafeDivide(double(f.WeftDensities[std::size_t(i)]) * 100, 100 - double(f.Shrinkage));
    length += SafeDivide(double(counts[std::size_t(i)]), finished);
  }
  return length;
}

// ReedSpace over FinishedWidth takes a finished length back to its width in the reed. A length of
// 100 with reed number 10, reed space 180 and finished width 150 gives 120 dents.
std::int32_t DentsForLength(const TSimulationFabric& f, double x) {
  return RoundInt(SafeDivide(x * double(f.ReedNumber) * double(f.ReedSpace), double(f.FinishedWidth) * 10));
}

// Returns the summed weights of the picks, not their number. With a finished density of 20 each
// pick takes 0.5, so a length of 2 needs four picks; at weight 3 the result is 12.
std::int64_t CountPicksInLength(const TSimulationFabric& f, std::int32_t startPick,
                                const std::array<std::int32_t, DensityIndexCount>& weights, double length) {
  double sum = 0;
  std::int64_t px = 0;
  // No picture shows more picks than the run can place.
  for (std::int64_t p = startPick, walked = 0; sum < length && walked < MaxSequenceEntries; ++p) {
    if (RegulatorAt(f, p) == 255) continue;
    const int d = DensityIndexAt(f, p);
    const double finished = SafeDivide(double(f.WeftDensities[std::size_t(d)]) * 100, 100 - double(f.Shrinkage));
    const double spacing = SafeDivide(10, finished);
    // A spacing that is not above zero would not bring sum any nearer to length, so the walk ends
    // with what it has.
    if (!(spacing > 0)) break;
    sum += spacing;
    px += weights[std::size_t(d)];
    ++walked;
  }
  return px;
}

// Shades each weft run that a warp pixel closes. s is the last warp or background pixel before the
// run and c the last pixel of the run. Warp at 4, weft at 5..8 and warp at 9 give a ramp from
// pixel 4 with m = 4. A run that ends at background or at the edge stays as it is.
void ApplyReliefRows(TDibImage& band, int r, int firstRow, int lastRow) {
  const int w = band.GetWidth();
  for (int y = firstRow; y <= lastRow; ++y) {
    std::uint8_t* row = band.GetScanLine(y);
    const auto* px = reinterpret_cast<const std::uint32_t*>(row);
    int s = -1, c = 0;
    for (int j = 0; j < w; ++j) {
      switch (ClassOf(px[j])) {
        case pcWeft: ++c; break;
        case pcBackground: s = c = j; break;
        case pcWarp:
          // The ramp needs an unbroken run up to here, at least one weft pixel, and a pixel before
          // the run. The last test leaves out a run that begins at the edge, where s is still -1.
          if (j - 1 == c && c != s && s >= 0) Ramp(row + std::ptrdiff_t(s) * 4, 4, c - s, r);
          s = c = j;
          break;
      }
    }
  }
}

// The row pass with the roles exchanged: warp runs closed by a weft pixel, followed down a column.
// Each call writes only its own columns, so slices do not touch each other's pixels.
void ApplyReliefColumns(TDibImage& band, int r, int firstColumn, int lastColumn) {
  const int h = band.GetHeight();
  if (h == 0) return;
  // The signed distance between two neighbouring rows, negative when the bitmap is stored
  // bottom-up. A band of one row has no second row to measure.
  const std::ptrdiff_t step = h > 1 ? band.GetScanLine(1) - band.GetScanLine(0) : 0;
  for (int x = firstColumn; x <= lastColumn; ++x) {
    int s = -1, c = 0;
    for (int k = 0; k < h; ++k) {
      const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(band.GetScanLine(k))[x];
      switch (ClassOf(px)) {
        case pcWarp: ++c; break;
        case pcBackground: s = c = k; break;
        case pcWeft:
          if (k - 1 == c && c != s && s >= 0) Ramp(band.GetScanLine(s) + std::ptrdiff_t(x) * 4, step, c - s, r);
          s = c = k;
          break;
      }
    }
  }
}

// The column pass works on the lightness the row pass left. Since values are clamped at 0 and 255,
// exchanging the passes could change the picture.
void ApplyRelief(TDibImage& band, int intensity, TBandWorkerPool& pool) {
  if (!band.IsValid() || band.GetBitCount() != 32) return;
  pool.Run(band.GetHeight(), [&](int f, int l) { ApplyReliefRows(band, intensity, f, l); });
  pool.Run(band.GetWidth(), [&](int f, int l) { ApplyReliefColumns(band, intensity, f, l); });
}
