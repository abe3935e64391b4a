// What a card was made from, as one number: FNV-1a over 8-byte words in four
// lanes, folded at the end of each block. Enough to tell a changed design
// from an unchanged one, and fast enough beside the card (a byte at a time
// cost more than filling it). Pictures are taken in blocks of rows, so that
// the card's generator can hash the design's blocks in the pass that checks
// its colours.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "platform/BandRunner.h"

class TCardFingerprint {
public:
  static constexpr int BlockRows = 64;

  void Add(const void* data, std::size_t size) {
    constexpr std::uint64_t prime = 1099511628211ull;
    const auto* b = static_cast<const std::uint8_t*>(data);
    auto mix = [](std::uint64_t lane, const std::uint8_t* at) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      return (std::rotl(lane, 23) ^ word) * prime;
    };
    std::uint64_t v0 = value_, v1 = value_ ^ 1, v2 = value_ ^ 2, v3 = value_ ^ 3;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
      v0 = mix(v0, b + i);
      v1 = mix(v1, b + i + 8);
      v2 = mix(v2, b + i + 16);
      v3 = mix(v3, b + i + 24);
    }
    std::uint64_t v = v0;
    for (std::uint64_t lane : {v1, v2, v3}) v = (std::rotl(v, 23) ^ lane) * prime;
    for (; i < size; ++i) v = (v ^ b[i]) * prime;
    value_ = v;
  }
  template <class T>
  void Add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Add(&v, sizeof v);
  }

  // The value of block b of a picture's rows, each from the same start.
  static std::uint64_t OfBlock(const TZBitmap& raster, int b) {
    TCardFingerprint block;
    const auto& rows = raster.Rows();
    const std::size_t bytes = std::size_t(raster.RowBytes());
    for (int y = b * BlockRows; y < std::min(int(rows.size()), (b + 1) * BlockRows); ++y) block.Add(rows[std::size_t(y)], bytes);
    return block.value_;
  }
  static int BlocksOf(const TZBitmap& raster) { return (int(raster.Rows().size()) + BlockRows - 1) / BlockRows; }

  // The blocks are taken on the workers and added in order: the same value
  // on any worker count. blocks: their values worked out already, if any.
  void Add(const TZBitmap* raster, int workers, const std::vector<std::uint64_t>* blocks = nullptr) {
    if (!RasterHoldsData(raster)) return Add(std::int32_t(-1));
    Add(raster->Width());
    Add(raster->Height());
    Add(std::int32_t(raster->PixelFormat()));
    const int count = BlocksOf(*raster);
    if (blocks && int(blocks->size()) == count) return Add(blocks->data(), blocks->size() * sizeof(std::uint64_t));
    std::vector<std::uint64_t> values(static_cast<std::size_t>(count));
    // A strip is hashed sooner than the workers wake.
    if (std::size_t(raster->RowBytes()) * raster->Rows().size() < (std::size_t(1) << 20)) workers = 1;
    RunBands(count, workers, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) values[std::size_t(b)] = OfBlock(*raster, b);
    });
    Add(values.data(), values.size() * sizeof(std::uint64_t));
  }
  void Add(const TDibImage& weave) {
    Add(weave.GetWidth());
    Add(weave.GetHeight());
    for (int y = 0; y < weave.GetHeight(); ++y) Add(weave.GetScanLine(y), std::size_t(weave.GetWidth()));
  }
  // Never 0, which stands for "no card".
  std::uint64_t Value() const { return value_ ? value_ : 1; }

private:
  std::uint64_t value_ = 14695981039346656037ull;
};
