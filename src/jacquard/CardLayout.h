// The card being generated, kept aside until it is whole; shared by the
// generators of every kind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

struct TJacquardDesign::TCardLayout {
  int W = 0, H = 0;
  std::vector<std::int32_t> EndDesign, EndWarpCode;       // per card end
  std::vector<std::int32_t> PickLine, PickRow, PickLat, PickCode;  // per card pick from the bottom; code 0..15 or 253
  std::vector<std::uint8_t> PickEmpty;
  std::shared_ptr<TZDataBitMap> Card, PickStrip, EndStrip, Preview;
  // The card's and the preview's maps are new, their pages still to be faulted
  // in, rather than the card before's rewritten.
  bool FreshCard = true, FreshPreview = true;
  // What the card is made from, where worked out beside the fill; 0: not yet.
  std::uint64_t Inputs = 0;

  // The warp codes of the card's ends, and the lat codes of its picks that are not empty.
  std::array<bool, 16> WarpCodesUsed() const {
    std::array<bool, 16> used{};
    for (int q : EndWarpCode) used[std::size_t(q)] = true;
    return used;
  }
  std::array<bool, 16> LatCodesUsed() const {
    std::array<bool, 16> used{};
    for (std::size_t p = 0; p < PickCode.size(); ++p)
      if (!PickEmpty[p]) used[std::size_t(PickCode[p])] = true;
    return used;
  }
};

// The cell-weave counters of a complex card, counted once per distinct index
// table: the colours that share a table share its counters.
struct TJacquardDesign::TCardCellCounters {
  explicit TCardCellCounters(const TCardLayout& card) : Card(card) {}
  // Per card pick, the counter of the pick's own cell lat under latTable
  // (lat code -> cell lat), after the pick has advanced it.
  const std::vector<std::int32_t>& Vertical(const std::array<std::int32_t, 16>& latTable);
  // Per card end, the counter of its cell warp under warpMap (warp code -> cell warp).
  const std::int32_t* Horizontal(const std::array<std::int32_t, 16>& warpMap);

  const TCardLayout& Card;
  std::map<std::array<std::int32_t, 16>, std::vector<std::int32_t>> ByLatTable, ByWarpMap;
};

// A weave's row y counted from its bottom, wrapped.
inline const std::uint8_t* WeaveRowFromBottom(const TDibImage& weave, std::int64_t y) {
  const int h = weave.GetHeight();
  return weave.GetScanLine(int(h - 1 - (y % h)));
}

// Per card end, its column in weaves of one width under one counter (the
// end's own number without one): worked out once a card, not once a cell.
class TWeaveColumns {
public:
  explicit TWeaveColumns(int ends) : ends_(ends) {}
  const std::int32_t* Of(const std::int32_t* counter, std::int32_t width) {
    auto [at, made] = tables_.try_emplace({counter, width});
    if (made) {
      at->second.resize(std::size_t(ends_));
      for (int x = 0; x < ends_; ++x) at->second[std::size_t(x)] = (counter ? counter[x] : x) % width;
    }
    return at->second.data();
  }

private:
  int ends_;
  std::map<std::pair<const std::int32_t*, std::int32_t>, std::vector<std::int32_t>> tables_;
};

// The spare map of the card before is taken when it has the same shape: its
// pages are mapped already, where a fresh disk file faults in page by page.
inline bool SpareFits(TZDataBitMap& spare, int w, int h, const TPalArray& palette, bool onDisk) {
  return spare.Allocated() && spare.OwnsTempFile() == onDisk && spare.Mode() == (onDisk ? mmDisk : mmMemory) &&
         !spare.ReadOnly() && spare.Width() == w && spare.Height() == h && spare.PixelFormat() == pf8bit &&
         !spare.IsTopDown() && spare.GetPalette() == palette && !spare.ResetSubRect(false);
}

// A map of the card, one byte a cell. filled false: the caller writes every row itself, on the threads that fill
// the card, so the fresh pages are first touched there and only once.
// fresh: set to whether the map is new, its pages not mapped yet.
inline std::shared_ptr<TZDataBitMap> NewCardMap(int w, int h, const TPalArray& palette, bool onDisk, std::uint8_t fill,
                                         bool filled = true, std::shared_ptr<TZDataBitMap>* spare = nullptr,
                                         bool* fresh = nullptr) {
  std::shared_ptr<TZDataBitMap> map;
  const bool reuse = spare && *spare && SpareFits(**spare, w, h, palette, onDisk);
  if (fresh) *fresh = !reuse;
  if (reuse) {
    map = std::move(*spare);
    map->SetModified(true);
  } else {
    map = std::make_shared<TZDataBitMap>();
    if (onDisk) map->Allocate(mmDisk, std::string(), w, h, pf8bit, false, palette);
    else map->AllocateInMemory(w, h, pf8bit, false, palette);
  }
  if (filled) map->FillBytes(fill);
  return map;
}
