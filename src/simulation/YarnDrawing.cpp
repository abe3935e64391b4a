// Yarn and float drawing. Pieces are cut from the scaled yarn pictures with a
// nearest-neighbour stretch; only the pictures' opaque pixels (their outline)
// are copied, so the background and the other yarns show between them.
#include "simulation/YarnDrawing.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"
#include "simulation/BandWorkers.h"
#include "simulation/CrossingComposition.h"

namespace {

// The code below addresses pixels as four bytes or one 32-bit word, so a picture has to pass this
// test before its rows are read.
bool Usable(const TDibImage* p) { return p && p->IsValid() && p->GetBitCount() == 32; }

std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A W x H 32-bit copy of the source rectangle, every pixel taken (alpha too).
bool StretchPiece(TDibImage& piece, const TDibImage& src, int sx, int sy, int sw, int sh, int w, int h) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || !CreateDib32(piece, w, h)) return false;
  const int srcW = src.GetWidth(), srcH = src.GetHeight();
  for (int y = 0; y < h; ++y) {
    // Rows are sampled by rounding down: 2 source rows stretched to 4 are read as 0, 0, 1, 1. The
    // product is taken in 64 bits so that large sizes do not overflow. Rows and columns outside
    // the source become 0, whose alpha of 0 makes the later blit skip them.
    const std::int64_t syy = sy + std::int64_t(y) * sh / h;
    auto* d = reinterpret_cast<std::uint32_t*>(piece.GetScanLine(y));
    if (syy < 0 || syy >= srcH) {
      std::fill_n(d, w, 0u);
      continue;
    }
    const auto* s = reinterpret_cast<const std::uint32_t*>(src.GetScanLine(int(syy)));
    for (int x = 0; x < w; ++x) {
      const std::int64_t sxx = sx + std::int64_t(x) * sw / w;
      d[x] = (sxx < 0 || sxx >= srcW) ? 0u : s[sxx];
    }
  }
  return true;
}

std::uint8_t& Lightness(TDibImage& p, int x, int y) { return p.GetScanLine(y)[4 * x]; }
std::uint8_t& Alpha(TDibImage& p, int x, int y) { return p.GetScanLine(y)[4 * x + 3]; }

}  // namespace

namespace {
// Out-of-range indexes give the fallback instead of failing. For colours that is 255, which the
// drawing loops skip as no yarn; for the random offsets it is 100, a percentage that leaves the
// size unchanged.
template <class T>
T Entry(std::span<const T> s, std::int64_t i, T fallback) {
  return (i < 0 || i >= std::int64_t(s.size())) ? fallback : s[std::size_t(i)];
}
}  // namespace

std::uint8_t TYarnDrawInputs::PickColour(std::int64_t p) const { return Entry<std::uint8_t>(PickColourBytes, p, 255); }
std::uint8_t TYarnDrawInputs::EndColour(std::int64_t e) const { return Entry<std::uint8_t>(EndColourBytes, e, 255); }
std::int32_t TYarnDrawInputs::PickRandom(std::int64_t p) const { return Entry<std::int32_t>(PickRandomOffsets, p, 100); }
std::int32_t TYarnDrawInputs::EndRandom(std::int64_t e) const { return Entry<std::int32_t>(EndRandomOffsets, e, 100); }
// The shorter of the two lists sets the limit, so an index below it is valid in the placements and
// the slots alike.
std::int64_t TYarnDrawInputs::PickLimit() const {
  return std::int64_t(std::min(PickPlacements.size(), PickSlots.size()));
}
std::int64_t TYarnDrawInputs::EndLimit() const { return std::int64_t(std::min(EndPlacements.size(), EndSlots.size())); }

// The result borrows from the run: the picture pointers, the crossing matrix and the towel flags
// all refer to the run's own data. The run must outlive the inputs, and its pictures must not be
// replaced while they are in use.
TYarnDrawInputs YarnDrawInputsOf(const TSimulationContext& run) {
  const TSimulationState& s = run.State;
  const TSimulationFabric& f = run.Fabric;
  TYarnDrawInputs in;
  for (std::size_t c = 0; c < s.ScaledWarpPictures.size() && c < in.WarpPictures.size(); ++c) {
    in.WarpPictures[c] = s.ScaledWarpPictures[c].get();
    in.WeftPictures[c] = s.ScaledWeftPictures[c].get();
    in.WarpOverhang1[c] = s.ScaledWarpOverhangPictures1[c].get();
    in.WarpOverhang2[c] = s.ScaledWarpOverhangPictures2[c].get();
    in.WeftOverhang1[c] = s.ScaledWeftOverhangPictures1[c].get();
    in.WeftOverhang2[c] = s.ScaledWeftOverhangPictures2[c].get();
  }
  // The set-up scales overhang pictures only for the yarns with the flag.
  for (std::size_t c = 0; c < s.ScaledWarpOverhangPictures1.size() && c < in.WarpOverhangFlags.size(); ++c) {
    in.WarpOverhangFlags[c] = s.ScaledWarpOverhangPictures1[c] || s.ScaledWarpOverhangPictures2[c];
    in.WeftOverhangFlags[c] = s.ScaledWeftOverhangPictures1[c] || s.ScaledWeftOverhangPictures2[c];
  }
  in.WarpOverhangYarns = s.WarpOverhangYarns;
  in.WeftOverhangYarns = s.WeftOverhangYarns;
  in.PickPlacements = s.PickPlacements;
  in.EndPlacements = s.EndPlacements;
  in.PickSlots = s.PickSlots;
  in.EndSlots = s.EndSlots;
  in.PickRandomOffsets = s.PickRandomOffsets;
  in.EndRandomOffsets = s.EndRandomOffsets;
  in.PickColourBytes = s.PickColourBytes;
  in.EndColourBytes = s.EndColourBytes;
  in.RenderedPickCount = s.RenderedPickCount;
  in.RenderedEndCount = s.RenderedEndCount;
  in.Crossing = &s.CrossingMatrix;
  const TFabricOptions& o = run.Settings.Effects;
  in.GonflementMode = o.SwellingMode;
  in.GonflementFactor = o.SwellingFactor;
  in.TexturedFloats = o.TexturedShortFloats;
  in.RoundFloatEnds = s.RoundFloatEnds;
  in.TowelMode = f.TowelMode;
  // The span covers exactly one repeat, because DrawWeftFloats wraps the pick index by the span's
  // size. A repeat of 0 leaves it empty, which is tested there before the division.
  if (f.TowelPickFlagsRepeat > 0)
    in.TowelPickFlags = std::span<const std::uint8_t>(f.TowelPickFlags.data(),
                                                      std::size_t(std::min(f.TowelPickFlagsRepeat, MaxSequenceEntries)));
  in.StartPick = s.StartPick;
  return in;
}

// --- crossing tests ----------------------------------------------------------

namespace {
// End 0 has no left neighbour and stands in for its own, which keeps the index from going
// negative.
std::int32_t Left(std::int32_t e) { return e > 0 ? e - 1 : 0; }
}  // namespace

// A crossing of 0 has the warp on top. Without textured floats it counts when the pick before or
// after is 0 too. Past that test both of those picks are known to be non-zero, so a single warp
// point is decided by the ends on either side, which must both show weft. At end 0 the left
// neighbour is the crossing itself, so a single point there does not count.
bool WarpFloatAt(const TCrossingMatrix& m, bool texturedFloats, std::int32_t p, std::int32_t e) {
  if (m.At(p, e) != 0) return false;
  if (texturedFloats) return true;
  if (m.At(p - 1, e) == 0 || m.At(p + 1, e) == 0) return true;
  return m.At(p - 1, e) && m.At(p, Left(e)) && m.At(p, e + 1) && m.At(p + 1, e);
}

// The mirror of WarpFloatAt, with the run sought across the ends instead of down the picks. A
// single weft point counts only with warp on top on all four sides. At end 0 the left neighbour is
// the crossing itself, so every weft crossing there counts as a float.
bool WeftFloatAt(const TCrossingMatrix& m, bool texturedFloats, std::int32_t p, std::int32_t e) {
  if (m.At(p, e) == 0) return false;
  if (texturedFloats) return true;
  if (m.At(p, Left(e)) != 0 || m.At(p, e + 1) != 0) return true;
  return !m.At(p - 1, e) && !m.At(p, Left(e)) && !m.At(p, e + 1) && !m.At(p + 1, e);
}

// Stricter than WarpFloatAt: the neighbouring end must have the warp on top for at least two picks
// running, whatever the textured setting. DrawWeftFloatPiece uses it to find where a swollen warp
// float narrows the weft piece.
bool NextEndWarpFloat(const TCrossingMatrix& m, std::int32_t p, std::int32_t e) {
  const std::int32_t f = e + 1;
  return m.At(p, f) == 0 && (m.At(p - 1, f) == 0 || m.At(p + 1, f) == 0);
}

bool PrevEndWarpFloat(const TCrossingMatrix& m, std::int32_t p, std::int32_t e) {
  const std::int32_t f = Left(e);
  return m.At(p, f) == 0 && (m.At(p - 1, f) == 0 || m.At(p + 1, f) == 0);
}

// --- piece finishers ----------------------------------------------------------

void ShadeWarpFloatEnds(TDibImage& piece) {
  if (!Usable(&piece)) return;
  const int W = piece.GetWidth(), H = piece.GetHeight();
  // Pieces under three rows would make n zero, and n divides the shading below. Pieces of three
  // columns or fewer are too narrow to be given a point.
  if (H / 3 == 0 || W <= 3 || H <= 2) return;
  const int n = std::min(H / 3, 20);
  const int mid = W / 2;
  for (int y = 0; y <= n && y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // The top end is lightened, fading over n rows: with H = 30, n is 10, row 0 gains 15, row 5
      // gains 7 and row 10 nothing. The outline is a point that opens by two columns a side per
      // row: row 0 keeps only the middle column, row 3 keeps mid - 6 to mid + 6.
      Lightness(piece, x, y) = ClampByte(Lightness(piece, x, y) + (n - y) * 15 / n);
      if (x < mid - 2 * y || x > mid + 2 * y) Alpha(piece, x, y) = 0;
    }
  }
  for (int y = std::max(H - n - 1, 0); y < H; ++y) {
    const int fromBottom = H - 1 - y;
    for (int x = 0; x < W; ++x) {
      // The bottom end mirrors the outline but is darkened: with H = 30 the shading starts at row
      // 19 with 0 and reaches 15 on row 29. Light above and dark below make the float look raised.
      Lightness(piece, x, y) = ClampByte(Lightness(piece, x, y) - (y - (H - n - 1)) * 15 / n);
      if (x < mid - 2 * fromBottom || x > mid + 2 * fromBottom) Alpha(piece, x, y) = 0;
    }
  }
}

void ShapeFloatLeftTip(TDibImage& piece) {
  if (!Usable(&piece)) return;
  const int W = piece.GetWidth(), H = piece.GetHeight();
  std::vector<int> profile(std::size_t(W), 0);
  for (int x = 0; x < W; ++x) {
    // For W = 40 the profile climbs from -15 at x = 0 through 0 at x = 10 to about 14 at the
    // middle, then falls to 0 at x = 39. It is read back to front below, so the left tip is
    // unchanged, the middle is lightened and the right edge is darkened by 15. The tests for W / 4
    // and W keep very narrow pieces from dividing by 0.
    if (x < W / 2) profile[x] = (W / 4 == 0) ? 0 : int(delphi::Round((x - W / 4) * 15.0 / (W / 4)));
    else profile[x] = (W < 2) ? 0 : int(delphi::Round((W - 1 - x) * 15.0 / (W / 2)));
  }
  const int tipRow = H / 3;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Lightness(piece, x, y) = ClampByte(Lightness(piece, x, y) + profile[W - 1 - x]);
      // The tip lies a third of the way down and opens by two rows a side per column: with H = 30
      // column 0 keeps only row 10, column 3 keeps rows 4 to 16 and column 10 keeps them all.
      if (y < tipRow - 2 * x || y > tipRow + 2 * x) Alpha(piece, x, y) = 0;
    }
}

void ShapeFloatRightTip(TDibImage& piece) {
  if (!Usable(&piece)) return;
  const int W = piece.GetWidth(), H = piece.GetHeight();
  const int tipRow = H / 3;
  for (int x = 0; x < W; ++x) {
    const int d = W - 1 - x;
    // The darkening runs from 15 at the left edge to 0 at the tip: for W = 16, column 0 loses 15
    // and column 15 nothing. A single column has no slope, and W - 1 would be a zero divisor.
    const int darker = (W == 1) ? 0 : int(delphi::Round(double(d) / (W - 1) * 15.0));
    for (int y = 0; y < H; ++y) {
      Lightness(piece, x, y) = ClampByte(Lightness(piece, x, y) - darker);
      if (y < tipRow - 2 * d || y > tipRow + 2 * d) Alpha(piece, x, y) = 0;
    }
  }
}

// --- blit ----------------------------------------------------------------------

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// CopyOpaqueRun's first n & ~15 pixels with AVX2, the same way.
__attribute__((target("avx2"))) int CopyOpaqueRunWide(std::uint32_t* __restrict d, std::uint16_t* __restrict idx,
                                                      const std::uint32_t* __restrict src, int n, std::uint32_t slot,
                                                      std::uint16_t index) {
  // The vector compare is signed only, so flipping the top bit turns unsigned order into signed
  // order. The limit 0xFF000000 becomes 0x7F000000, just above 0x7EFFFFFF, while a pixel such as
  // 0xFE123456 becomes 0x7E123456 and fails.
  const __m256i sign = _mm256_set1_epi32(int(0x80000000u)), below = _mm256_set1_epi32(0x7EFFFFFF);
  const __m256i lab = _mm256_set1_epi32(0x00FFFFFF), slots = _mm256_set1_epi32(int(slot));
  const __m256i indexes = _mm256_set1_epi16(std::int16_t(index));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k + 8));
    // v >= 0xFF000000 as unsigned numbers.
    const __m256i m0 = _mm256_cmpgt_epi32(_mm256_xor_si256(v0, sign), below);
    const __m256i m1 = _mm256_cmpgt_epi32(_mm256_xor_si256(v1, sign), below);
    auto* d0 = reinterpret_cast<__m256i*>(d + k);
    auto* d1 = reinterpret_cast<__m256i*>(d + k + 8);
    const __m256i n0 = _mm256_or_si256(_mm256_and_si256(v0, lab), slots);
    const __m256i n1 = _mm256_or_si256(_mm256_and_si256(v1, lab), slots);
    _mm256_storeu_si256(d0, _mm256_blendv_epi8(_mm256_loadu_si256(d0), n0, m0));
    _mm256_storeu_si256(d1, _mm256_blendv_epi8(_mm256_loadu_si256(d1), n1, m1));
    // packs works within 128-bit lanes: put the quarters back in order.
    const __m256i m = _mm256_permute4x64_epi64(_mm256_packs_epi32(m0, m1), 0xD8);
    auto* i0 = reinterpret_cast<__m256i*>(idx + k);
    _mm256_storeu_si256(i0, _mm256_blendv_epi8(_mm256_loadu_si256(i0), indexes, m));
  }
  // The count done is a multiple of 16; the caller carries on from there with the rest of the row.
  return k;
}
#endif

// The opaque source pixels of one row, where src[k] lands on dst[k].
void CopyOpaqueRun(std::uint32_t* __restrict d, std::uint16_t* __restrict idx, const std::uint32_t* __restrict src,
                   int n, std::uint32_t slot, std::uint16_t index) {
  // The loops share k, each starting where the one before stopped: with both vector paths in use,
  // a run of 29 takes 16 pixels in the wide step, 8 in the next loop and 5 one by one. All of them
  // must apply the same rule, or a piece would look different depending on its width.
  int k = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (n >= 16 && WideSimulationVectors()) k = CopyOpaqueRunWide(d, idx, src, n, slot, index);
#endif
#if defined(__SSE2__)
  // Eight pixels a step; where the source is not opaque the destination is
  // written back as it was (each layer has one writer at a time).
  const __m128i sign = _mm_set1_epi32(int(0x80000000u)), below = _mm_set1_epi32(0x7EFFFFFF);
  const __m128i lab = _mm_set1_epi32(0x00FFFFFF), slots = _mm_set1_epi32(int(slot));
  const __m128i indexes = _mm_set1_epi16(std::int16_t(index));
  for (; k + 8 <= n; k += 8) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 4));
    // v >= 0xFF000000 as unsigned numbers.
    const __m128i m0 = _mm_cmpgt_epi32(_mm_xor_si128(v0, sign), below);
    const __m128i m1 = _mm_cmpgt_epi32(_mm_xor_si128(v1, sign), below);
    auto* d0 = reinterpret_cast<__m128i*>(d + k);
    auto* d1 = reinterpret_cast<__m128i*>(d + k + 4);
    const __m128i n0 = _mm_or_si128(_mm_and_si128(v0, lab), slots);
    const __m128i n1 = _mm_or_si128(_mm_and_si128(v1, lab), slots);
    _mm_storeu_si128(d0, _mm_or_si128(_mm_and_si128(m0, n0), _mm_andnot_si128(m0, _mm_loadu_si128(d0))));
    _mm_storeu_si128(d1, _mm_or_si128(_mm_and_si128(m1, n1), _mm_andnot_si128(m1, _mm_loadu_si128(d1))));
    // The 32-bit masks are 0 or -1, and packing with saturation keeps those values in 16 bits, so
    // the same decision selects the eight yarn indexes. Colour and index must change together,
    // since they describe one pixel.
    const __m128i m = _mm_packs_epi32(m0, m1);
    auto* i0 = reinterpret_cast<__m128i*>(idx + k);
    _mm_storeu_si128(i0, _mm_or_si128(_mm_and_si128(m, indexes), _mm_andnot_si128(m, _mm_loadu_si128(i0))));
  }
#endif
  for (; k < n; ++k) {
    const std::uint32_t v = src[k];
    // Only a source alpha of 255 is copied; partly transparent pixels are left out, not blended.
    // The layer's alpha byte then holds the yarn's slot value in place of an opacity.
    if (v < 0xFF000000u) continue;
    d[k] = (v & 0x00FFFFFFu) | slot;
    idx[k] = index;
  }
}

}  // namespace

void BlitYarnPiece(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                   int dh, std::uint8_t alpha, std::uint16_t index) {
  BlitYarnPieceRows(layer, src, sx, sy, sw, sh, dx, dy, dw, dh, alpha, index, 0, INT32_MAX);
}

// Does the work that is the same for every row: it clips the piece to the layer and settles which
// source column each destination column reads. False means there is nothing to draw, and Ready
// then stays false. The result depends on the sizes of the layer and source, which must not change
// before the piece is drawn.
bool PrepareYarnBlit(TYarnBlit& b) {
  b.Ready = false;
  if (b.Kind != TYarnBlit::TKind::Piece || !b.Layer || !b.Source) return false;
  if (!b.Layer->Valid() || !Usable(b.Source) || b.Sw <= 0 || b.Sh <= 0 || b.Dw <= 0 || b.Dh <= 0) return false;
  const int W = b.Layer->Width(), H = b.Layer->Height();
  const int srcW = b.Source->GetWidth();
  b.SrcH = b.Source->GetHeight();
  b.X0 = std::max(b.Dx, 0);
  b.X1 = int(std::min<std::int64_t>(std::int64_t(b.Dx) + b.Dw, W));
  b.Y0 = std::max(b.Dy, 0);
  b.Y1 = int(std::min<std::int64_t>(std::int64_t(b.Dy) + b.Dh, H));
  if (b.X0 >= b.X1 || b.Y0 >= b.Y1) return false;
  // Destination column x reads source column sx + (x - dx) * sw / dw on
  // every row (x - dx >= 0, so the quotient is a floor). At the same width
  // that is a shift, and the columns inside the source are one run.
  b.Shifted = b.Sw == b.Dw;
  b.Columns.clear();
  if (b.Shifted) {
    // With Sx = 5 and Dx = 20 the shift is -15: destination column 20 reads source column 5. A and
    // B then cut the run to columns inside both layer and source, so the row copy needs no bounds
    // test; for a source 100 wide, B is at most 115.
    b.Shift = std::int64_t(b.Sx) - b.Dx;
    b.A = int(std::max<std::int64_t>(b.X0, -b.Shift));
    b.B = int(std::min<std::int64_t>(b.X1, std::int64_t(srcW) - b.Shift));
    if (b.A >= b.B) return false;
  } else {
    const int n = b.X1 - b.X0;
    b.Columns.resize(std::size_t(n));
    const std::int64_t start = std::int64_t(b.X0 - b.Dx) * b.Sw;
    // The quotient is carried along with its remainder so that there is no division per column.
    // With Sw = 5 and Dw = 3 the step is 1 remainder 2, and the columns read are 0, 1, 3. Both
    // remainders are below Dw, so one carry a step is enough. The start counts the columns clipped
    // off on the left, which keeps the sampling in place at the layer's edge.
    std::int64_t q = start / b.Dw, r = start % b.Dw;
    const std::int64_t stepQ = b.Sw / b.Dw, stepR = b.Sw % b.Dw;
    for (int k = 0; k < n; ++k) {
      const std::int64_t sxx = b.Sx + q;
      // Columns outside the source are marked -1 and leave the layer as it is.
      b.Columns[std::size_t(k)] = (sxx < 0 || sxx >= srcW) ? -1 : int(sxx);
      q += stepQ;
      r += stepR;
      if (r >= b.Dw) {
        ++q;
        r -= b.Dw;
      }
    }
  }
  b.Ready = true;
  return true;
}

namespace {

// Row y of a prepared piece (Y0 <= y < Y1) into the layer's rows d and idx.
inline void BlitPreparedRow(const TYarnBlit& b, int y, std::uint32_t* d, std::uint16_t* idx) {
  // Source rows are measured from the piece's own top, Dy, and not from the first row being drawn.
  // A piece drawn in several row blocks therefore gives the same pixels as one drawn at once.
  const std::int64_t syy = b.Sh == b.Dh ? std::int64_t(b.Sy) + (y - b.Dy) : b.Sy + std::int64_t(y - b.Dy) * b.Sh / b.Dh;
  if (syy < 0 || syy >= b.SrcH) return;
  const auto* s = reinterpret_cast<const std::uint32_t*>(b.Source->GetScanLine(int(syy)));
  const std::uint32_t slot = std::uint32_t(b.Alpha) << 24;
  if (b.Shifted) {
    CopyOpaqueRun(d + b.A, idx + b.A, s + (b.A + b.Shift), b.B - b.A, slot, b.Index);
    return;
  }
  const int* columns = b.Columns.data();
  for (int x = b.X0; x < b.X1; ++x) {
    const int c = columns[x - b.X0];
    if (c < 0) continue;
    const std::uint32_t v = s[c];
    if (v < 0xFF000000u) continue;
    d[x] = (v & 0x00FFFFFFu) | slot;
    idx[x] = b.Index;
  }
}

// A piece as a row of a block reads it: a piece as tall as its source part
// at the same width (every warp end) keeps only where its rows start in the
// source; the others are drawn through BlitPreparedRow.
TYarnReplayStep RowPieceOf(const TYarnBlit& b) {
  TYarnReplayStep r;
  r.Layer = b.Layer;
  r.Y0 = b.Y0, r.Y1 = b.Y1;
  if (!b.Shifted || b.Sh != b.Dh) {
    // The step points at the blit itself, so the list of blits must neither go away nor be
    // reallocated while the plan is in use.
    r.Other = &b;
    return r;
  }
  // Row y reads source row Sy + (y - Dy), drawn only inside the source.
  const std::int64_t shift = std::int64_t(b.Sy) - b.Dy;
  r.Y0 = int(std::max<std::int64_t>(b.Y0, -shift));
  r.Y1 = int(std::min<std::int64_t>(b.Y1, std::int64_t(b.SrcH) - shift));
  r.Base = b.Source->GetScanLine(0);
  r.Step = b.Source->RowStep();
  // Everything that does not depend on the row is gathered in one byte offset, so that row y
  // starts at Base + Offset + y x Step. With a row shift of 100, a step of 400 bytes and a first
  // source column of 5, it is 40000 + 20. It can be negative when the piece starts above its
  // source.
  r.Offset = std::ptrdiff_t(shift) * r.Step + std::ptrdiff_t(b.A + b.Shift) * 4;
  r.A = b.A, r.N = b.B - b.A;
  r.Slot = std::uint32_t(b.Alpha) << 24;
  r.Index = b.Index;
  return r;
}

}  // namespace

void BlitYarnPieceRows(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                       int dh, std::uint8_t alpha, std::uint16_t index, int rowFirst, int rowEnd) {
  TYarnBlit b;
  b.Layer = &layer;
  b.Source = &src;
  b.Sx = sx, b.Sy = sy, b.Sw = sw, b.Sh = sh, b.Dx = dx, b.Dy = dy, b.Dw = dw, b.Dh = dh;
  b.Alpha = alpha;
  b.Index = index;
  if (!PrepareYarnBlit(b)) return;
  const int y0 = std::max(b.Y0, rowFirst), y1 = std::min(b.Y1, rowEnd);
  for (int y = y0; y < y1; ++y) BlitPreparedRow(b, y, PixelRow(*layer.Colour, y), IndexRow(*layer.Index, y));
}

void ReplayYarnBlits(const TYarnBlits& blits, const TBandTarget& target, const TCrossingMatrix& m, int rowFirst,
                     int rowEnd) {
  // The same target is passed as recorded and as destination, with layer row 0 as the top, so each
  // piece goes back to the layer it was recorded on.
  ReplayYarnBlitsInto(blits, target, target, 0, m, rowFirst, rowEnd);
}

// Turns the blits into steps that are cheap to run for many row blocks. Order is kept, and the
// overhang steps stay in their places between the pieces, because they act on what has been drawn
// by then. Pieces that are not ready, or have no rows left inside the source, are dropped here
// once and for all.
void PlanYarnReplay(const TYarnBlits& blits, TYarnReplay& plan) {
  plan.clear();
  plan.reserve(blits.size());
  for (const TYarnBlit& b : blits) {
    if (b.Kind != TYarnBlit::TKind::Piece) {
      TYarnReplayStep r;
      r.Kind = b.Kind;
      plan.push_back(r);
      continue;
    }
    if (!b.Ready) continue;
    const TYarnReplayStep r = RowPieceOf(b);
    if (r.Y0 < r.Y1) plan.push_back(r);
  }
}

void ReplayYarnBlitsInto(const TYarnBlits& blits, const TBandTarget& recorded, const TBandTarget& into, int layerTop,
                         const TCrossingMatrix& m, int rowFirst, int rowEnd) {
  // One plan per thread keeps its memory from call to call, so short blocks do not allocate each
  // time. Its pointers into the blits matter only until this call returns, as planning clears it
  // first.
  thread_local TYarnReplay plan;
  PlanYarnReplay(blits, plan);
  ReplayYarnPlanInto(plan, recorded, into, layerTop, m, rowFirst, rowEnd);
}

void ReplayYarnPlanInto(const TYarnReplay& plan, const TBandTarget& recorded, const TBandTarget& into, int layerTop,
                        const TCrossingMatrix& m, int rowFirst, int rowEnd) {
  if (rowEnd <= rowFirst) return;
  TBandTarget t = into;
  // Recorded layers are recognised by address and sent to the matching layer of the destination,
  // so recorded must be the very object the pieces were recorded on. A layer that belongs to
  // neither is drawn to directly.
  const auto layerOf = [&](TYarnLayer* recordedOn) -> TYarnLayer& {
    if (recordedOn == &recorded.Warp) return t.Warp;
    if (recordedOn == &recorded.Weft) return t.Weft;
    if (recordedOn == &recorded.Overhang) return t.Overhang;
    return *recordedOn;
  };
  // Piece after piece, each down the block's rows: a pixel still sees the
  // pieces in the recorded order, and a narrow piece (a warp end, a few
  // pixels wide) pays its set-up once a block rather than once a row.
  TYarnLayer* lastRecorded = nullptr;
  TYarnLayer* layer = nullptr;
  for (const TYarnReplayStep& p : plan) {
    if (p.Kind == TYarnBlit::TKind::HideOverhang) {
      // These calls take the last row inclusive, hence rowEnd - 1, and count rows within the
      // destination, hence the subtraction of layerTop.
      HideOverhangUnderWarpRows(t.Warp, t.Overhang, m, rowFirst - layerTop, rowEnd - 1 - layerTop);
      continue;
    }
    if (p.Kind == TYarnBlit::TKind::MergeOverhang) {
      MergeOverhangIntoWeftRows(t.Weft, t.Overhang, rowFirst - layerTop, rowEnd - 1 - layerTop);
      continue;
    }
    const int ya = std::max(p.Y0, rowFirst), yb = std::min(p.Y1, rowEnd);
    if (ya >= yb) continue;
    if (p.Layer != lastRecorded) {
      lastRecorded = p.Layer;
      layer = &layerOf(p.Layer);
    }
    const std::ptrdiff_t colourStep = layer->Colour->RowStep(), indexStep = layer->Index->RowStep();
    // Row 0 of the destination layers is picture row layerTop: with layerTop 64, row 70 is written
    // to layer row 6. The block must therefore not start above layerTop.
    std::uint8_t* dRow = layer->Colour->GetScanLine(ya - layerTop);
    std::uint8_t* iRow = layer->Index->GetScanLine(ya - layerTop);
    // BlitPreparedRow adds the piece's own columns, so it gets the row starts before they are
    // moved on by A.
    if (p.Other) {
      for (int y = ya; y < yb; ++y, dRow += colourStep, iRow += indexStep)
        BlitPreparedRow(*p.Other, y, reinterpret_cast<std::uint32_t*>(dRow), reinterpret_cast<std::uint16_t*>(iRow));
      continue;
    }
    // The offset and the row are summed as integers before they touch the pointer: Offset alone
    // may lie outside the picture, but with ya, which is clipped to the source, the sum falls
    // inside it.
    const std::uint8_t* sRow = p.Base + (p.Offset + std::ptrdiff_t(ya) * p.Step);
    dRow += std::ptrdiff_t(p.A) * 4;
    iRow += std::ptrdiff_t(p.A) * 2;
    // Eight pixels is the smallest vector step of CopyOpaqueRun; narrower pieces gain nothing from
    // it and take the plain loops below.
    if (p.N >= 8) {
      for (int y = ya; y < yb; ++y, dRow += colourStep, iRow += indexStep, sRow += p.Step)
        CopyOpaqueRun(reinterpret_cast<std::uint32_t*>(dRow), reinterpret_cast<std::uint16_t*>(iRow),
                      reinterpret_cast<const std::uint32_t*>(sRow), p.N, p.Slot, p.Index);
      continue;
    }
    // The step's fields in locals: the layer stores could alias them.
    const int n = p.N;
    const std::uint32_t slot = p.Slot;
    const std::uint16_t index = p.Index;
    const std::ptrdiff_t sourceStep = p.Step;
    if (n == 2) {
      // A warp end two pixels wide: both opaque (the usual case) are one
      // 8-byte store and one 4-byte store.
      const std::uint64_t slots = std::uint64_t(slot) << 32 | slot;
      const std::uint32_t indexes = std::uint32_t(index) << 16 | index;
      for (int y = ya; y < yb; ++y, dRow += colourStep, iRow += indexStep, sRow += sourceStep) {
        std::uint64_t v;
        std::memcpy(&v, sRow, 8);
        const auto v0 = std::uint32_t(v), v1 = std::uint32_t(v >> 32);
        // The AND of the two pixels has a top byte of 0xFF only if both have it: 0xFF with 0x80
        // gives 0x80 and fails. One test thus covers both pixels, and mixed pairs fall through to
        // the single tests.
        if ((v0 & v1) >= 0xFF000000u) {
          const std::uint64_t c = (v & 0x00FFFFFF00FFFFFFull) | slots;
          std::memcpy(dRow, &c, 8);
          std::memcpy(iRow, &indexes, 4);
          continue;
        }
        auto* d = reinterpret_cast<std::uint32_t*>(dRow);
        auto* idx = reinterpret_cast<std::uint16_t*>(iRow);
        if (v0 >= 0xFF000000u) d[0] = (v0 & 0x00FFFFFFu) | slot, idx[0] = index;
        if (v1 >= 0xFF000000u) d[1] = (v1 & 0x00FFFFFFu) | slot, idx[1] = index;
      }
      continue;
    }
    for (int y = ya; y < yb; ++y, dRow += colourStep, iRow += indexStep, sRow += sourceStep) {
      auto* d = reinterpret_cast<std::uint32_t*>(dRow);
      auto* idx = reinterpret_cast<std::uint16_t*>(iRow);
      const auto* src = reinterpret_cast<const std::uint32_t*>(sRow);
      for (int k = 0; k < n; ++k) {
        const std::uint32_t v = src[k];
        if (v < 0xFF000000u) continue;
        d[k] = (v & 0x00FFFFFFu) | slot;
        idx[k] = index;
      }
    }
  }
}

// Draws at once, or adds the piece to the recording for a later replay. A recorded piece refers to
// its source by pointer, so a temporary picture must be passed as owned too, or it would be gone
// by the time of the replay. The pictures of the inputs have no owner here and must outlive the
// recording.
void TYarnDrawing::Blit(TYarnLayer& layer, const TDibImage& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                        int dh, std::uint8_t alpha, std::uint16_t index, std::shared_ptr<const TDibImage> owned) {
  if (!record_) {
    BlitYarnPiece(layer, src, sx, sy, sw, sh, dx, dy, dw, dh, alpha, index);
    return;
  }
  TYarnBlit b;
  b.Layer = &layer;
  b.Source = &src;
  b.Owned = std::move(owned);
  b.Sx = sx, b.Sy = sy, b.Sw = sw, b.Sh = sh, b.Dx = dx, b.Dy = dy, b.Dw = dw, b.Dh = dh;
  b.Alpha = alpha;
  b.Index = index;
  // A piece that draws nothing is not kept.
  if (PrepareYarnBlit(b)) record_->push_back(std::move(b));
}

// Hiding comes first: it clears overhang by looking at the warp, and merging then folds what is
// left into the weft. Recording them as two steps keeps both that order and their place after the
// pieces drawn so far.
void TYarnDrawing::HideAndMergeOverhang() {
  if (!record_) {
    HideOverhangUnderWarp(t_.Warp, t_.Overhang, M());
    MergeOverhangIntoWeft(t_.Weft, t_.Overhang);
    return;
  }
  TYarnBlit hide, merge;
  hide.Kind = TYarnBlit::TKind::HideOverhang;
  merge.Kind = TYarnBlit::TKind::MergeOverhang;
  record_->push_back(hide);
  record_->push_back(merge);
}

// --- drawing -----------------------------------------------------------------------

namespace {
const TCrossingMatrix& NoCrossings() {
  static const TCrossingMatrix empty;
  return empty;
}
}  // namespace

const TCrossingMatrix& TYarnDrawing::M() const { return in_.Crossing ? *in_.Crossing : NoCrossings(); }

// An overhang weft goes to its own layer only if that layer exists; otherwise it is drawn on the
// weft layer without its overhang strips. The mask keeps the colour within the 32 picture entries.
bool TYarnDrawing::IsOverhangWeft(int colour) const {
  return in_.WeftOverhangYarns && !in_.TowelMode && in_.WeftOverhangFlags[std::size_t(colour & 31)] &&
         t_.Overhang.Valid();
}

TYarnLayer& TYarnDrawing::WeftTarget(int colour) { return IsOverhangWeft(colour) ? t_.Overhang : t_.Weft; }

void TYarnDrawing::DrawWeftYarns(const TBandPicks& b) {
  const int bw = t_.BandWidth;
  const std::int64_t last = std::min(b.EndPick, LastPick());
  for (std::int64_t p = std::max<std::int64_t>(b.FirstPick, 0); p < last; ++p) {
    const int c = in_.PickColour(p);
    if (c == 255) continue;
    const TDibImage* P = in_.WeftPictures[std::size_t(c & 31)];
    if (!Usable(P)) continue;
    const TPickPlacement& pl = in_.Pick(p);
    TYarnLayer& layer = WeftTarget(c);
    // Positions are turned from picture rows into band rows. The result is negative for a pick
    // that starts above the band, and the clipping in PrepareYarnBlit draws just the part inside.
    const int top = int(pl.Top - t_.ZoneTop);
    const auto index = std::uint16_t(p);
    Blit(layer, *P, pl.Offset, 0, bw, P->GetHeight(), 0, top, bw, pl.Height, WeftSlotAlpha(c), index);
    // The two strips keep their own height and adjoin the body: the first ends where the pick
    // begins, the second starts right below it. Only the body is squeezed to the pick's height.
    if (IsOverhangWeft(c)) {
      if (const TDibImage* P2 = in_.WeftOverhang1[std::size_t(c & 31)]; Usable(P2))
        Blit(layer, *P2, pl.Offset, 0, bw, P2->GetHeight(), 0, top - P2->GetHeight(), bw, P2->GetHeight(),
                      WeftSlotAlpha(c), index);
      if (const TDibImage* P3 = in_.WeftOverhang2[std::size_t(c & 31)]; Usable(P3))
        Blit(layer, *P3, pl.Offset, 0, bw, P3->GetHeight(), 0, top + pl.Height, bw, P3->GetHeight(),
                      WeftSlotAlpha(c), index);
    }
  }
  if (Progress) Progress(3);
}

void TYarnDrawing::DrawWarpYarns(const TBandPicks&) {
  if (!t_.Warp.Valid()) return;
  const int bandH = t_.Warp.Height();
  const std::int64_t zoneTop = t_.ZoneTop;
  const std::int64_t ends = LastEnd();
  for (std::int64_t e = 0; e < ends; ++e) {
    const int c = in_.EndColour(e);
    if (c == 255) continue;
    const TDibImage* P = in_.WarpPictures[std::size_t(c & 31)];
    if (!Usable(P)) continue;
    const TEndPlacement& pl = in_.End(e);
    // The source row follows the band's place in the picture, so an end runs on unbroken from band
    // to band: with an offset of 30, the band at row 200 starts at source row 230, just after the
    // 229 that row 199 reads.
    Blit(t_.Warp, *P, 0, int(zoneTop + pl.Offset), P->GetWidth(), bandH, pl.Left, 0, pl.Width, bandH,
                  WarpSlotAlpha(c), std::uint16_t(e));
  }
  if (Progress) Progress(4);
  if (!in_.WarpOverhangYarns || in_.TowelMode) return;
  // The overhangs wait for a second pass because they share the warp layer: drawn along with their
  // own end, the right-hand strip could be covered by the body of the next one.
  for (std::int64_t e = 0; e < ends; ++e) {
    const int c = in_.EndColour(e);
    if (c == 255 || !in_.WarpOverhangFlags[std::size_t(c & 31)]) continue;
    const TEndPlacement& pl = in_.End(e);
    const int srcTop = int(zoneTop + pl.Offset);
    if (const TDibImage* P2 = in_.WarpOverhang1[std::size_t(c & 31)]; Usable(P2))
      Blit(t_.Warp, *P2, 0, srcTop, P2->GetWidth(), bandH, pl.Left - P2->GetWidth(), 0, P2->GetWidth(),
                    bandH, WarpSlotAlpha(c), std::uint16_t(e));
    if (const TDibImage* P3 = in_.WarpOverhang2[std::size_t(c & 31)]; Usable(P3))
      Blit(t_.Warp, *P3, 0, srcTop, P3->GetWidth(), bandH, pl.Left + in_.EndSlot(e).Width, 0,
                    P3->GetWidth(), bandH, WarpSlotAlpha(c), std::uint16_t(e));
  }
}

// Walks down each end looking for runs of picks with the warp on top, and draws each run as one
// widened piece over the plain end. It has to follow DrawWarpYarns, whose pixels it covers. The
// last end is left out.
void TYarnDrawing::DrawWarpFloats(const TBandPicks& b) {
  if (in_.TowelMode || !t_.Warp.Valid()) return;
  const TCrossingMatrix& m = M();
  const std::int64_t lastRendered = LastPick() - 1;
  for (std::int32_t e = 0; e <= LastEnd() - 2; ++e) {
    const int c = in_.EndColour(e);
    if (c == 255) continue;
    const TDibImage* P = in_.WarpPictures[std::size_t(c & 31)];
    if (!Usable(P)) continue;
    // The width varies by a percentage: 12 pixels at 110 give 13. In mode 0 the factor counts in
    // thirds, so 3 leaves the width alone and 6 doubles it.
    std::int64_t W = std::int64_t(P->GetWidth()) * in_.EndRandom(e) / 100;
    if (in_.GonflementMode == 0) W = delphi::Round(double(W) * in_.GonflementFactor / 3.0);
    const TSlot& slot = in_.EndSlot(e);
    const TEndPlacement& pl = in_.End(e);
    std::int64_t p = std::max<std::int64_t>(b.FirstPick, 0);
    while (p <= b.EndPick - 2 && p <= lastRendered) {
      // An end whose slot already holds the full width has nothing to swell into, so no float is
      // drawn for it.
      if (!(slot.Width < W && WarpFloatAt(m, in_.TexturedFloats, std::int32_t(p), e))) {
        ++p;
        continue;
      }
      // The float starts below the previous pick; the run's first pick has none.
      std::int64_t y0 = 0;
      if (p > 0) y0 = std::int64_t(in_.Pick(p - 1).Top) + in_.Pick(p - 1).Height;
      // The run ends at the first pick with the weft on top or at the last rendered pick, even
      // beyond the band. The piece is shaped at its full length and clipped afterwards, which
      // keeps the end shading where the float really ends.
      std::int64_t k = p;
      while (k < lastRendered && m.At(std::int32_t(k), e) == 0) ++k;
      // In mode 0 a single pick is enough for a piece; in the other modes the run must span at
      // least two.
      const std::int64_t need = in_.GonflementMode == 0 ? 0 : 1;
      if (k - p > need) {
        // The piece fills the space between the two weft picks that hold it: if the pick above
        // starts at 100 and is 8 high, y0 is 108, and with pick k at 150 the height is 42.
        const std::int64_t h = std::int64_t(in_.Pick(k).Top) - y0;
        auto piece = std::make_shared<TDibImage>();
        if (h > 0 && W > 0 &&
            StretchPiece(*piece, *P, 0, int(pl.Offset + y0), P->GetWidth(), int(h), int(W), int(h))) {
          ShadeWarpFloatEnds(*piece);
          // The extra width is shared between both sides: a slot of 10 with a float of 16 moves
          // the piece 3 to the left, and half the gap is taken off as well.
          const int left = int(pl.Left2 - (W - slot.Width) / 2 - slot.Gap / 2);
          Blit(t_.Warp, *piece, 0, 0, int(W), int(h), left, int(y0 - t_.ZoneTop), int(W), int(h),
               WarpSlotAlpha(pl.ColourIndex), std::uint16_t(e), piece);
        }
      }
      p = k + 1;
    }
  }
}

void TYarnDrawing::DrawWeftFloatPiece(std::int32_t p, std::int32_t e, int c, int T, int J) {
  const TCrossingMatrix& m = M();
  const TDibImage* P = in_.WeftPictures[std::size_t(c & 31)];
  const TPickPlacement& pick = in_.Pick(p);
  const TSlot& es = in_.EndSlot(e);
  const auto pictureWidth = [&](std::int64_t end) {
    const int colour = in_.EndColour(end);
    const TDibImage* w = colour == 255 ? nullptr : in_.WarpPictures[std::size_t(colour & 31)];
    return Usable(w) ? w->GetWidth() : 0;
  };
  // The piece covers the whole pitch of the end, gap and leftover included, so that neighbouring
  // pieces of one float join up.
  const int O = int(delphi::Round(double(es.Width) + es.Gap + es.Leftover));
  int C = 0, D = 0;
  // A swollen warp float beside the piece covers that part of it.
  if (e > 0 && PrevEndWarpFloat(m, p, e)) C = pictureWidth(e - 1) - in_.EndSlot(e - 1).Width;
  if (NextEndWarpFloat(m, p, e)) D = pictureWidth(e + 1) - in_.EndSlot(e + 1).Width;
  const int X = in_.End(e).Left - es.Gap / 2 + C;
  const bool overhang = IsOverhangWeft(c);
  TYarnLayer& layer = WeftTarget(c);
  const int top = int(pick.Top - t_.ZoneTop) + (overhang ? 0 : J);
  // The same O source columns are squeezed into what the neighbours leave free: with O = 14 and a
  // left neighbour whose picture is 14 wide in a slot of 10, C is 4, and the piece is 10 wide and
  // starts 4 further right. If nothing is left, the stretch and the blit both refuse the size and
  // nothing is drawn.
  const int w = O - C - D;
  const std::uint8_t alpha = WeftSlotAlpha(c);
  const auto index = std::uint16_t(p);
  const int sx = X + pick.Offset;

  bool rightTip = false, leftTip = false;
  if (in_.RoundFloatEnds) {
    // A float gets a right tip where the next end has the warp on top and sits in another dent;
    // the left tip is tried only if that fails, so a piece never has both. At end 0 the left test
    // reads the weft crossing itself and finds no tip.
    if (m.At(p, e + 1) == 0 && es.DentIndex != in_.EndSlot(e + 1).DentIndex) rightTip = true;
    else if (m.At(p, e > 0 ? e - 1 : 0) == 0) leftTip = true;
  }
  if (rightTip || leftTip) {
    auto piece = std::make_shared<TDibImage>();
    if (StretchPiece(*piece, *P, sx, 0, O, P->GetHeight(), w, T)) {
      if (rightTip) ShapeFloatRightTip(*piece);
      else ShapeFloatLeftTip(*piece);
      Blit(layer, *piece, 0, 0, w, T, X, top, w, T, alpha, index, piece);
    }
  } else {
    Blit(layer, *P, sx, 0, O, P->GetHeight(), X, top, w, T, alpha, index);
  }
  if (overhang) {
    // The overhang pictures frame the swollen piece: the second above, the third below.
    if (const TDibImage* P2 = in_.WeftOverhang1[std::size_t(c & 31)]; Usable(P2))
      Blit(layer, *P2, sx, 0, O, P2->GetHeight(), X, top - T, w, T, alpha, index);
    if (const TDibImage* P3 = in_.WeftOverhang2[std::size_t(c & 31)]; Usable(P3))
      Blit(layer, *P3, sx, 0, O, P3->GetHeight(), X, top + T, w, T, alpha, index);
  }
}

void TYarnDrawing::DrawWeftFloats(const TBandPicks& b) {
  if (in_.GonflementMode == 0) return;
  const TCrossingMatrix& m = M();
  const std::int64_t last = std::min(b.EndPick - 1, LastPick());
  for (std::int64_t p = std::max<std::int64_t>(b.FirstPick, 0); p < last; ++p) {
    const int c = in_.PickColour(p);
    if (c == 255) continue;
    // The flags repeat from the start of the fabric, not of the run, so StartPick is added first:
    // with StartPick 10, pick 5 and a repeat of 8, entry 15 mod 8 = 7 is read. Flagged picks get
    // no swollen floats.
    if (in_.TowelMode && !in_.TowelPickFlags.empty() &&
        in_.TowelPickFlags[std::size_t((in_.StartPick + p) % std::int64_t(in_.TowelPickFlags.size()))] != 0)
      continue;
    const TDibImage* P = in_.WeftPictures[std::size_t(c & 31)];
    if (!Usable(P)) continue;
    std::int64_t T = std::int64_t(P->GetHeight()) * in_.PickRandom(p) / 100;
    if (in_.GonflementMode == 2) T = delphi::Round(double(T) * in_.GonflementFactor / 3.0);
    const int drawn = in_.PickSlot(p).Width;
    if (!(drawn < T)) continue;
    // Half of the extra height goes above the pick, rounded down: with 10 drawn and T = 15, J is
    // -2, so the piece rises 2 rows and reaches 3 below.
    const int J = -int((T - drawn) >> 1);
    for (std::int32_t e = 0; e <= LastEnd() - 2; ++e)
      if (WeftFloatAt(m, in_.TexturedFloats, std::int32_t(p), e)) DrawWeftFloatPiece(std::int32_t(p), e, c, int(T), J);
  }
}

void TYarnDrawing::DrawYarnsThreaded(const TBandPicks& b, bool withFloats, TBandWorkerPool& pool) {
  // The two directions write disjoint layers; progress stays with the caller.
  TYarnDrawing warp(in_, t_), weft(in_, t_);
  // Within each job the floats come after the yarns because they must lie on top. Both jobs use
  // the two local drawings by reference, so RunJobs has to finish them before it returns.
  pool.RunJobs(2, [&](int job) {
    if (job == 0) {
      warp.DrawWarpYarns(b);
      if (withFloats) warp.DrawWarpFloats(b);
    } else {
      weft.DrawWeftYarns(b);
      if (withFloats) weft.DrawWeftFloats(b);
    }
  });
}
