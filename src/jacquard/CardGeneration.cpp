// The card of a jacquard design: the entry point with its strip checks, the
// lattage check, the damask generator and the complex generators. Every
// generator builds its maps aside and puts them in place only once the card
// is whole, so a refusal or a cancel keeps the previous card.
//
// The complex card comes from one pass over the card: the per-colour counters
// of the cell weaves are the same for every colour that shares an index table,
// so they are counted once per distinct table instead of once per colour. The
// per-colour layer of the literal path stays as the reference. Where they are
// few beside the card, the weave rows are laid along the card's ends once, as
// bits, and the picks are filled a run of one colour at a time from them.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/DM.h"
#include "document/DMPictures.h"
#include "document/DMServices.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardFingerprint.h"
#include "jacquard/CardLayout.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveLayer.h"
#include "platform/BandRunner.h"
#include "platform/MappedMemory.h"
#include "platform/UserInterface.h"


namespace {

constexpr int CardGenPreviewBlock = 64;  // picks between progress reports
constexpr int CardChunkPicks = 16;       // picks a worker takes at a time

std::string ColourSuffix(int colour) { return " (" + std::to_string(colour + 1) + ")"; }

// The pages of rows [first, end) of a map that holds its rows bottom-up
// (rows counted from the bottom), made writable before a band writes them.
void PrefaultRows(TZDataBitMap& map, int first, int end) {
  if (end <= first) return;
  const int h = map.Height();
  std::uint8_t* low = map.Rows()[std::size_t(h - 1 - first)];
  std::uint8_t* high = map.Rows()[std::size_t(h - 1 - (end - 1))];
  if (low > high) std::swap(low, high);
  PrefaultForWriting(low, std::size_t(high - low) + std::size_t(map.DataRowBytes()));
}

// Calls fn(first, end) for pieces of [0, count), handed out as the workers
// free up. aside, if any, runs once on the calling thread, first where it
// takes a band: the work of its own it does while the workers wake.
template <class F>
void RunInPieces(int count, int workers, int piece, F&& fn, const std::function<void()>& aside = {}) {
  std::atomic<int> next{0};
  bool asideDone = !aside;
  const std::thread::id caller = std::this_thread::get_id();
  RunBands(std::min(workers, (count + piece - 1) / piece), workers, [&](int, int) {
    if (!asideDone && std::this_thread::get_id() == caller) {
      asideDone = true;
      aside();
    }
    for (int first; (first = next.fetch_add(piece, std::memory_order_relaxed)) < count;) fn(first, std::min(count, first + piece));
  });
  if (!asideDone) aside();
}

// The bytes of a row past the card's ends (none for one byte a cell), as FillBytes gives them.
void FillRowTail(TZDataBitMap& map, std::uint8_t* row, int ends, std::uint8_t fill) {
  const std::size_t bytes = static_cast<std::size_t>(map.DataRowBytes());
  if (bytes > std::size_t(ends)) std::memset(row + ends, fill, bytes - std::size_t(ends));
}

// A weave's row counted from its bottom, and per card end the column of it
// that the end reads.
struct TWeaveRowRef {
  const std::uint8_t* Row = nullptr;
  const std::int32_t* Columns = nullptr;
};

// Weave rows laid out along the card's ends, a bit an end, made once a card:
// a table is one weave read through one column table by the ends of some
// warp codes, each of its rows the warp points of one weave row (counted from
// the bottom) at those ends and none at every other. A cell is then warp up
// where one of its colour's tables has the bit at its pick's rows, which a
// run of ends of one colour takes sixteen at a time. Where the ends' codes
// and columns repeat along the card, as they do on a regular warp, a row
// holds one repeat of its bits, read at the repeat's offset of each word of
// 64 ends: the tables of many colours then stay in the core's cache, where
// rows along the whole card were read from memory at every pick.
class TCardRowTables {
public:
  // A table's row: the bit of end x is bit Offsets[x / 64] + x % 64 of its
  // bytes, bit 0 of a byte first.
  struct TRow {
    const std::uint8_t* Bytes;
    const std::uint32_t* Offsets;
    // 32 ends' bits from end x, with more above them.
    std::uint64_t BitsAt(int x) const {
      const std::uint32_t o = Offsets[x >> 6] + std::uint32_t(x & 63);
      std::uint64_t word;
      std::memcpy(&word, Bytes + (o >> 3), 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      return word >> (o & 7);
    }
  };

  // warpUp: per weave cell value, whether the card has the warp up there.
  TCardRowTables(int ends, const std::array<bool, 256>& warpUp)
      : ends_(ends), words_((std::size_t(ends) + 63) / 64), warpUp_(warpUp) {}

  // The table of the weave and columns at the ends whose code is in codes (a
  // bit a code), made once for the same three.
  int Of(const TDibImage& weave, const std::int32_t* columns, std::uint32_t codes) {
    auto [at, made] = index_.try_emplace({&weave, columns, codes}, int(tables_.size()));
    if (made) {
      const std::uint32_t h = std::uint32_t(weave.GetHeight());
      tables_.push_back({&weave, columns, codes, 0, 0, 0, nullptr, int(h), ~std::uint64_t(0) / h + 1});
      rows_ += std::size_t(weave.GetHeight());
    }
    return at->second;
  }
  // Cells to work out to make every table.
  std::size_t Cells() const { return rows_ * std::size_t(ends_); }

  // Fills every table on the workers; endCodes: per end its warp code.
  void Build(const std::int32_t* endCodes, int workers) {
    Prepare(endCodes);
    RunInPieces(RowCount(), workers, 1, [&](int j0, int j1) { BuildRows(j0, j1); });
  }
  // Or in two steps: the tables' rows laid out, then rows [j0, j1) of
  // RowCount() filled on any thread.
  void Prepare(const std::int32_t* endCodes) {
    endCodes_.assign(endCodes, endCodes + ends_);
    // Per set of codes and columns, the repeat of the ends along the card.
    std::map<std::pair<std::uint32_t, const std::int32_t*>, int> periodOf;
    std::size_t size = 0;
    jobs_.clear();
    for (std::size_t t = 0; t < tables_.size(); ++t) {
      TTable& table = tables_[t];
      const auto [at, made] = periodOf.try_emplace({table.Codes, table.Columns}, 0);
      if (made) at->second = Period(table.Codes, table.Columns);
      table.Period = at->second;
      // A row holds its repeat and the bits past it that the repeat's last
      // ends read, 64 at a time.
      table.RowWords = (std::size_t(table.Period) - 1) / 64 + 3;
      auto [offsets, fresh] = offsets_.try_emplace(table.Period);
      if (fresh) {
        offsets->second.resize(words_);
        for (std::size_t c = 0; c < words_; ++c) offsets->second[c] = std::uint32_t(c * 64 % std::size_t(table.Period));
      }
      table.Offsets = offsets->second.data();
      table.First = size;
      size += table.RowWords * std::size_t(table.Height);
      const int step = FromMasks(table) ? 16 : std::max(1, 256 / int(table.RowWords));
      for (int y = 0; y < table.Height; y += step) jobs_.push_back({int(t), y, std::min(table.Height, y + step)});
    }
    bits_ = std::make_unique_for_overwrite<std::uint64_t[]>(size);
  }
  int RowCount() const { return int(jobs_.size()); }
  void BuildRows(int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      const TJob& job = jobs_[std::size_t(j)];
      const TTable& t = tables_[std::size_t(job.Table)];
      std::uint64_t* const out = bits_.get() + t.First;
      const int width = t.Weave->GetWidth();
      if (!FromMasks(t)) {
        for (int y = job.First; y < job.End; ++y) BuildRow(t, y, out + std::size_t(y) * t.RowWords);
        continue;
      }
      // Rows along the whole card from per weave column the ends of each word
      // that read it: a row's word is those of the columns where it is warp up.
      std::uint64_t pointsOf[16];
      const int rows = job.End - job.First;
      for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = t.Weave->GetScanLine(t.Height - 1 - (job.First + y));
        std::uint64_t points = 0;
        for (int col = 0; col < width; ++col) points |= std::uint64_t(warpUp_[in[col]]) << col;
        pointsOf[y] = points;
        for (std::size_t c = words_; c < t.RowWords; ++c) out[std::size_t(job.First + y) * t.RowWords + c] = 0;
      }
      std::uint64_t endsOf[64];
      for (std::size_t c = 0; c < words_; ++c) {
        std::fill(endsOf, endsOf + width, 0);
        for (int x = int(c * 64); x < std::min(ends_, int(c * 64) + 64); ++x)
          if (t.Codes >> endCodes_[std::size_t(x)] & 1) endsOf[t.Columns[x]] |= std::uint64_t(1) << (x & 63);
        for (int y = 0; y < rows; ++y) {
          std::uint64_t word = 0;
          for (int col = 0; col < width; ++col) word |= endsOf[col] & (std::uint64_t(0) - (pointsOf[y] >> col & 1));
          out[std::size_t(job.First + y) * t.RowWords + c] = Stored(word);
        }
      }
    }
  }

  // Where a table's rows are, once laid out: what a pick needs of it.
  struct TPlace {
    const std::uint64_t* Rows;
    const std::uint32_t* Offsets;
    std::size_t RowWords;
    std::uint64_t Reciprocal, Height;
    // Row v from the bottom, wrapped: the remainder by a multiply, as it is
    // taken for every colour of every pick.
    TRow Row(std::int64_t v) const {
      const auto row = std::size_t((static_cast<unsigned __int128>(Reciprocal * std::uint64_t(v)) * Height) >> 64);
      return {reinterpret_cast<const std::uint8_t*>(Rows + row * RowWords), Offsets};
    }
  };
  TPlace Place(int table) const {
    const TTable& t = tables_[std::size_t(table)];
    return {bits_.get() + t.First, t.Offsets, t.RowWords, t.Reciprocal, std::uint64_t(t.Height)};
  }
  TRow Row(int table, std::int64_t v) const { return Place(table).Row(v); }

private:
  struct TTable {
    const TDibImage* Weave;
    const std::int32_t* Columns;
    std::uint32_t Codes;
    int Period;                // ends of its repeat along the card; or past the card's, where none
    std::size_t First;         // its first word among all
    std::size_t RowWords;      // words of a row
    const std::uint32_t* Offsets;  // per word of 64 ends, its first bit in a row
    int Height;
    std::uint64_t Reciprocal;  // 2^64 / Height, rounded up: v % Height for v below 2^32
  };

  // Whether the rows go along the whole card, made sixteen at a time from
  // the same masks of ends, or one at a time end by end.
  bool FromMasks(const TTable& t) const { return t.Weave->GetWidth() <= 64 && t.Period == int(words_ * 64); }

  // A word of a row as its bytes, bit 0 in the first.
  static std::uint64_t Stored(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
  }

  // The shortest repeat of whether each end reads the table and at which
  // column, if short beside the card; else the card's words of ends.
  int Period(std::uint32_t codes, const std::int32_t* columns) const {
    auto key = [&](int x) { return codes >> endCodes_[std::size_t(x)] & 1 ? columns[x] : -1; };
    // The longest border of the ends' keys, as a string's.
    std::vector<int> border(std::size_t(ends_) + 1, 0);
    for (int i = 1, k = 0; i < ends_; ++i) {
      while (k > 0 && key(i) != key(k)) k = border[std::size_t(k)];
      if (key(i) == key(k)) ++k;
      border[std::size_t(i) + 1] = k;
    }
    const int period = ends_ - border[std::size_t(ends_)];
    return period <= 1024 && period <= ends_ / 2 ? period : int(words_ * 64);
  }

  // Row y of a table from its ends one at a time, 64 to a word kept in a
  // register until the ends leave it; out: the row's first word.
  void BuildRow(const TTable& t, int y, std::uint64_t* out) const {
    const std::uint8_t* in = t.Weave->GetScanLine(t.Height - 1 - y);
    const int bits = int(t.RowWords * 64);
    std::uint64_t word = 0;
    for (int b = 0, x = 0; b < bits; ++b) {
      if (x < ends_ && t.Codes >> endCodes_[std::size_t(x)] & 1) word |= std::uint64_t(warpUp_[in[t.Columns[x]]]) << (b & 63);
      if ((b & 63) == 63) {
        out[b >> 6] = Stored(word);
        word = 0;
      }
      if (++x == t.Period) x = 0;
    }
  }

  int ends_;
  std::size_t words_;  // of ends along the card
  std::array<bool, 256> warpUp_;
  std::vector<TTable> tables_;
  std::map<std::tuple<const TDibImage*, const std::int32_t*, std::uint32_t>, int> index_;
  std::size_t rows_ = 0;
  std::vector<std::int32_t> endCodes_;
  std::map<int, std::vector<std::uint32_t>> offsets_;  // per period
  std::unique_ptr<std::uint64_t[]> bits_;
  // Rows to fill: of a table, [First, End).
  struct TJob {
    int Table, First, End;
  };
  std::vector<TJob> jobs_;
};

// Calls run(colour, first, end) for each run of one colour along a design
// row, as card ends [first, end); cardEnds: per design end its first card end,
// then the card's width (card ends follow the design's ends in order).
template <class F>
void ForEachColourRun(const std::uint8_t* cells, int designEnds, const std::int32_t* cardEnds, F&& run) {
  for (int e = 0; e < designEnds;) {
    const std::uint8_t k = cells[e];
    int n = e + 1;
    // Eight cells at a time through a long run.
    const std::uint64_t same = 0x0101010101010101ull * k;
    for (; n + 8 <= designEnds; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, cells + n, 8);
      if (const std::uint64_t differ = word ^ same) {
        n += (std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ)) / 8;
        break;
      }
    }
    while (n < designEnds && cells[n] == k) ++n;
    if (cardEnds[n] > cardEnds[e]) run(k, cardEnds[e], cardEnds[n]);
    e = n;
  }
}

// n bytes of b from at, in line: a run is a few dozen.
inline void FillRun(std::uint8_t* at, std::uint8_t b, int n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i v = _mm_set1_epi8(char(b));
    for (int x = 0; x + 16 < n; x += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + n - 16), v);
    return;
  }
#endif
  std::memset(at, b, std::size_t(n));
}

// 32 ends' bits of the tables' rows from end x, ORed: each end is in one of them.
inline std::uint32_t RowBits(const TCardRowTables::TRow* rows, int count, int x) {
  std::uint64_t bits = 0;
  for (int g = 0; g < count; ++g) bits |= rows[g].BitsAt(x);
  return std::uint32_t(bits);
}

// out[first, end) from a run's tables at their rows.
inline void CombineRows(std::uint8_t* out, const TCardRowTables::TRow* rows, int count, int first, int end) {
  int x = first;
#if defined(__SSE2__)
  // Each byte of the sixteen takes its own bit, then becomes the card byte.
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i flip = _mm_set1_epi8(char(CardWarpUp ^ CardWeftUp)), weft = _mm_set1_epi8(char(CardWeftUp));
  auto expand = [&](std::uint32_t bits) {
    __m128i v = _mm_cvtsi32_si128(int(bits));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    const __m128i warp = _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
    return _mm_xor_si128(_mm_and_si128(warp, flip), weft);
  };
  for (; x + 32 <= end; x += 32) {
    const std::uint32_t bits = RowBits(rows, count, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), expand(bits & 0xFFFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 16), expand(bits >> 16));
  }
  if (x < end) {
    const std::uint32_t bits = RowBits(rows, count, x);
    alignas(16) std::uint8_t last[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), expand(bits & 0xFFFF));
    _mm_store_si128(reinterpret_cast<__m128i*>(last + 16), expand(bits >> 16));
    std::memcpy(out + x, last, std::size_t(end - x));
    return;
  }
#endif
  for (; x < end; ++x) out[x] = RowBits(rows, count, x) & 1 ? CardWarpUp : CardWeftUp;
}

// The highest byte of a row.
std::uint8_t HighestByte(const std::uint8_t* row, int n) {
  int x = 0;
  std::uint8_t top = 0;
#if defined(__SSE2__)
  __m128i high = _mm_setzero_si128();
  for (; x + 16 <= n; x += 16) high = _mm_max_epu8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
  alignas(16) std::uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), high);
  for (std::uint8_t b : lanes) top = std::max(top, b);
#endif
  for (; x < n; ++x) top = std::max(top, row[x]);
  return top;
}

// Work that every chunk of a fill needs done before it: items [0, Count),
// Run(first, end) for pieces of Piece items.
struct TFillFirst {
  int Count = 0, Piece = 1;
  std::function<void(int, int)> Run;
};

// Fills [0, count) in chunks handed out as the workers free up, so that a
// worker the system holds back holds up no other. Each worker makes its own
// fill (makeFill()) and calls it per chunk; the calling thread, before each
// chunk it takes and once at the end, calls report with how far the handing
// out has got, and report false stops it. aside, if any, runs once: on the
// first other thread to start, or where the chunks ran out before one did.
// first, if any, is taken by the workers in the same run, each waiting for
// its last pieces to end before its first chunk: one wake of the workers
// for both. False when stopped.
template <class MakeFill, class Report>
bool FillInChunks(int count, int workers, int chunk, MakeFill&& makeFill, Report&& report,
                  const std::function<void()>& aside = {}, const TFillFirst& first = {}) {
  std::atomic<int> next{0}, firstNext{0}, firstDone{0};
  std::atomic<bool> stopped{false}, asideTaken{!aside};
  auto takeAside = [&] {
    if (!asideTaken.load(std::memory_order_relaxed) && !asideTaken.exchange(true)) aside();
  };
  const std::thread::id caller = std::this_thread::get_id();
  RunBands(workers, workers, [&](int, int) {
    const bool reports = std::this_thread::get_id() == caller;
    if (!reports) takeAside();
    for (int i; (i = firstNext.fetch_add(first.Piece, std::memory_order_relaxed)) < first.Count;) {
      const int end = std::min(first.Count, i + first.Piece);
      first.Run(i, end);
      firstDone.fetch_add(end - i, std::memory_order_release);
    }
    // Only pieces taken by running threads are left: a short wait.
    while (firstDone.load(std::memory_order_acquire) < first.Count) std::this_thread::yield();
    auto fill = makeFill();
    while (!stopped.load(std::memory_order_relaxed)) {
      const int at = next.fetch_add(chunk, std::memory_order_relaxed);
      if (at >= count) break;
      if (reports && !report(at)) {
        stopped = true;
        return;
      }
      fill(at, std::min(count, at + chunk));
    }
    takeAside();
  });
  return !stopped && report(count);
}

// False, naming the colour, where a row's highest colour is past the palette;
// the first such row from the top is named.
bool RowsInPalette(const std::vector<std::uint8_t>& tops, int palette, bool quiet) {
  for (const std::uint8_t top : tops)
    if (top >= palette) {
      if (!quiet) ShowLangMessage("IDS_1750", ColourSuffix(top));
      return false;
    }
  return true;
}

// The settings' worker count for the card's picks.
int CardWorkers(const TDM& dm) { return EffectiveWorkerCount(std::max(dm.Settings.ThreadCount, 1)); }

}  // namespace

bool TJacquardDesign::CheckStripSizes(bool quiet) {
  const auto& d = Doc();
  const TZDataBitMap& design = *d.DesignImage;
  struct TTest {
    const TZDataBitMap* Map;
    bool Height;
    const char* Key;
  };
  const TTest tests[] = {{d.WeftColourUsageMap.get(), true, "IDS_1759"},
                         {d.DesignPickStrip.get(), true, "IDS_1760"},
                         {d.WarpColourUsageMap.get(), false, "IDS_1761"},
                         {d.DesignEndStrip.get(), false, "IDS_1762"}};
  bool sound = true;
  for (const auto& t : tests) {
    if (!RasterHoldsData(t.Map)) continue;
    const bool differs = t.Height ? t.Map->Height() != design.Height() : t.Map->Width() != design.Width();
    if (!differs) continue;
    if (!quiet) ShowLangMessage(t.Key);
    sound = false;
  }
  return sound;
}

bool TJacquardDesign::DesignColoursInPalette(bool quiet, int& paletteSize, std::vector<std::uint64_t>* designBlocks,
                                             const std::function<void()>& aside) {
  const TZDataBitMap& design = *Doc().DesignImage;
  paletteSize = std::min(design.ColorCount(), MaxDesignColours);
  // Every row's highest colour on the workers, a block of rows at a time,
  // with the block's fingerprint while its rows are at hand; the first row
  // past the palette is named.
  std::vector<std::uint8_t> tops(static_cast<std::size_t>(design.Height()));
  const int blocks = TCardFingerprint::BlocksOf(design);
  if (designBlocks) designBlocks->assign(std::size_t(blocks), 0);
  RunInPieces(blocks, CardWorkers(dm_), 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      for (int y = b * TCardFingerprint::BlockRows; y < std::min(design.Height(), (b + 1) * TCardFingerprint::BlockRows); ++y)
        tops[std::size_t(y)] = HighestByte(design.Rows()[std::size_t(y)], design.Width());
      if (designBlocks) (*designBlocks)[std::size_t(b)] = TCardFingerprint::OfBlock(design, b);
    }
  }, aside);
  return RowsInPalette(tops, paletteSize, quiet);
}

void TJacquardDesign::GenerateCarton(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  if (d.JacquardFabricKind == 3) {
    GeneratePhoto(refresh, quiet);
  } else {
    if (d.DesignImage->PixelFormat() != pf8bit || !CheckStripSizes(quiet)) return;
    d.TowelMode = d.TowelMode && d.JacquardWarpLayers > 1;
    switch (d.JacquardFabricKind) {
      case 0: GenerateDamask(refresh, quiet); break;
      case 1: GenerateComplex(refresh, quiet); break;
      case 2: GenerateShaded(refresh, quiet); break;
      case 4: GenerateColourShade(refresh, quiet); break;
      default: return;
    }
  }
  if (HasSelvedgeWeaves()) GenerateSelvedges();
  else if (d.FinalSelvedgeMap) d.FinalSelvedgeMap->Close();
}

bool TJacquardDesign::ValidateLattage() {
  const auto& d = Doc();
  if (!RasterHoldsData(d.DesignEndStrip.get())) {
    ShowLangMessage("IDS_1735");
    return false;
  }
  if (!RasterHoldsData(d.DesignPickStrip.get())) {
    ShowLangMessage("IDS_1736");
    return false;
  }
  const TZDataBitMap& ends = *d.DesignEndStrip;
  for (int e = 0; e < ends.Width(); ++e)
    if (ends.GetByte(e, 0) == StripCodeEnd) {
      ShowLangMessage("IDS_1757", std::to_string(e + 1));
      return false;
    }
  const TZDataBitMap& picks = *d.DesignPickStrip;
  for (int r = 0; r < picks.Height(); ++r)
    if (picks.GetByte(0, r) == StripCodeEnd) {
      ShowLangMessage("IDS_1758", std::to_string(picks.Height() - r));
      return false;
    }
  return true;
}

void TJacquardDesign::InstallCard(TCardLayout& card, bool refresh) {
  auto& d = Doc();
  // The maps of the card replaced are kept for the next card where on disk.
  auto install = [](std::shared_ptr<TZDataBitMap>& slot, std::shared_ptr<TZDataBitMap>& fresh,
                    std::shared_ptr<TZDataBitMap>* spare = nullptr) {
    if (!slot) slot = std::make_shared<TZDataBitMap>();
    slot->Swap(*fresh);
    if (spare && fresh->Allocated() && fresh->OwnsTempFile()) *spare = std::move(fresh);
    else fresh->Close();
  };
  install(d.FinalWeaveMap, card.Card, &spareCard_);
  install(d.FinalWeavePickStrip, card.PickStrip);
  install(d.FinalWeaveEndStrip, card.EndStrip);
  install(d.FinalDesignPreview, card.Preview, &sparePreview_);
  CardPickPatternRows = card.PickRow;
  cardInputs_ = card.Inputs ? card.Inputs : CardInputsFingerprint();
  dm_.ResetProgress();
  if (refresh && LayoutCartonViews) LayoutCartonViews();
  dm_.NotifyObservers([](IFabricObserver& o) { o.RefreshCartonViews(); });
}

void TJacquardDesign::GenerateDamask(bool refresh, bool quiet) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  if (d.JacquardWarpLayers > 1 || d.JacquardWeftLayers > 1) {
    if (!quiet) ShowLangMessage("IDS_1749");
    return;
  }
  // The line picks read every line's selvedge code from the weft pattern.
  if (!RasterHoldsData(d.DesignPickStrip.get()) || d.DesignPickStrip->Height() < d.DesignImage->Height()) {
    if (!quiet) ShowLangMessage("IDS_1736");
    return;
  }
  if (d.DentingRepeat == 0) d.DentingRepeat = 2;
  const TZDataBitMap& design = *d.DesignImage;
  // The design's colours are checked in the pass that fills the card, its
  // rows read once for both; the weaves before. A design with both faults is
  // told of its colours, whose check comes first.
  const int palette = std::min(design.ColorCount(), MaxDesignColours);
  int missing = palette == 0 ? 0 : -1;  // the first colour without its weave
  for (int c = 0; c < palette && missing < 0; ++c)
    if (!WeaveInUse(d.JacquardCellWeaves[std::size_t(c)][0][0])) missing = c;
  if (missing >= 0) {
    int colours = 0;
    if (DesignColoursInPalette(quiet, colours) && !quiet) ShowLangMessage("IDS_1750", ColourSuffix(missing));
    return;
  }
  const int w = design.Width(), h = design.Height();
  const TPalArray cardPalette = BuildCardPalette(d);
  TCardLayout card;
  card.W = w;
  card.H = h;
  // The preview holds the design's rows. A plain design's is made as the
  // card's maps are, rewriting the preview of the card before where it fits
  // instead of faulting in a fresh one, and the workers copy its rows with
  // the card's; any other design is cloned whole.
  const bool copiesPreview = !design.Trailer() && !design.IsTopDown();
  if (copiesPreview) {
    card.Preview = NewCardMap(w, h, design.GetPalette(), true, 0, false, &sparePreview_, &card.FreshPreview);
  } else {
    card.Preview = std::make_shared<TZDataBitMap>();
    d.DesignImage->CloneInto(*card.Preview, mmMemory, std::string(), true);
  }
  card.Card = NewCardMap(w, h, cardPalette, true, CardWeftUp, false, &spareCard_, &card.FreshCard);
  card.PickStrip = NewCardMap(9, h, cardPalette, false, 255);
  card.EndStrip = NewCardMap(w, 4, cardPalette, false, 255);
  const TZDataBitMap& weft = *d.DesignPickStrip;
  const int ph = weft.Height();
  // Each colour's weave and its column of every end, before the lines start.
  TWeaveColumns weaveColumns(w);
  // Per byte a cell can hold, its colour's weave: a byte past the palette
  // reads the first colour's until the card, refused then, is dropped.
  std::array<const TDibImage*, 256> weaveOf;
  std::array<const std::int32_t*, 256> columnsOf;
  for (int c = 0; c < 256; ++c) {
    weaveOf[std::size_t(c)] = d.JacquardCellWeaves[std::size_t(c < palette ? c : 0)][0][0].get();
    columnsOf[std::size_t(c)] = weaveColumns.Of(nullptr, weaveOf[std::size_t(c)]->GetWidth());
  }
  std::vector<std::uint8_t> emptyLine(std::size_t(h), 0);
  const int workers = CardWorkers(dm_);
  // Or each colour's weave rows laid along the card, a run of one colour at a time.
  std::array<bool, 256> warpUp;
  for (int b = 0; b < 256; ++b) warpUp[std::size_t(b)] = b == 0;
  TCardRowTables rowTables(w, warpUp);
  std::array<int, 256> tableOf;
  for (int c = 0; c < 256; ++c) tableOf[std::size_t(c)] = rowTables.Of(*weaveOf[std::size_t(c)], columnsOf[std::size_t(c)], 1);
  const bool rows = CardFill == TCardFill::Rows ||
                    (CardFill == TCardFill::Auto && rowTables.Cells() <= std::size_t(w) * std::size_t(h) / 4);
  std::vector<std::int32_t> cardEnds(std::size_t(w) + 1);
  if (rows) {
    const std::vector<std::int32_t> codes(std::size_t(w), 0);
    rowTables.Build(codes.data(), workers);
    for (int x = 0; x <= w; ++x) cardEnds[std::size_t(x)] = x;
  }
  for (int k = 0; k < h; ++k) emptyLine[std::size_t(k)] = weft.GetByte(0, ph - 1 - k) == EmptyPickCode;
  // The strips and the inputs but the design need none of the card's rows:
  // one thread makes them while the others fill.
  std::uint64_t beside = 0;
  auto aside = [&] {
    beside = CardInputsBesideDesign();
    for (int e = 0; e < w; ++e) {
      card.EndStrip->SetByte(e, 0, 0);
      card.EndStrip->SetByte(e, 1, 0);
      card.EndStrip->SetByte(e, 3, DentingAt(d, e) != 0 ? 33 : 32);
    }
    card.PickRow.resize(std::size_t(h));
    for (int k = 0; k < h; ++k) {
      const int patternRow = ph - 1 - k;
      card.PickRow[std::size_t(k)] = patternRow;
      std::uint8_t* strip = card.PickStrip->Rows()[std::size_t(h - 1 - k)];
      const auto& lats = std::size_t(k) < d.LatTable.size() ? d.LatTable[std::size_t(k)] : std::vector<std::int32_t>{};
      strip[0] = strip[1] = std::uint8_t((lats.empty() ? 0 : std::clamp(lats[0], 0, 15)) + 16);
      strip[5] = std::uint8_t(GetLineDensityCode(patternRow));
      strip[7] = std::uint8_t(GetLineSelvedgeCode(patternRow));
      if (emptyLine[std::size_t(k)]) {
        strip[0] = 253;
        strip[1] = 254;
      }
    }
  };
  // The lines go out a block of the design's rows at a time, from the
  // bottom, so that each block's fingerprint is taken with its lines.
  const int blocks = TCardFingerprint::BlocksOf(design);
  std::vector<std::uint64_t> designBlocks(static_cast<std::size_t>(blocks));
  std::vector<std::uint8_t> tops(static_cast<std::size_t>(h));
  auto lineAt = [&](int chunk) { return h - std::min(h, (blocks - chunk) * TCardFingerprint::BlockRows); };
  // Progress at every line, as far as the lines handed out.
  int reported = 0;
  auto report = [&](int chunk) {
    for (const int upTo = lineAt(chunk); reported < h && reported <= upTo; ++reported) Progress(reported, h);
    return true;
  };
  const std::size_t previewBytes = std::size_t(std::min(design.DataRowBytes(), card.Preview->DataRowBytes()));
  auto makeFill = [&] {
    // Each colour's weave row of the line, looked up once a line.
    return [&, rowOf = std::vector<const std::uint8_t*>(256), tableRows = std::vector<TCardRowTables::TRow>(rows ? 256 : 0),
            stamp = std::vector<std::int32_t>(256, -1)](int chunk, int) mutable {
      const int b = blocks - 1 - chunk, k0 = lineAt(chunk), k1 = lineAt(chunk + 1);
      for (int k = k0; k < k1; ++k) tops[std::size_t(h - 1 - k)] = HighestByte(design.Rows()[std::size_t(h - 1 - k)], w);
      designBlocks[std::size_t(b)] = TCardFingerprint::OfBlock(design, b);
      if (card.FreshCard) PrefaultRows(*card.Card, k0, k1);
      if (copiesPreview) {
        if (card.FreshPreview) PrefaultRows(*card.Preview, k0, k1);
        for (int k = k0; k < k1; ++k)
          std::memcpy(card.Preview->Rows()[std::size_t(h - 1 - k)], design.Rows()[std::size_t(h - 1 - k)], previewBytes);
      }
      for (int k = k0; k < k1; ++k) {
        std::uint8_t* __restrict const out = card.Card->Rows()[std::size_t(h - 1 - k)];
        if (emptyLine[std::size_t(k)]) {
          std::memset(out, CardWeftUp, static_cast<std::size_t>(card.Card->DataRowBytes()));
          continue;
        }
        FillRowTail(*card.Card, out, w, CardWeftUp);
        const std::uint8_t* const cells = design.Rows()[std::size_t(h - 1 - k)];
        if (rows) {
          ForEachColourRun(cells, w, cardEnds.data(), [&](int c, int x0, int x1) {
            if (stamp[std::size_t(c)] != k) {
              stamp[std::size_t(c)] = k;
              tableRows[std::size_t(c)] = rowTables.Row(tableOf[std::size_t(c)], k);
            }
            CombineRows(out, &tableRows[std::size_t(c)], 1, x0, x1);
          });
          continue;
        }
        const std::uint8_t** const weaveRows = rowOf.data();
        const std::int32_t* const* const columns = columnsOf.data();
        std::int32_t* const stamps = stamp.data();
        for (int x = 0; x < w; ++x) {
          const std::uint8_t c = cells[x];
          if (stamps[c] != k) {
            stamps[c] = k;
            weaveRows[c] = WeaveRowFromBottom(*weaveOf[c], k);
          }
          const std::uint8_t weft = std::uint8_t(-std::uint8_t(weaveRows[c][columns[c][x]] != 0));
          out[x] = std::uint8_t((weft & CardWeftUp) | (~weft & CardWarpUp));
        }
      }
    };
  };
  FillInChunks(blocks, workers, 1, makeFill, report, aside);
  if (!RowsInPalette(tops, palette, quiet)) {
    KeepSpareMaps(card);
    return;
  }
  card.Inputs = CardInputsFingerprint(&designBlocks, beside);
  InstallCard(card, refresh);
}

void TJacquardDesign::KeepSpareMaps(TCardLayout& card) {
  if (!card.FreshCard) spareCard_ = std::move(card.Card);
  if (!card.FreshPreview) sparePreview_ = std::move(card.Preview);
}

void TJacquardDesign::GenerateComplex(bool refresh, bool quiet) {
  auto& d = Doc();
  if (AllColoursCompound()) {
    GenerateComplexByColourWeaves(refresh, quiet, false);
    return;
  }
  if (IsUniformLattage()) {
    ClearColourWeaves();
    const int palette = RasterHoldsData(d.DesignImage.get()) ? std::min(d.DesignImage->ColorCount(), 256) : 0;
    for (int c = 0; c < palette; ++c)
      if (!ComposeColourWeave(c)) {
        // A colour left without its weave is named, not passed over in silence.
        if (!quiet) ShowLangMessage("IDS_1750", ColourSuffix(c));
        return;
      }
    if (AllColourWeavesReady()) GenerateComplexByColourWeaves(refresh, quiet, true);
    return;
  }
  if (!RasterHoldsData(d.DesignImage.get()) || !ValidateLattage()) return;
  // The layout and its weaves first; the design's colours are checked in the
  // pass that fills the card. A design with faults of both is told of its
  // colours, whose check comes first.
  const int palette = std::min(d.DesignImage->ColorCount(), MaxDesignColours);
  TCardLayout card;
  const bool laidOut = LayOutComplexCard(card, false);
  if (!laidOut || palette == 0 || !ComplexCellWeavesReady(card, palette, true)) {
    int colours = 0;
    if (!DesignColoursInPalette(quiet, colours)) return;
    // The layout's codes are checked before any weave is looked up.
    if (!laidOut) {
      TCardLayout named;
      LayOutComplexCard(named, true);
      return;
    }
    ComplexCellWeavesReady(card, palette, quiet);
    return;
  }
  // The literal path reads no colour past the palette: its design is checked before.
  TDesignCheck check;
  if (UseLiteralComplexPath) {
    int colours = 0;
    if (!DesignColoursInPalette(quiet, colours, &check.Blocks)) return;
  }

  // The one-pass fill writes every row of the card and of the preview.
  AllocateComplexCard(card, UseLiteralComplexPath, false);
  GenerationCancelled = false;
  std::uint64_t beside = 0;
  FillComplexCard(card, UseLiteralComplexPath, [&] {
    MakeComplexStrips(card);
    beside = CardInputsBesideDesign();
  }, UseLiteralComplexPath ? nullptr : &check);
  if (GenerationCancelled || (!UseLiteralComplexPath && !RowsInPalette(check.Tops, palette, quiet))) {
    KeepSpareMaps(card);
    return;
  }
  card.Inputs = CardInputsFingerprint(&check.Blocks, beside);
  InstallCard(card, refresh);
}

bool TJacquardDesign::ComplexCellWeavesReady(const TCardLayout& card, int palette, bool quiet) {
  const auto& d = Doc();
  const TCellIndexTable latCell = LatCellTable(), warpCell = WarpCellTable();
  // Every weave the card will read must be there.
  const std::array<bool, 16> warpCodes = card.WarpCodesUsed(), latCodes = card.LatCodesUsed();
  for (int c = 0; c < palette; ++c) {
    const auto& cw = d.JacquardCellWeaves[std::size_t(c)];
    bool ready = true;
    if (d.CompoundWeaveColours[std::size_t(c)]) {
      ready = WeaveInUse(cw[0][0]);
    } else {
      for (int w = 0; w < std::min(d.JacquardWarpLayers, 16) && ready; ++w)
        for (int l = 0; l < std::min(d.JacquardWeftLayers, 16) && ready; ++l) ready = WeaveInUse(cw[std::size_t(w)][std::size_t(l)]);
      for (int r = 0; r < 16 && ready; ++r) {
        if (!latCodes[std::size_t(r)]) continue;
        const int s = latCell[std::size_t(c)][std::size_t(r)];
        for (int q = 0; q < 16 && ready; ++q) {
          if (!warpCodes[std::size_t(q)]) continue;
          const int m = WarpCellIndexUsed[std::size_t(c)][std::size_t(r)] ? warpCell[std::size_t(c)][std::size_t(q)] : q;
          ready = s >= 0 && s < 16 && m >= 0 && m < 16 && WeaveInUse(cw[std::size_t(m)][std::size_t(s)]);
        }
      }
    }
    if (!ready) {
      if (!quiet) ShowLangMessage("IDS_1750", ColourSuffix(c));
      return false;
    }
  }
  return true;
}

bool TJacquardDesign::LayOutComplexCard(TCardLayout& card, bool report) {
  const auto& d = Doc();
  const TZDataBitMap& design = *d.DesignImage;
  const TZDataBitMap& weft = *d.DesignPickStrip;
  for (int e = 0; e < design.Width(); ++e)
    for (int i = 0, n = GetWarpCodeCount(e); i < n; ++i) {
      const int q = GetWarpCode(e, i);
      if (q < 0 || q > 15) {
        if (report) ShowLangMessage("IDS_1757", std::to_string(e + 1));
        return false;
      }
      card.EndDesign.push_back(e);
      card.EndWarpCode.push_back(q);
    }
  const int ph = weft.Height();
  for (int line = 0; line < design.Height(); ++line) {
    const int row = ph - 1 - line;
    for (int j = 0, n = GetLatCount(row); j < n; ++j) {
      const int b = weft.GetByte(j, row);
      const bool empty = b == EmptyPickCode;
      if (!empty && (b < LatCodeBase || b >= LatCodeBase + 16)) {
        if (report) ShowLangMessage("IDS_1758", std::to_string(line + 1));
        return false;
      }
      card.PickLine.push_back(line);
      card.PickRow.push_back(row);
      card.PickLat.push_back(j);
      card.PickCode.push_back(empty ? EmptyPickCode : b - LatCodeBase);
      card.PickEmpty.push_back(empty ? 1 : 0);
    }
  }
  card.W = std::int32_t(card.EndDesign.size());
  card.H = std::int32_t(card.PickLine.size());
  return card.W > 0 && card.H > 0;
}

void TJacquardDesign::AllocateComplexCard(TCardLayout& card, bool filled, bool strips) {
  const auto& d = Doc();
  card.Preview = NewCardMap(card.W, card.H, d.DesignImage->GetPalette(), true, 0, filled, &sparePreview_, &card.FreshPreview);
  card.Card = NewCardMap(card.W, card.H, BuildCardPalette(d), true, CardWeftUp, filled, &spareCard_, &card.FreshCard);
  if (strips) MakeComplexStrips(card);
}

void TJacquardDesign::MakeComplexStrips(TCardLayout& card) {
  const auto& d = Doc();
  const TPalArray cardPalette = BuildCardPalette(d);
  const bool towel = d.TowelMode && d.TowelLayerImage && d.TowelLayerImage->Allocated();
  card.PickStrip = NewCardMap(towel ? 15 : 9, card.H, cardPalette, false, 255);
  card.EndStrip = NewCardMap(card.W, 4, cardPalette, false, 255);
  // Lat picks.
  for (int p = 0; p < card.H; ++p) {
    std::uint8_t* s = card.PickStrip->Rows()[std::size_t(card.H - 1 - p)];
    const int line = card.PickLine[std::size_t(p)], row = card.PickRow[std::size_t(p)];
    const std::size_t j = std::size_t(card.PickLat[std::size_t(p)]);
    if (card.PickEmpty[std::size_t(p)]) {
      s[0] = 253;
      s[1] = 254;
    } else {
      const int r = card.PickCode[std::size_t(p)];
      // The lat of the line's lat table, which the lattage tools may have redistributed.
      int lat = r;
      if (std::size_t(line) < d.LatTable.size() && j < d.LatTable[std::size_t(line)].size())
        lat = std::clamp(d.LatTable[std::size_t(line)][j], 0, 15);
      s[0] = s[1] = std::uint8_t(lat + 16);
      if (d.LatRegulatorFlags[std::size_t(r)]) s[3] = 32;
    }
    s[5] = std::uint8_t(GetLineDensityCode(row));
    s[7] = std::uint8_t(GetLineSelvedgeCode(row));
    if (towel) {
      const TZDataBitMap& t = *d.TowelLayerImage;
      const int trow = t.Height() - 1 - line;
      if (trow >= 0 && trow < t.Height() && t.Width() >= 2) {
        if (t.GetByte(0, trow) == 254) s[9] = 32;
        s[11] = t.GetByte(1, trow);
      }
      if (std::size_t(line) < d.TowelLayerRows.size() && j < d.TowelLayerRows[std::size_t(line)].size() &&
          d.TowelLayerRows[std::size_t(line)][j] != 0)
        s[13] = 32;
    }
  }
  // Multi-warp end strip: the dent mark alternates, except at a warp sharing the dent.
  std::uint8_t mark = 32;
  for (int o = 0; o < card.W; ++o) {
    const int q = card.EndWarpCode[std::size_t(o)];
    if (WarpSharesDent[std::size_t(q)]) mark = mark == 33 ? 32 : 33;
    mark = mark == 33 ? 32 : 33;
    card.EndStrip->SetByte(o, 0, std::uint8_t(q));
    card.EndStrip->SetByte(o, 1, std::uint8_t(q));
    card.EndStrip->SetByte(o, 3, mark);
  }
}

void TJacquardDesign::FillComplexCard(TCardLayout& card, bool literal, const std::function<void()>& aside, TDesignCheck* check) {
  auto& d = Doc();
  const TZDataBitMap& design = *d.DesignImage;
  const int W = card.W, H = card.H, dh = design.Height();
  const int palette = std::min(design.ColorCount(), MaxDesignColours);
  auto designRow = [&](int p) { return design.Rows()[std::size_t(dh - 1 - card.PickLine[std::size_t(p)])]; };
  const TCellIndexTable latCell = LatCellTable(), warpCell = WarpCellTable();
  auto warpIndex = [&](int k, int r, int q) {
    return WarpCellIndexUsed[std::size_t(k)][std::size_t(r)] ? warpCell[std::size_t(k)][std::size_t(q)] : q;
  };

  if (literal) {
    if (aside) aside();
    TZDataBitMap layer;
    layer.Allocate(mmDisk, std::string(), W, H, pf8bit, false);
    TProgressScope progress("Génération d'armures", palette);
    for (int k = 0; k < palette && !GenerationCancelled; ++k) {
      const auto& cw = d.JacquardCellWeaves[std::size_t(k)];
      if (d.CompoundWeaveColours[std::size_t(k)]) {
        const TDibImage& weave = *cw[0][0];
        for (int p = 0; p < H; ++p)
          for (int x = 0; x < W; ++x) layer.Rows()[std::size_t(H - 1 - p)][x] = WeaveCellFromBottom(weave, x, p);
      } else {
        std::array<std::int64_t, 16> vertical;
        vertical.fill(-1);
        for (int p = 0; p < H; ++p) {
          if (card.PickEmpty[std::size_t(p)]) continue;
          const int r = card.PickCode[std::size_t(p)];
          const int s = latCell[std::size_t(k)][std::size_t(r)];
          ++vertical[std::size_t(s)];
          std::array<std::int64_t, 16> horizontal;
          horizontal.fill(-1);
          std::uint8_t* out = layer.Rows()[std::size_t(H - 1 - p)];
          for (int x = 0; x < W; ++x) {
            const int m = warpIndex(k, r, card.EndWarpCode[std::size_t(x)]);
            ++horizontal[std::size_t(m)];
            out[x] = WeaveCellFromBottom(*cw[std::size_t(m)][std::size_t(s)], horizontal[std::size_t(m)], vertical[std::size_t(s)]);
          }
        }
      }
      for (int p = 0; p < H; ++p) {
        if (card.PickEmpty[std::size_t(p)]) continue;
        const std::uint8_t* cells = designRow(p);
        const std::uint8_t* in = layer.Rows()[std::size_t(H - 1 - p)];
        std::uint8_t* out = card.Card->Rows()[std::size_t(H - 1 - p)];
        std::uint8_t* preview = card.Preview->Rows()[std::size_t(H - 1 - p)];
        for (int x = 0; x < W; ++x) {
          if (cells[card.EndDesign[std::size_t(x)]] != k) continue;
          preview[x] = std::uint8_t(k);
          if (in[x] != 255) out[x] = CardWarpUp;
        }
      }
      if (!progress.Step(k + 1)) GenerationCancelled = true;
      UI().ProcessEvents();
    }
    return;
  }

  // Every counter and column table the picks read is made before they start,
  // so that the bands of picks share only tables they read.
  TCardCellCounters counters(card);
  std::vector<const std::vector<std::int32_t>*> verticalOf(std::size_t(palette), nullptr);
  for (int k = 0; k < palette; ++k)
    if (!d.CompoundWeaveColours[std::size_t(k)]) verticalOf[std::size_t(k)] = &counters.Vertical(latCell[std::size_t(k)]);
  const std::array<bool, 16> warpCodes = card.WarpCodesUsed(), latCodes = card.LatCodesUsed();
  // Per colour, lat code and warp code: the weave the cell reads and each
  // end's column in it. A compound colour reads its one weave at the end itself.
  struct TCellWeave {
    const TDibImage* Weave = nullptr;
    const std::int32_t* Columns = nullptr;
  };
  TWeaveColumns weaveColumns(W);
  std::vector<TCellWeave> cellWeaves(std::size_t(palette) * 256);
  for (int k = 0; k < palette; ++k) {
    const auto& cw = d.JacquardCellWeaves[std::size_t(k)];
    for (int r = 0; r < 16; ++r) {
      if (!latCodes[std::size_t(r)]) continue;
      const std::int32_t* counter = nullptr;
      if (!d.CompoundWeaveColours[std::size_t(k)]) {
        std::array<std::int32_t, 16> f;
        for (int q = 0; q < 16; ++q) f[std::size_t(q)] = warpIndex(k, r, q);
        counter = counters.Horizontal(f);
      }
      for (int q = 0; q < 16; ++q) {
        if (!warpCodes[std::size_t(q)]) continue;
        const TDibImage& weave = d.CompoundWeaveColours[std::size_t(k)]
                                     ? *cw[0][0]
                                     : *cw[std::size_t(warpIndex(k, r, q))][std::size_t(latCell[std::size_t(k)][std::size_t(r)])];
        cellWeaves[std::size_t(k) * 256 + std::size_t(r) * 16 + std::size_t(q)] = {&weave, weaveColumns.Of(counter, weave.GetWidth())};
      }
    }
  }
  const std::int32_t* endCode = card.EndWarpCode.data();
  const std::int32_t* endDesign = card.EndDesign.data();
  const int workers = CardWorkers(dm_);
  // Per byte a cell can hold, the colour whose tables it reads: a byte past
  // the palette reads the first colour's until the card, refused then, is
  // dropped (the design is checked in this pass).
  std::array<std::uint8_t, 256> colourOf;
  for (int b = 0; b < 256; ++b) colourOf[std::size_t(b)] = std::uint8_t(b < palette ? b : 0);

  // The row tables: per colour and lat code, one table per group of warp
  // codes that read the same weave through the same columns.
  std::array<bool, 256> warpUp;
  for (int b = 0; b < 256; ++b) warpUp[std::size_t(b)] = b != 255;
  TCardRowTables rowTables(W, warpUp);
  std::vector<std::int32_t> groupTables(std::size_t(palette) * 256), groupCount(std::size_t(palette) * 16, 0);
  for (int k = 0; k < palette; ++k)
    for (int r = 0; r < 16; ++r) {
      if (!latCodes[std::size_t(r)]) continue;
      const TCellWeave* cell = &cellWeaves[std::size_t(k) * 256 + std::size_t(r) * 16];
      std::uint32_t grouped = 0;
      for (int q = 0; q < 16; ++q) {
        if (!warpCodes[std::size_t(q)] || grouped >> q & 1) continue;
        std::uint32_t codes = 0;
        for (int o = q; o < 16; ++o)
          if (warpCodes[std::size_t(o)] && cell[o].Weave == cell[q].Weave && cell[o].Columns == cell[q].Columns) codes |= 1u << o;
        grouped |= codes;
        std::int32_t& n = groupCount[std::size_t(k) * 16 + std::size_t(r)];
        groupTables[std::size_t(k) * 256 + std::size_t(r) * 16 + std::size_t(n++)] = rowTables.Of(*cell[q].Weave, cell[q].Columns, codes);
      }
    }
  // Worth it where the tables' cells are few beside the card's.
  const bool rows = CardFill == TCardFill::Rows ||
                    (CardFill == TCardFill::Auto && rowTables.Cells() <= std::size_t(W) * std::size_t(H) / 4);
  std::vector<std::int32_t> cardEnds(std::size_t(design.Width()) + 1, 0);
  // The tables' rows are filled in the fill's run, before its picks.
  TFillFirst tables;
  std::vector<TCardRowTables::TPlace> places;
  std::vector<std::int32_t> placeFirst(std::size_t(palette) * 16);
  std::vector<const std::int32_t*> verticals(static_cast<std::size_t>(palette), nullptr);
  if (rows) {
    rowTables.Prepare(endCode);
    tables = {rowTables.RowCount(), 8, [&](int j0, int j1) { rowTables.BuildRows(j0, j1); }};
    // Per colour and lat code its groups' tables side by side, and per colour its counter of rows.
    for (int k = 0; k < palette; ++k) {
      verticals[std::size_t(k)] = verticalOf[std::size_t(k)] ? verticalOf[std::size_t(k)]->data() : nullptr;
      for (int r = 0; r < 16; ++r) {
        placeFirst[std::size_t(k) * 16 + std::size_t(r)] = std::int32_t(places.size());
        for (int g = 0; g < groupCount[std::size_t(k) * 16 + std::size_t(r)]; ++g)
          places.push_back(rowTables.Place(groupTables[std::size_t(k) * 256 + std::size_t(r) * 16 + std::size_t(g)]));
      }
    }
    for (int x = 0; x < W; ++x) ++cardEnds[std::size_t(endDesign[x]) + 1];
    for (std::size_t e = 1; e < cardEnds.size(); ++e) cardEnds[e] += cardEnds[e - 1];
  }
  TProgressScope progress("Génération d'armures", H);
  // Progress at every block of picks.
  int reported = 0;
  auto report = [&](int upTo) {
    for (; reported < H && reported <= upTo; reported += CardGenPreviewBlock) {
      Progress(reported, H);
      if (!progress.Step(reported) || GenerationCancelled) return false;
    }
    return true;
  };
  // The picks go out in pieces of a few, those of a block of the design's
  // rows after one another, from the bottom; a block's first piece checks
  // the block's rows and takes its fingerprint, the rows it and the next
  // pieces read. A block no pick reads is checked by a piece of no picks.
  struct TPiece {
    std::int32_t First, End, Block;
  };
  std::vector<TPiece> pieces;
  const int blocks = TCardFingerprint::BlocksOf(design);
  if (check) {
    check->Tops.assign(std::size_t(dh), 0);
    check->Blocks.assign(std::size_t(blocks), 0);
    for (int b = blocks - 1, p = 0; b >= 0; --b) {
      // Lines counted from the bottom: the block's storage rows upside down.
      const int endLine = dh - b * TCardFingerprint::BlockRows;
      int end = p;
      while (end < H && card.PickLine[std::size_t(end)] < endLine) ++end;
      int block = b;
      do {
        pieces.push_back({p, std::min(end, p + CardChunkPicks), block});
        block = -1;
        p = pieces.back().End;
      } while (p < end);
    }
  } else {
    for (int p = 0; p < H; p += CardChunkPicks) pieces.push_back({p, std::min(H, p + CardChunkPicks), -1});
  }
  auto checkBlock = [&](int b) {
    for (int y = b * TCardFingerprint::BlockRows; y < std::min(dh, (b + 1) * TCardFingerprint::BlockRows); ++y)
      check->Tops[std::size_t(y)] = HighestByte(design.Rows()[std::size_t(y)], design.Width());
    check->Blocks[std::size_t(b)] = TCardFingerprint::OfBlock(design, b);
  };
  // A run of one colour along a pick: its colour's tables and its card ends.
  struct TRun {
    std::uint8_t Cell, Colour;  // the design's byte and the colour whose tables it reads
    std::int32_t First, End;
  };
  auto makeFill = [&] {
    // Per pick, each colour's weave row for each warp code, made on first use.
    return [&, refs = std::vector<TWeaveRowRef>(std::size_t(256) * 16),
            rowOf = std::vector<TCardRowTables::TRow>(rows ? std::size_t(256) * 16 : 0),
            runs = std::vector<TRun>(), runsLine = -1,
            stamp = std::vector<std::int32_t>(std::size_t(256), -1)](int piece, int) mutable {
      const int p0 = pieces[std::size_t(piece)].First, p1 = pieces[std::size_t(piece)].End;
      if (pieces[std::size_t(piece)].Block >= 0) checkBlock(pieces[std::size_t(piece)].Block);
      if (card.FreshCard) PrefaultRows(*card.Card, p0, p1);
      if (card.FreshPreview) PrefaultRows(*card.Preview, p0, p1);
      // Locals, not the captures: the byte stores below could otherwise be
      // any of them, and each would be read again for every cell.
      TWeaveRowRef* const rowRefs = refs.data();
      std::int32_t* const stamps = stamp.data();
      const std::int32_t* const ends = endDesign;
      const std::int32_t* const codes = endCode;
      const int width = W;
      for (int p = p0; p < p1; ++p) {
        // Nothing the loop reads is written through these two.
        std::uint8_t* __restrict const out = card.Card->Rows()[std::size_t(H - 1 - p)];
        std::uint8_t* __restrict const preview = card.Preview->Rows()[std::size_t(H - 1 - p)];
        if (card.PickEmpty[std::size_t(p)]) {
          std::memset(out, CardWeftUp, static_cast<std::size_t>(card.Card->DataRowBytes()));
          std::memset(preview, 0, static_cast<std::size_t>(card.Preview->DataRowBytes()));
          continue;
        }
        FillRowTail(*card.Card, out, width, CardWeftUp);
        FillRowTail(*card.Preview, preview, width, 0);
        const int r = card.PickCode[std::size_t(p)];
        const std::uint8_t* const cells = designRow(p);
        if (rows) {
          // The runs of a line, kept for its next picks.
          if (card.PickLine[std::size_t(p)] != runsLine) {
            runsLine = card.PickLine[std::size_t(p)];
            runs.clear();
            ForEachColourRun(cells, design.Width(), cardEnds.data(),
                             [&](int b, int x0, int x1) { runs.push_back({std::uint8_t(b), colourOf[std::size_t(b)], x0, x1}); });
          }
          const TCardRowTables::TPlace* const placeAt = places.data();
          const std::int32_t* const* const verticalRows = verticals.data();
          for (const TRun& run : runs) {
            const std::size_t k = run.Colour;
            const std::int32_t n = groupCount[k * 16 + std::size_t(r)];
            TCardRowTables::TRow* at = rowOf.data() + k * 16;
            if (stamps[k] != p) {
              stamps[k] = p;
              const std::int32_t* const vertical = verticalRows[k];
              const std::int64_t v = vertical ? vertical[p] : p;
              const TCardRowTables::TPlace* const place = placeAt + placeFirst[k * 16 + std::size_t(r)];
              for (int g = 0; g < n; ++g) at[g] = place[g].Row(v);
            }
            FillRun(preview + run.First, run.Cell, run.End - run.First);
            CombineRows(out, at, n, run.First, run.End);
          }
          continue;
        }
        for (int x = 0; x < width; ++x) {
          const int k = cells[ends[x]];
          TWeaveRowRef* ref = rowRefs + std::size_t(k) * 16;
          if (stamps[k] != p) {
            stamps[k] = p;
            const std::size_t c = colourOf[std::size_t(k)];
            const bool compound = d.CompoundWeaveColours[c];
            const std::int64_t v = compound ? p : (*verticalOf[c])[std::size_t(p)];
            const TCellWeave* cell = &cellWeaves[c * 256 + std::size_t(r) * 16];
            for (int q = 0; q < 16; ++q)
              if (warpCodes[std::size_t(q)]) ref[q] = {WeaveRowFromBottom(*cell[q].Weave, v), cell[q].Columns};
          }
          const TWeaveRowRef& e = ref[codes[x]];
          preview[x] = std::uint8_t(k);
          // Warp up where the weave has a point, else weft up.
          const std::uint8_t point = std::uint8_t(-std::uint8_t(e.Row[e.Columns[x]] != 255));
          out[x] = std::uint8_t((point & CardWarpUp) | (~point & CardWeftUp));
        }
      }
    };
  };
  // Progress as far as the picks handed out.
  auto reportPiece = [&](int piece) { return report(piece < int(pieces.size()) ? pieces[std::size_t(piece)].First : H); };
  if (!FillInChunks(int(pieces.size()), workers, 1, makeFill, reportPiece, aside, tables)) GenerationCancelled = true;
}

void TJacquardDesign::GenerateComplexByColourWeaves(bool refresh, bool quiet, bool useColourWeaves) {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || !ValidateLattage()) return;
  int palette = 0;
  if (!DesignColoursInPalette(quiet, palette)) return;
  auto weaveOf = [&](int c) -> const std::shared_ptr<TDibImage>& {
    return useColourWeaves ? ColourWeaves[std::size_t(c)] : d.JacquardCellWeaves[std::size_t(c)][0][0];
  };
  for (int c = 0; c < palette; ++c)
    if (!WeaveInUse(weaveOf(c))) {
      if (!quiet) ShowLangMessage("IDS_1750", ColourSuffix(c));
      return;
    }
  TCardLayout card;
  if (!LayOutComplexCard(card, true)) return;
  TBusyCursor busy;
  AllocateComplexCard(card);
  const TZDataBitMap& design = *d.DesignImage;
  const int dh = design.Height();
  // Each colour's column of every end, and per pick its row on first use: no cell divides.
  TWeaveColumns weaveColumns(card.W);
  std::vector<const std::int32_t*> columnsOf(static_cast<std::size_t>(palette));
  for (int c = 0; c < palette; ++c) columnsOf[std::size_t(c)] = weaveColumns.Of(nullptr, weaveOf(c)->GetWidth());
  std::vector<const std::uint8_t*> rowOf(static_cast<std::size_t>(palette));
  std::vector<int> stamp(static_cast<std::size_t>(palette), -1);
  for (int p = 0; p < card.H; ++p) {
    Progress(p, card.H);
    const std::uint8_t* cells = design.Rows()[std::size_t(dh - 1 - card.PickLine[std::size_t(p)])];
    std::uint8_t* out = card.Card->Rows()[std::size_t(card.H - 1 - p)];
    std::uint8_t* preview = card.Preview->Rows()[std::size_t(card.H - 1 - p)];
    const bool empty = card.PickEmpty[std::size_t(p)] != 0;
    for (int x = 0; x < card.W; ++x) {
      const int c = cells[card.EndDesign[std::size_t(x)]];
      preview[x] = std::uint8_t(c);
      if (empty) continue;
      if (stamp[std::size_t(c)] != p) {
        stamp[std::size_t(c)] = p;
        rowOf[std::size_t(c)] = WeaveRowFromBottom(*weaveOf(c), p);
      }
      out[x] = rowOf[std::size_t(c)][columnsOf[std::size_t(c)][x]] != 0 ? CardWeftUp : CardWarpUp;
    }
  }
  InstallCard(card, refresh);
}

bool TJacquardDesign::ComposeColourWeave(int c) {
  auto& d = Doc();
  if (c < 0 || c >= MaxDesignColours) return false;
  ColourWeaves[std::size_t(c)].reset();
  const auto& cw = d.JacquardCellWeaves[std::size_t(c)];
  if (d.CompoundWeaveColours[std::size_t(c)]) {
    if (!WeaveInUse(cw[0][0])) return false;
    auto copy = std::make_shared<TDibImage>();
    if (!copy->Assign(*cw[0][0])) return false;
    ColourWeaves[std::size_t(c)] = std::move(copy);
    return true;
  }
  for (int w = 0; w < std::min(d.JacquardWarpLayers, 16); ++w)
    for (int l = 0; l < std::min(d.JacquardWeftLayers, 16); ++l)
      if (!WeaveInUse(cw[std::size_t(w)][std::size_t(l)])) return false;
  if (!RasterHoldsData(d.DesignPickStrip.get()) || !RasterHoldsData(d.DesignEndStrip.get())) return false;
  const int warpCodes = GetWarpCodeCount(0);
  const int bottom = d.DesignPickStrip->Height() - 1;
  const int latCodes = GetLatCount(bottom);
  if (warpCodes < 1 || latCodes < 1) return false;
  TWeaveLayer layer;
  std::string warpText, weftText;
  for (int i = 0; i < warpCodes; ++i) {
    const int q = GetWarpCode(0, i);
    if (q < 0 || q > 15) return false;
    const int slot = WarpCellIndex(c, q);
    if (slot < 0 || slot > 15 || !layer.AddWarpCode(slot)) return false;
    warpText += char('A' + slot);
  }
  for (int i = 0; i < latCodes; ++i) {
    const int r = GetLatCode(bottom, i);
    if (r < 0 || r > 15) return false;
    const int slot = LatCellIndex(c, r);
    if (slot < 0 || slot > 15 || !layer.AddLatCode(slot)) return false;
    weftText += char('A' + slot);
  }
  if (!layer.SetSequences(warpText, weftText)) return false;
  for (int i = 0; i < 16; ++i) {
    layer.SetWarpColor(i, 0);
    for (int j = 0; j < 16; ++j)
      if (WeaveInUse(cw[std::size_t(i)][std::size_t(j)])) layer.SetWeaveFromDib(i, j, *cw[std::size_t(i)][std::size_t(j)]);
  }
  for (int p = 0; p < latCodes; ++p) layer.SetWeftColor(p, RGBColor(255, 255, 255));
  layer.BuildPalette();
  layer.BuildWeaveIndex();
  if (!layer.ComputeResultSize()) return false;
  TZDataBitMap result;
  layer.AllocateResult(result);
  layer.ComposeResult(result);
  TWeaveLayer::CropToRepeat(result, true);
  auto weave = std::make_shared<TDibImage>();
  if (!ZDataBitmapToDib8(result, *weave)) return false;
  weave->SetGreyPalette();
  ColourWeaves[std::size_t(c)] = std::move(weave);
  return true;
}

const std::vector<std::int32_t>& TJacquardDesign::TCardCellCounters::Vertical(const std::array<std::int32_t, 16>& latTable) {
  auto [it, fresh] = ByLatTable.try_emplace(latTable);
  if (fresh) {
    it->second.assign(std::size_t(Card.H), 0);
    std::array<std::int32_t, 16> counter;
    counter.fill(-1);
    for (int p = 0; p < Card.H; ++p)
      if (!Card.PickEmpty[std::size_t(p)])
        it->second[std::size_t(p)] = ++counter[std::size_t(latTable[std::size_t(Card.PickCode[std::size_t(p)])])];
  }
  return it->second;
}

const std::int32_t* TJacquardDesign::TCardCellCounters::Horizontal(const std::array<std::int32_t, 16>& warpMap) {
  auto [it, fresh] = ByWarpMap.try_emplace(warpMap);
  if (fresh) {
    it->second.resize(std::size_t(Card.W));
    std::array<std::int32_t, 16> counter;
    counter.fill(-1);
    for (int x = 0; x < Card.W; ++x)
      it->second[std::size_t(x)] = ++counter[std::size_t(warpMap[std::size_t(Card.EndWarpCode[std::size_t(x)])])];
  }
  return it->second.data();
}
