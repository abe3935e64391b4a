/*
 * Finds floats, the runs of card points on one side that are longer than a limit, along the ends
 * (columns) and picks (rows) of a weave map, and lists, counts, marks or cuts them. TFloatCard
 * joins the map to the two strips that give each end and pick its yarn code. Listing and counting
 * walk every line twice and keep the runs that finish in the second half, so a run over the repeat
 * boundary is measured whole and taken once. Ends are scanned together row by row, picks singly.
 * Corrections write to the map during the walk, ends before picks, so later steps see earlier
 * cuts.
 */
#include "jacquard/FloatSearch.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/FabricDocument.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

namespace {

// An empty list also counts as all set, so a filter without flags takes everything.
bool AllSet(const std::vector<bool>& flags) {
  return std::all_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

// Codes outside the list, negative ones included, count as not ticked.
bool Ticked(const std::vector<bool>& flags, int code) {
  return code >= 0 && std::size_t(code) < flags.size() && flags[std::size_t(code)];
}

// The remainder of a negative number is negative in C++, hence the second step: -3 with length 10
// gives -3, then 7.
std::int64_t Wrapped(std::int64_t v, std::int64_t length) { return ((v % length) + length) % length; }

// The scans of every end at once, row by row, so that the card is read in
// its own order. Each end reads and changes only its own points, so this
// walks exactly as one end after the other would; handle(end, run) may
// change points of that end. With SecondHalf only the runs that the walk's
// second half ends are handed over. progress(rowsDone, rowsInAll) now and then.
template <bool SecondHalf, class Handle>
void ScanAllEnds(const TFloatCard& card, std::int64_t limit, Handle&& handle,
                 const std::function<void(std::int64_t, std::int64_t)>& progress = {}) {
  const int width = card.Width(), height = card.Height();
  if (width <= 0 || height <= 0) return;
  // Run lengths saturate at 65535; a run that ends is shorter than the card.
  const bool narrow = height < 65535 && limit < 65535;
  // Every end starts as warp with length 0. If its first point is weft, the side turns at once,
  // but a length of 0 exceeds no limit of 0 or more, so no run is reported.
  std::vector<std::uint16_t> length(std::size_t(width) + 16, 0), weft(std::size_t(width) + 16, 0);
  std::vector<std::int32_t> wide(narrow ? 0 : std::size_t(width), 0);
  // One step of end e: v is its point at position n.
  auto step = [&](int e, std::uint8_t v, std::int64_t n, bool take) {
    // All ones or all zeros, the same form as the vector compare below gives, so both paths can
    // share the weft array.
    const std::uint16_t isWeft = v == 255 ? 0xFFFF : 0;
    if (narrow) {
      std::uint16_t& len = length[std::size_t(e)];
      if (isWeft == weft[std::size_t(e)]) {
        if (len < 65535) ++len;
        return;
      }
      // The run is handed over before its length is reset, and n is the position just after it.
      // Weft at positions 2 to 6 with limit 3 is reported at position 7 as length 5, End 7.
      if (take && len > limit) handle(e, TFloatRun{weft[std::size_t(e)] != 0, len, n});
      len = 1;
    } else {
      std::int32_t& len = wide[std::size_t(e)];
      if (isWeft == weft[std::size_t(e)]) {
        ++len;
        return;
      }
      if (take && len > limit) handle(e, TFloatRun{weft[std::size_t(e)] != 0, len, n});
      len = 1;
    }
    weft[std::size_t(e)] = isWeft;
  };
  const std::int64_t steps = 2 * std::int64_t(height);
  for (std::int64_t n = 0; n < steps; ++n) {
    const std::uint8_t* row = card.Row(int(n < height ? n : n - height));
    // With height 8 and weft in rows 6, 7, 0 and 1, the first half sees only a piece of 2 at the
    // start; the whole run lies at positions 6 to 9 and ends at 10, in the second half. An end
    // that never changes side has no ending and is not reported.
    const bool take = !SecondHalf || n >= height;
    int e = 0;
#if defined(__SSE2__)
    if (narrow) {
      // Sixteen ends a step: a lane's run grows while its side stays and
      // starts again at 1 when it turns; a turn of a long run is rare.
      const __m128i one = _mm_set1_epi16(1), lim = _mm_set1_epi16(std::int16_t(std::uint16_t(limit)));
      const __m128i all = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
      for (; e + 16 <= width; e += 16) {
        const __m128i w8 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + e)), all);
        // Pairing each byte with itself widens 0xFF to 0xFFFF and 0 to 0; the first half holds
        // ends e to e + 7, the second the next eight.
        const __m128i halves[2] = {_mm_unpacklo_epi8(w8, w8), _mm_unpackhi_epi8(w8, w8)};
        for (int h = 0; h < 2; ++h) {
          auto* lenAt = reinterpret_cast<__m128i*>(length.data() + e + 8 * h);
          auto* kindAt = reinterpret_cast<__m128i*>(weft.data() + e + 8 * h);
          const __m128i len = _mm_loadu_si128(lenAt), kind = _mm_loadu_si128(kindAt);
          const __m128i same = _mm_cmpeq_epi16(halves[h], kind);
          if (take) {
            // Keeps the old length only in lanes whose side has just turned; the others become 0.
            const __m128i ended = _mm_andnot_si128(same, len);
            // SSE2 has no unsigned 16-bit greater-than, so the limit is subtracted with
            // saturation: with limit 3, a length of 5 leaves 2 and a length of 3 leaves 0. Any
            // lane that is not zero holds a float.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(ended, lim), zero)) != 0xFFFF) {
              alignas(16) std::uint16_t endedLanes[8], kindLanes[8];
              _mm_store_si128(reinterpret_cast<__m128i*>(endedLanes), ended);
              _mm_store_si128(reinterpret_cast<__m128i*>(kindLanes), kind);
              for (int k = 0; k < 8; ++k)
                if (endedLanes[k] > limit) handle(e + 8 * h + k, TFloatRun{kindLanes[k] != 0, endedLanes[k], n});
            }
          }
          // A lane that turned is masked to 0 and so restarts at 1; the saturating add holds a
          // very long run at 65535 instead of wrapping to 0.
          _mm_storeu_si128(lenAt, _mm_adds_epu16(_mm_and_si128(len, same), one));
          _mm_storeu_si128(kindAt, halves[h]);
        }
      }
    }
#endif
    // Takes the ends left over after the groups of sixteen, or all of them when the vector path is
    // not used.
    for (; e < width; ++e) step(e, row[e], n, take);
    if (progress && (n & 255) == 255) progress(n + 1, steps);
  }
  if (progress) progress(steps, steps);
}

// The walk along one card row (a pick), 2 x width positions, point by point:
// the corrections change the points as they go.
template <class Handle>
void ScanPick(const TFloatCard& card, int row, std::int64_t limit, Handle&& handle) {
  const std::uint8_t* p = card.Row(row);
  ScanFloatLine(
      card.Width(), limit, [p](std::int64_t k) { return p[k]; }, handle);
}

// The runs longer than limit along one card row that the second half of its
// walk ends, found on bit masks of the row written twice: the changes of
// side, and the points whose last limit + 1 points are all on one side.
class TLongRunFinder {
 public:
  template <class Handle>
  void Find(const std::uint8_t* p, int w, std::int64_t limit, Handle&& handle) {
    const std::int64_t n = 2 * std::int64_t(w);
    // One bit for each of the n positions, rounded up to whole words.
    const std::size_t words = std::size_t((n + 63) / 64);
    side_.assign(words, 0);
    for (int k = 0; k < w;) {
      std::uint32_t bits = 0;
      int count = std::min(16, w - k);
#if defined(__SSE2__)
      if (count == 16)
        bits = std::uint32_t(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), _mm_set1_epi8(-1))));
      else
#endif
        for (int i = 0; i < count; ++i) bits |= std::uint32_t(p[k + i] == 255) << i;
      // Each group goes in at k and again at k + w, which writes the row twice. With w = 20, the
      // last four points land at 16 and at 36.
      OrBits(k, bits);
      OrBits(std::int64_t(k) + w, bits);
      k += count;
    }
    // A change of side at every point that differs from the one before; the
    // walk starts a run at 0 and leaves the run open at its end.
    change_.resize(words);
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < words; ++j) {
      // Bit k is set when point k differs from point k - 1; the carry brings the last point of the
      // previous word into bit 0 of this one.
      change_[j] = side_[j] ^ (side_[j] << 1 | carry);
      carry = side_[j] >> 63;
    }
    // The first point always starts a run, and PreviousSet relies on this bit to stop.
    change_[0] |= 1;
    const int tail = int(n % 64);
    if (tail) change_[words - 1] &= (std::uint64_t(1) << tail) - 1;
    // Points whose last limit + 1 points lie on one side.
    long_.resize(words);
    // A clear change bit means that a point lies on the same side as its predecessor, so this
    // already covers one step back.
    for (std::size_t j = 0; j < words; ++j) long_[j] = ~change_[j];
    if (tail) long_[words - 1] &= (std::uint64_t(1) << tail) - 1;
    // Doubles the steps covered until there are exactly limit of them. For limit 5 the shifts are
    // 1, 2 and 1, covering 2, 4 and 5 steps, so long limits need few passes.
    for (std::int64_t have = 1; have < limit;) {
      const std::int64_t by = std::min(have, limit - have);
      ShiftUpAnd(long_, by);
      have += by;
    }
    for (std::int64_t from = 0;;) {
      const std::int64_t k = NextSet(long_, from, n);
      if (k < 0) return;
      // The first long point of a run lies limit points after its start. With limit 3 and a run at
      // 4 to 8, k is 7, the start is found at 4, the next change at 9, and the length is 5.
      const std::int64_t start = PreviousSet(change_, k - limit), end = NextSet(change_, k + 1, n);
      if (end < 0) return;  // open to the end of the walk
      if (end >= w) handle(TFloatRun{Bit(side_, start), end - start, end});
      // Skips the other long points of the same run, so it is handled once.
      from = end;
    }
  }

 private:
  void OrBits(std::int64_t at, std::uint32_t bits) {
    const std::size_t j = std::size_t(at / 64);
    const int b = int(at % 64);
    side_[j] |= std::uint64_t(bits) << b;
    // Sixteen bits placed above bit 48 spill into the next word. At bit 60, four stay here and the
    // remaining twelve move on.
    if (b > 48 && j + 1 < side_.size()) side_[j + 1] |= std::uint64_t(bits) >> (64 - b);
  }
  static bool Bit(const std::vector<std::uint64_t>& m, std::int64_t k) {
    return (m[std::size_t(k / 64)] >> (k % 64)) & 1;
  }
  // m[k] &= m[k - by] for every k (bits below by see zeros).
  static void ShiftUpAnd(std::vector<std::uint64_t>& m, std::int64_t by) {
    const std::int64_t q = by / 64;
    const int b = int(by % 64);
    // Goes from the top word down, because each word reads only itself and lower ones, which must
    // still hold their old values.
    for (std::int64_t j = std::int64_t(m.size()) - 1; j >= 0; --j) {
      const std::uint64_t lo = j - q >= 0 ? m[std::size_t(j - q)] : 0;
      const std::uint64_t lower = j - q - 1 >= 0 ? m[std::size_t(j - q - 1)] : 0;
      // A shift by 64 is undefined, so whole-word moves, where b is 0, take the lower word out of
      // the expression.
      m[std::size_t(j)] &= b ? (lo << b | lower >> (64 - b)) : lo;
    }
  }
  static std::int64_t NextSet(const std::vector<std::uint64_t>& m, std::int64_t from, std::int64_t n) {
    if (from >= n) return -1;
    std::size_t j = std::size_t(from / 64);
    // Clears the bits below from in the first word; later words are searched whole.
    std::uint64_t word = m[j] & (~std::uint64_t(0) << (from % 64));
    while (!word) {
      if (++j == m.size()) return -1;
      word = m[j];
    }
    // The loop ends only on a word with a bit set, as __builtin_ctzll requires. A hit at n or
    // beyond is outside the walk and counts as none.
    const std::int64_t k = std::int64_t(j) * 64 + __builtin_ctzll(word);
    return k < n ? k : -1;
  }
  // The last set bit at or below at; bit 0 of the changes is always set.
  static std::int64_t PreviousSet(const std::vector<std::uint64_t>& m, std::int64_t at) {
    std::int64_t j = at / 64;
    const int b = int(at % 64);
    // Keeps bits 0 to b, for b = 2 the mask 7. The downward loop that follows has no lower bound
    // of its own and needs a set bit somewhere at or below the position.
    std::uint64_t word = m[std::size_t(j)] & (b == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << b) - 1);
    while (!word) word = m[std::size_t(--j)];
    return j * 64 + 63 - __builtin_clzll(word);
  }

  // Kept between calls so that searching row after row can reuse the storage; Find refills all
  // three each time.
  std::vector<std::uint64_t> side_, change_, long_;
};

// An open-addressing hash set of (end, row) keys; no key is all ones.
class TPairSet {
 public:
  // The table takes the next power of two that is at least twice expected and never grows. 100
  // keys get 256 slots and a shift of 56. Inserting no more than expected leaves half the slots
  // free, and a free slot is what ends a probe.
  explicit TPairSet(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, Empty);
    shift_ = 64 - __builtin_ctzll(size);
  }
  // Steps to the next slot on a collision, wrapping at the end of the table; returns false when
  // the key is already there.
  bool Insert(std::uint64_t key) {
    for (std::size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == Empty) {
        slots_[i] = key;
        return true;
      }
    }
  }
  bool Contains(std::uint64_t key) const {
    for (std::size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == Empty) return false;
    }
  }

 private:
  static constexpr std::uint64_t Empty = ~std::uint64_t(0);
  // Uses the top bits of the product, as many as the table size needs, so the result is always a
  // valid index.
  std::size_t Slot(std::uint64_t key) const { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  std::vector<std::uint64_t> slots_;
  int shift_ = 60;
};

std::uint64_t Key(std::int32_t end, std::int32_t row) {
  // The row goes through an unsigned 32-bit type so that it cannot spread into the upper half,
  // which holds the end.
  return std::uint64_t(std::uint32_t(end)) << 32 | std::uint32_t(row);
}

// The strips and the card meet at the card's size.
bool StripsFit(const TZBitmap* map, const TZBitmap* pickStrip, const TZBitmap* endStrip) {
  // All three must be 8-bit because points and codes are read as single bytes. Only the shared
  // dimension has to match: pick strip height and end strip width.
  return RasterHoldsData(map) && RasterHoldsData(pickStrip) && RasterHoldsData(endStrip) &&
         map->PixelFormat() == pf8bit && pickStrip->PixelFormat() == pf8bit && endStrip->PixelFormat() == pf8bit &&
         pickStrip->Height() == map->Height() && endStrip->Width() == map->Width();
}

std::uint8_t Opposite(const TFloatRun& run) { return run.WeftUp ? CardWarpUp : CardWeftUp; }

// Worked out once, so a reported run needs no strip lookup. Unlike TFloatFilter, a correction
// takes nothing when the tick list is empty.
std::vector<std::uint8_t> TickedEnds(const TFloatCard& card, const std::vector<bool>& warp) {
  std::vector<std::uint8_t> taken(static_cast<std::size_t>(card.Width()));
  for (int e = 0; e < card.Width(); ++e) taken[std::size_t(e)] = Ticked(warp, card.WarpCode(e));
  return taken;
}

// One pass of a correction: onEnd(end, run) on the floats of the taken ends,
// then onPick(r, row, run) on those of the ticked picks; the progress counts
// the ends, then the picks.
template <class OnEnd, class OnPick>
void CorrectTickedFloats(TFloatCard& card, const TFloatCorrection& c, const std::vector<std::uint8_t>& taken,
                         const TFloatCorrectionHooks& hooks, OnEnd&& onEnd, OnPick&& onPick) {
  const int W = card.Width(), H = card.Height();
  // Runs from both halves are taken here. What the first half cuts is read again, already changed,
  // in the second.
  ScanAllEnds<false>(
      card, c.Hauteur,
      [&](int e, const TFloatRun& run) {
        if (taken[std::size_t(e)]) onEnd(e, run);
      },
      [&](std::int64_t done, std::int64_t all) {
        // The scan counts 2 x H rows, which are scaled to the W steps set aside for the ends; the
        // picks then count on from W.
        if (hooks.Progress) hooks.Progress(int(done * W / all), W + H);
      });
  for (int r = 0; r < H; ++r) {
    // Picks are read after all ends are done, so they are measured on the card as the end
    // corrections left it.
    if (!card.EmptyPick(r) && Ticked(c.Weft, card.WeftCode(r))) {
      std::uint8_t* row = card.MutableRow(r);
      ScanPick(card, r, c.Largeur, [&](const TFloatRun& run) { onPick(r, row, run); });
    }
    if (hooks.Progress) hooks.Progress(W + r + 1, W + H);
  }
}

}  // namespace

// When the rasters do not fit together the members keep their defaults, and the searches and
// corrections leave early through HoldsData. The card only points at the rasters and does not own
// them, so they must outlive it.
TFloatCard::TFloatCard(TZBitmap* map, const TZBitmap* pickStrip, const TZBitmap* endStrip) {
  if (!StripsFit(map, pickStrip, endStrip)) return;
  map_ = map;
  pickStrip_ = pickStrip;
  endStrip_ = endStrip;
  width_ = map->Width();
  height_ = map->Height();
}

// The document keeps ownership; a card made before its maps are replaced still points at the old
// ones.
TFloatCard::TFloatCard(TFabricDocument& doc)
    : TFloatCard(doc.FinalWeaveMap.get(), doc.FinalWeavePickStrip.get(), doc.FinalWeaveEndStrip.get()) {}

std::uint8_t TFloatCard::At(int end, int row) const { return map_->GetByte(end, row); }
void TFloatCard::Set(int end, int row, std::uint8_t value) { map_->SetByte(end, row, value); }
const std::uint8_t* TFloatCard::Row(int row) const { return map_->Rows()[std::size_t(row)]; }
std::uint8_t* TFloatCard::MutableRow(int row) { return map_->Rows()[std::size_t(row)]; }
int TFloatCard::WarpCode(int end) const { return endStrip_->GetByte(end, 0); }
bool TFloatCard::EmptyPick(int row) const { return pickStrip_->GetByte(0, row) == EmptyPickCode; }
// Weft codes are stored from 16 up: byte 18 is code 2. A byte below 16 gives a negative code,
// which matches no tick.
int TFloatCard::WeftCode(int row) const { return int(pickStrip_->GetByte(0, row)) - 16; }

// Gives the highest code plus one, not the number of different codes: codes 0 and 3 give 4, enough
// to index an array by code.
int TFloatCard::WarpCodeCount() const {
  int most = -1;
  for (int e = 0; e < width_; ++e) most = std::max(most, WarpCode(e));
  return most + 1;
}

// Counts in the same way but passes over empty picks, whose strip byte is no yarn code; with
// nothing left the result is 0.
int TFloatCard::WeftCodeCount() const {
  int most = -1;
  for (int r = 0; r < height_; ++r)
    if (!EmptyPick(r)) most = std::max(most, WeftCode(r));
  return most + 1;
}

// When all flags are set the code is not looked at, so ends with codes beyond the list are taken
// too.
bool TFloatFilter::TakesEnd(int warpCode) const { return AllSet(Warp) || Ticked(Warp, warpCode); }
bool TFloatFilter::TakesPick(int weftCode) const { return AllSet(Weft) || Ticked(Weft, weftCode); }

std::vector<std::uint32_t> BuildFloatMarks(const TFloatCard& card, const TFloatFilter& filter, int e0, int p0, int vw,
                                           int vh, int hl, int wl) {
  std::vector<std::uint32_t> marks(std::size_t(std::max(vw, 0)) * std::size_t(std::max(vh, 0)), 0);
  if (!card.HoldsData() || vw <= 0 || vh <= 0) return marks;
  const int W = card.Width(), H = card.Height();
  // p0 counts from the bottom of the card. With H = 100, vh = 20 and p0 = 0, the view shows card
  // rows 80 to 99.
  const int s = H - vh - p0;  // card row of the view's top row
  auto paint = [&](int q, int d, std::uint32_t colour) {
    if (q >= 0 && q < vw && d >= 0 && d < vh) marks[std::size_t(d) * std::size_t(vw) + std::size_t(q)] = colour;
  };
  // A run of [first, last] along the walk, painted when longer than the limit.
  auto walk = [](int from, int to, int limit, auto&& value, auto&& painter) {
    int start = from;
    for (int k = from; k <= to + 1; ++k) {
      // One step past the last point closes the final run; testing k > to first keeps value from
      // being asked for a point outside the range.
      const bool ends = k > to || (value(k) == 255) != (value(start) == 255);
      if (!ends) continue;
      if (k - start > limit) painter(start, k - 1, value(start) == 255);
      start = k;
    }
  };
  const bool everyEnd = AllSet(filter.Warp), everyPick = AllSet(filter.Weft);
  for (int q = 0; q < vw; ++q) {
    const int e = e0 + q;
    if (e < 0 || e >= W || (!everyEnd && !Ticked(filter.Warp, card.WarpCode(e)))) continue;
    // The range reaches hl points beyond the view on both sides. A float with any visible point
    // then has more than hl points in range, so it is recognised though only part of it shows. The
    // range stops at the card's edges.
    walk(
        std::max(s - hl, 0), std::min(s + vh - 1 + hl, H - 1), hl, [&](int r) { return card.At(e, r); },
        [&](int first, int last, bool weftUp) {
          for (int r = std::max(first, s); r <= std::min(last, s + vh - 1); ++r)
            paint(q, r - s, weftUp ? EndWeftFloatMark : EndWarpFloatMark);
        });
  }
  // Picks are painted after ends, so where two floats cross, the pick's mark remains.
  for (int d = 0; d < vh; ++d) {
    const int r = s + d;
    if (r < 0 || r >= H || card.EmptyPick(r) || (!everyPick && !Ticked(filter.Weft, card.WeftCode(r)))) continue;
    const std::uint8_t* row = card.Row(r);
    walk(
        std::max(e0 - wl, 0), std::min(e0 + vw - 1 + wl, W - 1), wl, [row](int e) { return row[e]; },
        [&](int first, int last, bool weftUp) {
          for (int e = std::max(first, e0); e <= std::min(last, e0 + vw - 1); ++e)
            paint(e - e0, d, weftUp ? PickWeftFloatMark : PickWarpFloatMark);
        });
  }
  return marks;
}

std::vector<TFloatPos> FindAllFloats(const TFloatCard& card, int hl, int wl, const TFloatFilter& filter,
                                     const std::function<void(int, int)>& progress) {
  std::vector<TFloatPos> floats;
  if (!card.HoldsData()) return floats;
  const int W = card.Width(), H = card.Height();
  const int steps = W + H;
  std::vector<std::uint8_t> taken(static_cast<std::size_t>(W));
  for (int e = 0; e < W; ++e) taken[std::size_t(e)] = filter.TakesEnd(card.WarpCode(e));

  // Along the ends: found row by row, then listed end by end, each end's
  // floats in the order of its walk.
  std::vector<TFloatPos> found;
  found.reserve(std::size_t(W) * 4);
  ScanAllEnds<true>(
      card, hl,
      [&](int e, const TFloatRun& run) {
        if (taken[std::size_t(e)]) found.push_back({e, std::int32_t(FloatMiddle(run, H))});
      },
      [&](std::int64_t done, std::int64_t all) {
        if (progress) progress(int(done * W / all), steps);
      });
  // Counting sort by end: counts are stored one place up and then summed, so first[e] is where end
  // e begins. With 2, 0 and 1 floats on ends 0 to 2, first becomes 0, 2, 2, 3.
  std::vector<std::int32_t> first(std::size_t(W) + 1, 0);
  for (const auto& f : found) ++first[std::size_t(f.End) + 1];
  for (int e = 0; e < W; ++e) first[std::size_t(e) + 1] += first[std::size_t(e)];
  // Room for as many floats along the picks: the list rarely has to move.
  floats.reserve(2 * found.size() + std::size_t(H));
  floats.resize(found.size());
  // first[e] moves on as a write position, which keeps each end's floats in the order found.
  for (const auto& f : found) floats[std::size_t(first[std::size_t(f.End)]++)] = f;
  found = {};
  // The ends' floats differ from each other, and so do the picks'; a pick's
  // float whose middle is an end's float's is the one a pair can repeat.
  TPairSet listed(floats.size());
  for (const auto& f : floats) listed.Insert(Key(f.End, f.Row));

  TLongRunFinder runs;
  for (int r = 0; r < H; ++r) {
    if (!card.EmptyPick(r) && filter.TakesPick(card.WeftCode(r)))
      runs.Find(card.Row(r), W, wl, [&](const TFloatRun& run) {
        const auto e = std::int32_t(FloatMiddle(run, W));
        if (!listed.Contains(Key(e, r))) floats.push_back({e, r});
      });
    if (progress) progress(W + r + 1, steps);
  }
  return floats;
}

// Visits the lines in the same order as FindAllFloats, but point by point and with each new float
// compared with the whole list, so its time grows with the square of the number found.
std::vector<TFloatPos> FindAllFloatsByListScan(const TFloatCard& card, int hl, int wl, const TFloatFilter& filter) {
  std::vector<TFloatPos> floats;
  if (!card.HoldsData()) return floats;
  const int W = card.Width(), H = card.Height();
  auto add = [&floats](TFloatPos p) {
    if (std::find(floats.begin(), floats.end(), p) == floats.end()) floats.push_back(p);
  };
  for (int e = 0; e < W; ++e) {
    if (!filter.TakesEnd(card.WarpCode(e))) continue;
    ScanFloatLine(
        H, hl, [&](std::int64_t k) { return card.At(e, int(k)); },
        [&](const TFloatRun& run) {
          // Runs ending in the first half come round again in the second and would be repeats.
          if (run.End >= H) add({e, std::int32_t(FloatMiddle(run, H))});
        });
  }
  for (int r = 0; r < H; ++r) {
    if (card.EmptyPick(r) || !filter.TakesPick(card.WeftCode(r))) continue;
    ScanFloatLine(
        W, wl, [&](std::int64_t k) { return card.At(int(k), r); },
        [&](const TFloatRun& run) {
          if (run.End >= W) add({std::int32_t(FloatMiddle(run, W)), r});
        });
  }
  return floats;
}

TFloatCounts CountFloats(const TFloatCard& card, int hl, int wl) {
  TFloatCounts c;
  if (!card.HoldsData()) return c;
  const int W = card.Width(), H = card.Height();
  c.WarpFace.assign(std::size_t(card.WarpCodeCount()), 0);
  // Copies the zeroed array to give both sides the same length.
  c.WarpBack = c.WarpFace;
  c.WeftFace.assign(std::size_t(std::max(card.WeftCodeCount(), 0)), 0);
  c.WeftBack = c.WeftFace;
  ScanAllEnds<true>(card, hl, [&](int e, const TFloatRun& run) {
    const auto code = std::size_t(card.WarpCode(e));
    // On an end, a weft-up run lies on the back of the warp; on a pick below it is the face of the
    // weft. A crossing that FindAllFloats lists once is counted in both places here.
    ++(run.WeftUp ? c.WarpBack : c.WarpFace)[code];
  });
  TLongRunFinder runs;
  for (int r = 0; r < H; ++r) {
    const int code = card.WeftCode(r);
    // A negative code would index outside the arrays.
    if (card.EmptyPick(r) || code < 0) continue;
    runs.Find(card.Row(r), W, wl,
              [&](const TFloatRun& run) { ++(run.WeftUp ? c.WeftFace : c.WeftBack)[std::size_t(code)]; });
  }
  return c;
}

void TFloatNavigation::SetFloats(std::vector<TFloatPos> floats) {
  // The list changes first, then the position, then the label, which is built from both.
  floats_ = std::move(floats);
  current_ = 0;
  Relabel();
}

std::optional<TFloatPos> TFloatNavigation::CurrentFloat() const {
  // An empty list has position 0 but no float, so the upper test is needed as well.
  if (current_ < 0 || current_ >= Count()) return std::nullopt;
  return floats_[std::size_t(current_)];
}

void TFloatNavigation::First() {
  current_ = 0;
  Relabel();
}

void TFloatNavigation::Previous() {
  if (PreviousEnabled()) --current_;
  Relabel();
}

void TFloatNavigation::Next() {
  if (NextEnabled()) ++current_;
  Relabel();
}

void TFloatNavigation::Last() {
  // Keeps the position at 0 for an empty list, where Count() - 1 would be -1.
  current_ = std::max(Count() - 1, 0);
  Relabel();
}

void TFloatNavigation::Relabel() {
  // The position counts from 0 and the label from 1: position 2 of 12 floats reads "3/12".
  label_ = Count() == 0 ? "0/0" : std::to_string(current_ + 1) + "/" + std::to_string(Count());
}

TCardViewOffsets CentreOnFloat(const TFloatPos& pos, int cardHeight, int viewColumns, int viewRows) {
  // Turns a row counted from the top into an offset from the bottom. Row 30 of 100 with 20 view
  // rows gives 100 - 30 - 10 - 1 = 59. Near an edge an offset can be negative: end 3 with 20
  // columns gives -7.
  return {pos.End - viewColumns / 2, cardHeight - pos.Row - viewRows / 2 - 1};
}

TDesignPreview::TDesignPreview(const TZBitmap* preview, int cardWidth, int cardHeight) {
  // The preview must match the card point for point, since both are read at the same end and row.
  if (!RasterHoldsData(preview) || preview->Width() != cardWidth || preview->Height() != cardHeight) return;
  if (preview->PixelFormat() != pf8bit && preview->PixelFormat() != pf24bit) return;
  map_ = preview;
  indexed_ = preview->PixelFormat() == pf8bit;
}

std::uint32_t TDesignPreview::Colour(int end, int row) const {
  const std::uint8_t* p = map_->Rows()[std::size_t(row)];
  // An indexed preview gives the palette index, a 24-bit one its three bytes packed together. The
  // two kinds of value are not comparable, but within one preview equal values mean equal colours.
  if (indexed_) return p[end];
  p += 3 * std::size_t(end);
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

TFloatCorrectionResult CorrectFloatsAtCentre(TFloatCard& card, const TDesignPreview& preview, const TFloatCorrection& c,
                                             const TFloatCorrectionHooks& hooks) {
  TFloatCorrectionResult result;
  if (!card.HoldsData()) return result;
  const bool protecting = std::any_of(c.Protected.begin(), c.Protected.end(), [](bool b) { return b; });
  // Protection cannot be checked without a preview, so the card is left untouched and a message is
  // returned.
  if (protecting && !preview.HoldsData()) {
    result.Message = "IDS_6";
    return result;
  }
  const int W = card.Width(), H = card.Height();
  const auto taken = TickedEnds(card, c.Warp);
  auto isProtected = [&](int end, int row) {
    // Protection is given by palette index, so it applies with an indexed preview only.
    return protecting && preview.Indexed() && Ticked(c.Protected, int(preview.Colour(end, row)));
  };
  // Cutting a float on an end can lengthen one on a pick, and the reverse, so passes repeat until
  // one changes nothing.
  for (;;) {
    bool changed = false;
    CorrectTickedFloats(
        card, c, taken, hooks,
        [&](int e, const TFloatRun& run) {
          const int m = int(FloatMiddle(run, H));
          // A protected middle leaves the float whole and does not count as a change, so it cannot
          // keep the loop going.
          if (isProtected(e, m)) return;
          card.Set(e, m, Opposite(run));
          changed = true;
        },
        [&](int r, std::uint8_t* row, const TFloatRun& run) {
          const int m = int(FloatMiddle(run, W));
          if (isProtected(m, r)) return;
          row[m] = Opposite(run);
          changed = true;
        });
    result.Changed = result.Changed || changed;
    if (!changed) break;
    // The cuts may never settle, so the number of repeats is bounded; the changes made so far stay
    // in the card.
    if (result.RepeatPasses >= MaxFloatRepeatPasses) {
      result.Message = "IDS_2";
      break;
    }
    ++result.RepeatPasses;
    // The hook gets the number of the pass about to start, 2 for the first repeat.
    if (hooks.RepeatPass) hooks.RepeatPass(result.RepeatPasses + 1);
  }
  return result;
}

TFloatCorrectionResult CorrectFloatsAtColourChange(TFloatCard& card, const TDesignPreview& preview,
                                                   const TFloatCorrection& c, const TFloatCorrectionHooks& hooks) {
  TFloatCorrectionResult result;
  if (!card.HoldsData()) return result;
  // Here the preview decides where to cut, so it is needed even when nothing is protected.
  if (!preview.HoldsData()) {
    result.Message = "IDS_3";
    return result;
  }
  const int W = card.Width(), H = card.Height();
  const auto taken = TickedEnds(card, c.Warp);
  // Cuts the run that ended before position n wherever the design changes
  // colour along it; a run across the repeat boundary is left.
  auto cut = [&](const TFloatRun& run, std::int64_t length, auto&& colour, auto&& set) {
    const std::int64_t s = Wrapped(run.End - run.Length, length), e = Wrapped(run.End, length);
    // With length 10, a run of 5 ending at 12 starts at 7 and wraps to 2; the start then lies
    // after the end and the run is passed over.
    if (s > e) return;
    std::uint32_t reference = colour(s);
    for (std::int64_t j = s; j <= e; ++j) {
      const std::uint32_t here = colour(j);
      if (here == reference) continue;
      // Each new colour becomes the reference, so only its first point is turned. A run at 4 to 9
      // with colours a a a b b b is cut at 7.
      reference = here;
      set(j, Opposite(run));
      result.Changed = true;
    }
  };
  // One pass is made, without repeats: the places to cut come from the design and not from the
  // float's length.
  CorrectTickedFloats(
      card, c, taken, hooks,
      [&](int end, const TFloatRun& run) {
        cut(
            run, H, [&](std::int64_t j) { return preview.Colour(end, int(j)); },
            [&](std::int64_t j, std::uint8_t v) { card.Set(end, int(j), v); });
      },
      [&](int r, std::uint8_t* row, const TFloatRun& run) {
        cut(
            run, W, [&](std::int64_t j) { return preview.Colour(int(j), r); },
            [&](std::int64_t j, std::uint8_t v) { row[j] = v; });
      });
  return result;
}
