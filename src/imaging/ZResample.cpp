// Weights are built once per raster, scale and filter and kept in the cache;
// a scaled draw then runs the vertical pass row by row into a small buffer and
// the horizontal pass from it straight into the target, so each band of
// destination rows needs only a ring of converted source rows.
#include "imaging/ZResample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <optional>
#include <type_traits>

#include "imaging/RectClip.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BandRunner.h"
#include "platform/DelphiMath.h"

// A std::vector of SSE lanes drops the lanes' may-alias attribute, which
// they, only ever read as lanes, do not need.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

std::uint8_t BlendTable[256][256];

namespace {

bool edgeRowsMade = false;
bool middleRowsMade = false;

void MakeBlendRow(int i) {
  for (int j = 0; j < 256; ++j) BlendTable[i][j] = static_cast<std::uint8_t>(i * j / 255);
}

// Rows 0 and 255 from start; the transparency settings ask for the rest.
struct TAlphaTablesInit {
  TAlphaTablesInit() {
    SetupAlphaTables(false, true);
    TZTransparency::OnFirstMode = [] { SetupAlphaTables(true, false); };
  }
} alphaTablesInit;

}  // namespace

void SetupAlphaTables(bool enable, bool init) {
  if (init && !edgeRowsMade) {
    MakeBlendRow(0);
    MakeBlendRow(255);
    edgeRowsMade = true;
  }
  if (enable) {
    if (!middleRowsMade) {
      for (int i = 1; i < 255; ++i) MakeBlendRow(i);
      middleRowsMade = true;
    }
  } else if (!init) {
    if (middleRowsMade) {
      std::memset(BlendTable[1], 0, sizeof(BlendTable[0]) * 254);
      middleRowsMade = false;
    } else if (edgeRowsMade) {
      std::memset(BlendTable[0], 0, sizeof(BlendTable[0]));
      std::memset(BlendTable[255], 0, sizeof(BlendTable[0]));
      edgeRowsMade = false;
    }
  }
}

bool AlphaTablesEnabled() { return middleRowsMade; }

// ---------------------------------------------------------------- kernels

float BoxFilter(float x) { return x >= 0.0f && x < 1.0f ? 1.0f : 0.0f; }

float TriangleFilter(float x) {
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

float HermiteFilter(float x) {
  float a = std::fabs(x);
  return a < 1.0f ? (2.0f * a - 3.0f) * x * x + 1.0f : 0.0f;
}

float BellFilter(float x) {
  float a = std::fabs(x);
  if (a < 0.5f) return 0.75f - x * x;
  if (a < 1.5f) {
    float t = a - 1.5f;
    return 0.5f * t * t;
  }
  return 0.0f;
}

float SplineFilter(float x) {
  float a = std::fabs(x);
  if (a < 1.0f) return 0.5f * a * a * a - x * x + 2.0f / 3.0f;
  if (a < 2.0f) {
    float t = 2.0f - a;
    return t * t * t / 6.0f;
  }
  return 0.0f;
}

TFilterFunction FilterFunctionOf(TResamplingFilter filter) {
  switch (filter) {
    case sfBox: return BoxFilter;
    case sfTriangle: return TriangleFilter;
    case sfHermite: return HermiteFilter;
    case sfBell: return BellFilter;
    case sfSpline: return SplineFilter;
    default: return nullptr;
  }
}

float FilterSupportOf(TResamplingFilter filter) {
  switch (filter) {
    case sfBox: return 0.5f;
    case sfSpline: return 2.0f;
    case sfStretch: return 0.0f;
    default: return 1.0f;
  }
}

// ---------------------------------------------------------------- weights

void BuildWeights(TWeightList& list, std::vector<std::int32_t>& buffer, int n, int m, double s,
                  TResamplingFilter filter, TFilterFunction fn, float support, int maxC) {
  m = std::max(m, 0);
  maxC = std::max(maxC, 1);
  list.assign(static_cast<std::size_t>(m), TContributor{});
  buffer.assign(static_cast<std::size_t>(m) * maxC, 0);
  if (n <= 0 || !(s > 0.0)) return;
  bool widen = s < 1.0;
  float width = widen ? static_cast<float>(support / s) : support;
  double factor = widen ? 256.0 * s : 256.0;
  std::vector<std::int32_t> run;
  for (int i = 0; i < m; ++i) {
    TContributor& c = list[static_cast<std::size_t>(i)];
    std::int32_t* slot = buffer.data() + static_cast<std::size_t>(i) * maxC;
    if (filter == sfStretch || !fn) {
      c.First = static_cast<std::int32_t>(std::clamp<std::int64_t>(delphi::Trunc(i / s + 0.5), 0, n - 1));
      slot[0] = 1024;
      c.Last = 0;
      c.Weights = slot;
      c.WeightsEnd = slot + 1;
      continue;
    }
    float centre = static_cast<float>(i / s);
    std::int64_t lo = std::max<std::int64_t>(delphi::Floor(centre - width), 0);
    std::int64_t hi = std::min<std::int64_t>(delphi::Ceil(centre + width), n - 1);
    std::int64_t first = lo, sum = 0;
    auto collect = [&](double f) {
      run.clear();
      sum = 0;
      for (std::int64_t j = lo; j <= hi; ++j) {
        float d = centre - static_cast<float>(j);
        float arg = widen ? static_cast<float>(d * s) : d;
        auto w = static_cast<std::int32_t>(delphi::Trunc(fn(arg) * f));
        if (run.empty() && w <= 0) continue;  // leading weights that are not positive
        if (run.empty()) first = j;
        run.push_back(w);
        sum += w;
      }
    };
    collect(factor);
    // Far below 1/256 every scaled weight truncates to 0 and the picture would
    // vanish; the full factor keeps the same proportions.
    if (sum == 0 && widen) collect(256.0);
    if (sum <= 0) continue;
    for (std::int32_t& w : run) w = delphi::MulDiv(w, 1024, static_cast<std::int32_t>(sum));
    while (!run.empty() && run.back() == 0) run.pop_back();
    if (run.empty()) continue;
    std::size_t count = std::min<std::size_t>(run.size(), static_cast<std::size_t>(maxC));
    std::copy_n(run.begin(), count, slot);
    c.First = static_cast<std::int32_t>(first);
    c.Last = static_cast<std::int32_t>(count) - 1;
    c.Weights = slot;
    c.WeightsEnd = slot + count;
  }
}

// ---------------------------------------------------------------- cache

TResampleCache::TResampleCache(bool ownBitmap) {
  if (ownBitmap) Bitmap = std::make_unique<TZDataBitMap>();
}

TResampleCache::~TResampleCache() { Reset(); }

void TResampleCache::EmptyAreas() {
  AreaLeft = AreaTop = DstLeft = DstTop = EmptyEdge;
  AreaWidth = AreaHeight = DstWidth = DstHeight = -1;
}

void TResampleCache::Reset() {
  Plan.reset();
  XWeights.clear();
  YWeights.clear();
  XBuffer.clear();
  YBuffer.clear();
  SourceRect = TRect{};
  ScaleX = ScaleY = -1.0;
  XCount = YCount = MaxContributors = 0;
  XBufferSize = YBufferSize = 0;
  Support = 0.0f;
  FilterFunction = nullptr;
  Filter = sfBox;
  if (Bitmap) Bitmap->Close();
  EmptyAreas();
  Valid = false;
}

namespace {

bool SameSettings(const TZTransparency& a, const TZTransparency& b) {
  // Index and inverted alpha change the result too, so they count here.
  return a.Mode() == b.Mode() && a.Opacity() == b.Opacity() && a.TranspColor() == b.TranspColor() &&
         a.AlphaMap() == b.AlphaMap() && a.TranspIndex() == b.TranspIndex() && a.InvertAlpha() == b.InvertAlpha();
}

}  // namespace

void TResampleCache::Prepare(const TRect& sourceRect, int maxContributors, const TZTransparency* transparency,
                             const TRect& dstArea, const TRect& sourceArea, TResamplingFilter filter,
                             TFilterFunction function, float support, double scaleX, double scaleY) {
  Valid = true;
  if (!(sourceRect == SourceRect) || scaleX != ScaleX || scaleY != ScaleY || support != Support ||
      filter != Filter || XWeights.empty() || maxContributors > MaxContributors) {
    Reset();
    Valid = false;
    SourceRect = sourceRect;
    ScaleX = scaleX;
    ScaleY = scaleY;
    Support = support;
    Filter = filter;
    FilterFunction = function;
    MaxContributors = std::max(maxContributors, 1);
    int width = sourceRect.Right - sourceRect.Left + 1, height = sourceRect.Bottom - sourceRect.Top + 1;
    XCount = std::max(delphi::RoundInt(width * scaleX + 10), 0);
    YCount = std::max(delphi::RoundInt(height * scaleY + 10), 0);
    BuildWeights(XWeights, XBuffer, width, XCount, scaleX, filter, function, support, MaxContributors);
    BuildWeights(YWeights, YBuffer, height, YCount, scaleY, filter, function, support, MaxContributors);
    XBufferSize = static_cast<std::int32_t>(std::min<std::size_t>(XBuffer.size() * 4, 2147483647u));
    YBufferSize = static_cast<std::int32_t>(std::min<std::size_t>(YBuffer.size() * 4, 2147483647u));
  }
  int left = sourceArea.Left, top = sourceArea.Top;
  int width = sourceArea.Right - left + 1, height = sourceArea.Bottom - top + 1;
  if (Valid) {
    Valid = Bitmap && Bitmap->Allocated() && AreaLeft <= left && AreaTop <= top &&
            static_cast<std::int64_t>(AreaLeft) + AreaWidth >= static_cast<std::int64_t>(left) + width &&
            static_cast<std::int64_t>(AreaTop) + AreaHeight >= static_cast<std::int64_t>(top) + height;
  }
  TZTransparency none;
  const TZTransparency& t = transparency ? *transparency : none;
  if (Valid) Valid = SameSettings(t, Transparency) && !(t.AlphaMap() && t.AlphaMap()->Modified());
  if (Valid) return;
  if (t.AlphaMap()) t.AlphaMap()->SetModified(false);
  Transparency.Assign(t);
  AreaLeft = left;
  AreaTop = top;
  AreaWidth = width;
  AreaHeight = height;
  DstLeft = dstArea.Left;
  DstTop = dstArea.Top;
  DstWidth = dstArea.Right - dstArea.Left + 1;
  DstHeight = dstArea.Bottom - dstArea.Top + 1;
  if (Bitmap && (!Bitmap->Allocated() || Bitmap->DataWidth() != DstWidth || Bitmap->DataHeight() != DstHeight))
    Bitmap->AllocateDataInMemory(DstWidth, DstHeight, 4, dt32bit, false);
}

// ---------------------------------------------------------------- settings and pixels

TDrawSettings MakeDrawSettings(const TZDataBitMap& map, const TZTransparency* t) {
  TDrawSettings s;
  if (!t) return s;
  TTransparencyMode m = t->Mode();
  int mode = 0;
  if (m & tmTranspColor) {
    s.Key = true;
    mode += 1;
    int index = t->TranspIndex();
    const TPalArray& pal = map.Palette();
    if (index >= 0 && index < map.ColorCount() && index < static_cast<int>(pal.size())) {
      const TPalEntry& e = pal[static_cast<std::size_t>(index)];
      s.KeyColor = e.Blue | (e.Green << 8) | (static_cast<std::uint32_t>(e.Red) << 16);
    } else {
      TColor c = t->TranspColor();
      s.KeyColor = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
  if (m & tmOpacity) {
    mode += 2;
    s.Opacity = t->Opacity();
  }
  if (m & (tmAlphaBlend | tmAlpha32)) {
    const TZDataBitMap* a = t->AlphaMap();
    if (a && a->Allocated() && a->DataType() == dt8bit && a->DataWidth() == map.DataWidth() &&
        a->DataHeight() == map.DataHeight()) {
      s.AlphaMap = a;
      mode += 4;
    } else if (map.DataType() == dt32bit && (m & tmAlpha32)) {
      s.OwnAlpha = true;
      mode += 8;
    }
  }
  s.InvertAlpha = t->InvertAlpha();
  s.Mode = mode;
  return s;
}

namespace {

inline std::uint32_t PalColor(const TPalArray& pal, int index) {
  if (index >= static_cast<int>(pal.size())) return 0;
  const TPalEntry& e = pal[static_cast<std::size_t>(index)];
  return e.Blue | (e.Green << 8) | (static_cast<std::uint32_t>(e.Red) << 16) |
         (static_cast<std::uint32_t>(e.Reserved) << 24);
}

inline std::uint32_t Pack(int b, int g, int r) {
  return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16);
}

bool Drawable(const TZBitmap& bitmap) { return bitmap.Allocated() && bitmap.PixelFormat() == pf32bit; }

// The palette's blue, green, red and fourth bytes as four tables of 256, for
// the byte permutes of the wide passes.
struct TChannelTables {
  alignas(64) std::uint8_t Channel[4][256];
};

bool WideVectorsAvailable() {
  static const bool available = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return available;
}

// Four 64-byte vectors of channel bytes (blue, green, red, fourth) of 64
// columns to their pixels, stored from o for the columns of m.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void StoreChannelBytes(const __m512i bytes[4],
                                                                                        std::uint8_t* o, __mmask64 m) {
  // p0 to p3 hold, in each 128-bit lane L, columns 16L to 16L + 3, + 4 to
  // + 7, + 8 to + 11 and + 12 to + 15; then the lanes are put in column order.
  const __m512i bg0 = _mm512_unpacklo_epi8(bytes[0], bytes[1]), bg1 = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
  const __m512i ra0 = _mm512_unpacklo_epi8(bytes[2], bytes[3]), ra1 = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
  const __m512i p0 = _mm512_unpacklo_epi16(bg0, ra0), p1 = _mm512_unpackhi_epi16(bg0, ra0);
  const __m512i p2 = _mm512_unpacklo_epi16(bg1, ra1), p3 = _mm512_unpackhi_epi16(bg1, ra1);
  const __m512i lanes01 = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0), lanes23 = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  const __m512i low4 = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0), high4 = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  const __m512i u01 = _mm512_permutex2var_epi64(p0, lanes01, p1), u23 = _mm512_permutex2var_epi64(p2, lanes01, p3);
  const __m512i v01 = _mm512_permutex2var_epi64(p0, lanes23, p1), v23 = _mm512_permutex2var_epi64(p2, lanes23, p3);
  const __m512i pixels[4] = {_mm512_permutex2var_epi64(u01, low4, u23), _mm512_permutex2var_epi64(u01, high4, u23),
                             _mm512_permutex2var_epi64(v01, low4, v23), _mm512_permutex2var_epi64(v01, high4, v23)};
  for (int j = 0; j < 4; ++j) _mm512_mask_storeu_epi32(o + 64 * j, static_cast<__mmask16>(m >> (16 * j)), pixels[j]);
}

// An 8-bit picture's palette as pixels, once a draw rather than once a row.
struct TPaletteTable {
  explicit TPaletteTable(const TPalArray& pal) {
    for (int i = 0; i < 256; ++i) {
      Pixel[i] = PalColor(pal, i);
      for (int c = 0; c < 4; ++c) Channels.Channel[c][i] = static_cast<std::uint8_t>(Pixel[i] >> (8 * c));
    }
  }
  std::uint32_t Pixel[256];
  TChannelTables Channels;
};

// Each index's channel bytes by two 128-entry permutes, 64 indexes at a time.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUpRowWide(const TChannelTables& tables,
                                                                           const std::uint8_t* index, int count,
                                                                           std::uint8_t* out) {
  __m512i table[4][4];
  for (int c = 0; c < 4; ++c)
    for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(tables.Channel[c] + 64 * q);
  for (int x = 0; x < count; x += 64) {
    const __mmask64 m = count - x >= 64 ? ~__mmask64(0) : (__mmask64(1) << (count - x)) - 1;
    const __m512i i = _mm512_maskz_loadu_epi8(m, index + x);
    const __mmask64 high = _mm512_movepi8_mask(i);
    __m512i bytes[4];
    for (int c = 0; c < 4; ++c)
      bytes[c] = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(table[c][0], i, table[c][1]),
                                        _mm512_permutex2var_epi8(table[c][2], i, table[c][3]));
    StoreChannelBytes(bytes, out + static_cast<std::ptrdiff_t>(x) * 4, m);
  }
}

// out (4 bytes a pixel, any alignment) gets the palette's pixel of each of count indexes.
void LookUpRow(const TPaletteTable& table, const std::uint8_t* index, int count, std::uint8_t* out) {
  if (ResampleWideVectors && WideVectorsAvailable()) {
    LookUpRowWide(table.Channels, index, count, out);
    return;
  }
  for (int i = 0; i < count; ++i) std::memcpy(out + 4 * static_cast<std::ptrdiff_t>(i), &table.Pixel[index[i]], 4);
}

}  // namespace

void ConvertDataRow(const TZDataBitMap& map, int y, int x, int count, std::uint32_t* out) {
  const std::uint8_t* row = map.Rows()[static_cast<std::size_t>(y)];
  const TPalArray& pal = map.Palette();
  switch (map.DataType()) {
    case dt8bit:
      // The palette as pixels first: no bounds test a pixel.
      LookUpRow(TPaletteTable(pal), row + x, count, reinterpret_cast<std::uint8_t*>(out));
      return;
    case dt1bit:
      for (int i = 0; i < count; ++i) {
        int p = x + i;
        out[i] = PalColor(pal, (row[p >> 3] >> (7 - (p & 7))) & 1);
      }
      return;
    case dt4bit:
      for (int i = 0; i < count; ++i) {
        int p = x + i;
        out[i] = PalColor(pal, (p & 1) ? row[p >> 1] & 15 : row[p >> 1] >> 4);
      }
      return;
    case dt24bit: {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      for (int i = 0; i < count; ++i, p += 3) out[i] = Pack(p[0], p[1], p[2]);
      return;
    }
    case dt32bit: std::memcpy(out, row + static_cast<std::ptrdiff_t>(x) * 4, static_cast<std::size_t>(count) * 4); return;
    case dt15bit:
    case dt16bit: {
      bool six = map.DataType() == dt16bit;
      for (int i = 0; i < count; ++i) {
        std::uint16_t w;
        std::memcpy(&w, row + 2 * static_cast<std::ptrdiff_t>(x + i), 2);
        out[i] = six ? Pack((w & 31) * 8, ((w >> 5) & 63) * 4, (w >> 11) * 8)
                     : Pack((w & 31) * 8, ((w >> 5) & 31) * 8, ((w >> 10) & 31) * 8);
      }
      return;
    }
    default: {
      TColorContext c;
      map.LoadColorContext(c);
      c.Row = row;
      c.Scale = 1;
      c.Clamp = true;
      int bands = map.Bands();
      for (int i = 0; i < count; ++i) {
        map.ReadPixelRGB((x + i) * bands, c);
        out[i] = Pack(c.C0, c.C1, c.C2);
      }
    }
  }
}

// ---------------------------------------------------------------- unscaled blits

namespace {

// Clips r to the working rectangle and to the part that lands inside bitmap.
bool ClipBlit(const TZDataBitMap& map, const TZBitmap& bitmap, int x, int y, TRect& r) {
  if (!Drawable(bitmap) || !map.Allocated()) return false;
  if (!ClipRectToDataBitmap(map, r)) return false;
  r.Left = std::max(r.Left, x);
  r.Top = std::max(r.Top, y);
  r.Right = static_cast<int>(std::min<std::int64_t>(r.Right, static_cast<std::int64_t>(x) + bitmap.Width() - 1));
  r.Bottom = static_cast<int>(std::min<std::int64_t>(r.Bottom, static_cast<std::int64_t>(y) + bitmap.Height() - 1));
  return r.Left <= r.Right && r.Top <= r.Bottom;
}

// mode: 0 plain, 1 to 3 keyed, 4 to 7 alpha map, 8 to 11 own alpha.
void Blit(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect r, int mode, const TDrawSettings& s) {
  int type = map.DataType();
  if (type == dtFloat10 || type == dtFloat11 || type == dtNone) return;
  if (!ClipBlit(map, bitmap, x, y, r)) return;
  int group = mode == 0 ? 0 : mode < 4 ? 1 : 2;
  int variant = group == 1 ? mode - 1 : mode & 3;
  bool key = group == 1 ? variant != 1 : (variant & 1) != 0;
  bool opacity = group == 1 ? variant != 0 : (variant & 2) != 0;
  bool alphaMap = mode >= 4 && mode < 8;
  if (alphaMap && !s.AlphaMap) return;
  if (mode >= 8 && type != dt32bit) return;
  if (group != 0) SetupAlphaTables(true, false);
  int o = opacity ? s.Opacity : 255;
  int count = r.Right - r.Left + 1;
  std::vector<std::uint32_t> buf(static_cast<std::size_t>(count));
  std::optional<TPaletteTable> palette;
  if (group == 0 && type == dt8bit) palette.emplace(map.Palette());
  for (int v = r.Top; v <= r.Bottom; ++v) {
    std::uint8_t* t = bitmap.Rows()[static_cast<std::size_t>(v - y)] + static_cast<std::ptrdiff_t>(r.Left - x) * 4;
    if (group == 0 && type == dt32bit) {
      // Already the target's pixels: one copy, not two.
      std::memcpy(t, map.Rows()[static_cast<std::size_t>(v)] + static_cast<std::ptrdiff_t>(r.Left) * 4,
                  static_cast<std::size_t>(count) * 4);
      continue;
    }
    if (palette) {
      // Straight into the target, the palette looked up once.
      LookUpRow(*palette, map.Rows()[static_cast<std::size_t>(v)] + r.Left, count, t);
      continue;
    }
    ConvertDataRow(map, v, r.Left, count, buf.data());
    if (group == 0) {
      std::memcpy(t, buf.data(), static_cast<std::size_t>(count) * 4);
      continue;
    }
    const std::uint8_t* am = alphaMap ? s.AlphaMap->Rows()[static_cast<std::size_t>(v)] + r.Left : nullptr;
    for (int i = 0; i < count; ++i, t += 4) {
      std::uint32_t p = buf[static_cast<std::size_t>(i)];
      if (key && (p & 0xFFFFFF) == s.KeyColor) continue;
      std::uint8_t src[4] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
      if (group == 1) {
        for (int k = 0; k < 4; ++k) t[k] = static_cast<std::uint8_t>(Mul(o, src[k]) + Mul(255 - o, t[k]));
        continue;
      }
      int a = alphaMap ? am[i] : src[3];
      if (s.InvertAlpha) a = 255 - a;
      for (int k = 0; k < 3; ++k) {
        int c = Mul(a, src[k]) + Mul(255 - a, t[k]);
        t[k] = static_cast<std::uint8_t>(opacity ? Mul(o, c) + Mul(255 - o, t[k]) : c);
      }
      t[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace

void BlitDataBitmap(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect r) {
  Blit(map, bitmap, x, y, r, 0, TDrawSettings{});
}
void BlitDataBitmapKeyed(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect r, int variant,
                         const TDrawSettings& s) {
  if (variant >= 0 && variant <= 2) Blit(map, bitmap, x, y, r, 1 + variant, s);
}
void BlitDataBitmapAlphaMap(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect r, int variant,
                            const TDrawSettings& s) {
  if (variant >= 0 && variant <= 3) Blit(map, bitmap, x, y, r, 4 + variant, s);
}
void BlitDataBitmapAlpha32(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect r, int variant,
                           const TDrawSettings& s) {
  if (variant >= 0 && variant <= 3) Blit(map, bitmap, x, y, r, 8 + variant, s);
}

// ---------------------------------------------------------------- two-pass filter

namespace {

// Source rows converted to blue, green, red and the alpha of the draw, for a
// column range, kept in a ring that one record's rows never overflow.
class TRowRing {
public:
  // 32-bit rows that the draw takes as they are need no ring: they are read in place.
  TRowRing(const TZDataBitMap& map, const TDrawSettings& s, bool alpha, int firstColumn, int columns, int size)
      : map_(map), s_(s), alpha_(alpha), inPlace_(map.DataType() == dt32bit && !alpha), first_(firstColumn),
        columns_(columns), size_(std::max(size, 1)), data_(inPlace_ ? 0 : static_cast<std::size_t>(size_) * columns),
        tags_(static_cast<std::size_t>(size_), -1) {
    if (map.DataType() == dt8bit) palette_.emplace(map.Palette());
  }

  const std::uint8_t* Row(int y) {
    if (inPlace_) return map_.Rows()[static_cast<std::size_t>(y)] + static_cast<std::ptrdiff_t>(first_) * 4;
    std::size_t slot = static_cast<std::size_t>(y % size_);
    std::uint32_t* out = data_.data() + slot * columns_;
    if (tags_[slot] != y) {
      tags_[slot] = y;
      if (palette_)
        LookUpRow(*palette_, map_.Rows()[static_cast<std::size_t>(y)] + first_, columns_,
                  reinterpret_cast<std::uint8_t*>(out));
      else
        ConvertDataRow(map_, y, first_, columns_, out);
      if (alpha_) AddAlpha(y, out);
    }
    return reinterpret_cast<const std::uint8_t*>(out);
  }

private:
  void AddAlpha(int y, std::uint32_t* out) const {
    const std::uint8_t* am = s_.AlphaMap ? s_.AlphaMap->Rows()[static_cast<std::size_t>(y)] + first_ : nullptr;
    for (int i = 0; i < columns_; ++i) {
      std::uint32_t p = out[i];
      int a = 255;
      if (s_.Key && (p & 0xFFFFFF) == s_.KeyColor) a = 0;
      else if (am) a = s_.InvertAlpha ? 255 - am[i] : am[i];
      else if (s_.OwnAlpha) a = s_.InvertAlpha ? 255 - static_cast<int>(p >> 24) : static_cast<int>(p >> 24);
      out[i] = (p & 0xFFFFFF) | (static_cast<std::uint32_t>(a) << 24);
    }
  }

  const TZDataBitMap& map_;
  const TDrawSettings& s_;
  bool alpha_, inPlace_;
  int first_, columns_, size_;
  std::optional<TPaletteTable> palette_;
  std::vector<std::uint32_t> data_;
  std::vector<int> tags_;
};

struct TTap {
  std::ptrdiff_t Offset = 0;
  const std::int32_t* First = nullptr;
  const std::int32_t* End = nullptr;
  std::int32_t PairFirst = 0, PairCount = -1;  // -1: weights too wide for pairs
  std::uint16_t BoxScale = 0;                  // 64 w where every pixel has weight w, else 0
};

inline std::uint8_t Shifted(std::int32_t sum) {
  // Rounded weights may add up to a little more than 1024.
  return static_cast<std::uint8_t>(std::clamp(sum >> 10, 0, 255));
}

// Weights fit 16 bits for every filter here (they sum to about 1024 and none
// is negative), so two taps at a time go through one multiply-add of 16-bit
// pairs; the sums are the same integers as one tap at a time.
bool PairableWeights(const std::int32_t* w, const std::int32_t* end) {
  for (; w != end; ++w)
    if (*w < -32768 || *w > 32767) return false;
  return true;
}

inline __m128i WeightPair(std::int32_t a, std::int32_t b) {
  return _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) & 0xFFFF)));
}

// One weight w of 1 to 1023 on every one of count (at most 257) pixels: their
// channel sums fit 16-bit lanes, and floor(w x sum / 1024), what Shifted makes
// of w x sum, is the high half of sum x 64w.
inline bool BoxWeights(const std::int32_t* w, const std::int32_t* end) {
  if (end - w > 257 || w == end || *w < 1 || *w > 1023) return false;
  for (const std::int32_t* v = w; v != end; ++v)
    if (*v != *w) return false;
  return true;
}

// The blue-green-red-fourth bytes of count pixels from p at one weight
// (scale: 64w in each 16-bit lane), as Shifted of their weighted sums.
inline std::uint32_t BoxSum(const std::uint8_t* p, int count, __m128i scale) {
  alignas(16) static constexpr std::uint32_t tail[4][4] = {
      {0, 0, 0, 0}, {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}};
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = zero, hi = zero;
  int k = 0;
  for (; k + 4 <= count; k += 4, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
  }
  if (k < count) {
    const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(tail[count - k])));
    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
  }
  __m128i sum = _mm_add_epi16(lo, hi);
  sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
  // At most about 256 (the weights sum to about 1024), so the signed pack only clamps to 255.
  const __m128i shifted = _mm_mulhi_epu16(sum, scale);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shifted, shifted)));
}

// Four 32-bit sums to bytes as Shifted does: the arithmetic shift, then the
// saturating packs hold each to 0..255.
inline __m128i ShiftedBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(a, 10), _mm_srai_epi32(b, 10)),
                          _mm_packs_epi32(_mm_srai_epi32(c, 10), _mm_srai_epi32(d, 10)));
}

// The compiler's own 64-byte intrinsics start from an undefined vector,
// which it then takes for an uninitialised one.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// VerticalRow's pairs of rows 64 bytes at a time: each 16-byte lane as one
// of its 16-byte steps, so the same bytes. Returns the bytes made.
__attribute__((target("avx512f,avx512bw"))) std::size_t VerticalPairsWide(const std::uint8_t* const* rows, int taps,
                                                                          const __m128i* pairs, int npairs,
                                                                          std::size_t n, std::uint8_t* out) {
  const __m512i zero = _mm512_setzero_si512();
  std::size_t done = 0;
  for (; done + 64 <= n; done += 64) {
    __m512i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (int j = 0; j < npairs; ++j) {
      const std::uint8_t* ra = rows[2 * j];
      const std::uint8_t* rb = 2 * j + 1 < taps ? rows[2 * j + 1] : ra;
      // Addresses, not pointers: they may lie past the rows.
      _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(ra) + done + 2048), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(rb) + done + 2048), _MM_HINT_T0);
      const __m512i a = _mm512_loadu_si512(ra + done), b = _mm512_loadu_si512(rb + done);
      const __m512i lo = _mm512_unpacklo_epi8(a, b), hi = _mm512_unpackhi_epi8(a, b);
      const __m512i w = _mm512_broadcast_i32x4(pairs[j]);
      s0 = _mm512_add_epi32(s0, _mm512_madd_epi16(_mm512_unpacklo_epi8(lo, zero), w));
      s1 = _mm512_add_epi32(s1, _mm512_madd_epi16(_mm512_unpackhi_epi8(lo, zero), w));
      s2 = _mm512_add_epi32(s2, _mm512_madd_epi16(_mm512_unpacklo_epi8(hi, zero), w));
      s3 = _mm512_add_epi32(s3, _mm512_madd_epi16(_mm512_unpackhi_epi8(hi, zero), w));
    }
    const __m512i v = _mm512_packus_epi16(_mm512_packs_epi32(_mm512_srai_epi32(s0, 10), _mm512_srai_epi32(s1, 10)),
                                          _mm512_packs_epi32(_mm512_srai_epi32(s2, 10), _mm512_srai_epi32(s3, 10)));
    _mm512_storeu_si512(out + done, v);
  }
  return done;
}

#pragma GCC diagnostic pop

// The vertical pass of one destination row: out gets columns x 4 bytes.
void VerticalRow(TRowRing& ring, const TContributor& c, int columns, std::int32_t* acc, std::uint8_t* out,
                 std::vector<const std::uint8_t*>& rows, std::vector<__m128i>& pairs) {
  std::size_t n = static_cast<std::size_t>(columns) * 4;
  if (c.Last < 0) {
    std::memset(out, 0, n);
    return;
  }
  const int taps = static_cast<int>(c.WeightsEnd - c.Weights);
  rows.clear();
  for (int k = 0; k < taps; ++k) rows.push_back(ring.Row(c.First + k));
  std::size_t done = 0;
  if (PairableWeights(c.Weights, c.WeightsEnd)) {
    // An odd last row is paired with itself at weight 0.
    pairs.clear();
    for (int k = 0; k < taps; k += 2) pairs.push_back(WeightPair(c.Weights[k], k + 1 < taps ? c.Weights[k + 1] : 0));
    const int npairs = static_cast<int>(pairs.size());
    if (ResampleWideVectors && WideVectorsAvailable()) done = VerticalPairsWide(rows.data(), taps, pairs.data(), npairs, n, out);
    const __m128i zero = _mm_setzero_si128();
    for (; done + 16 <= n; done += 16) {
      __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
      for (int j = 0; j < npairs; ++j) {
        const std::uint8_t* ra = rows[static_cast<std::size_t>(2 * j)];
        const std::uint8_t* rb = 2 * j + 1 < taps ? rows[static_cast<std::size_t>(2 * j + 1)] : ra;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + done));
        const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
        const __m128i w = pairs[static_cast<std::size_t>(j)];
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
        s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), ShiftedBytes(s0, s1, s2, s3));
    }
  }
  if (done == n) return;
  std::fill(acc + done, acc + n, 0);
  for (int k = 0; k < taps; ++k) {
    const std::uint8_t* src = rows[static_cast<std::size_t>(k)];
    std::int32_t wk = c.Weights[k];
    for (std::size_t i = done; i < n; ++i) acc[i] += wk * src[i];
  }
  for (std::size_t i = done; i < n; ++i) out[i] = Shifted(acc[i]);
}

// Consecutive taps of one weight: w times the sum of their pixels is the sum
// of their products, so a run costs one multiply a channel, not one a tap.
struct TRun {
  std::int32_t Tap = 0, Count = 0, Weight = 0;
};
// At most this many taps a run, so that a sum of 8-bit values stays within a
// signed 16-bit lane.
constexpr int MaxRunTaps = 128;

// The runs of nonzero weights of one record, taps counted from its first.
void WeightRuns(const TContributor& c, std::vector<TRun>& runs) {
  runs.clear();
  if (c.Last < 0) return;
  const int taps = static_cast<int>(c.WeightsEnd - c.Weights);
  for (int k = 0; k < taps; ++k) {
    const std::int32_t w = c.Weights[k];
    if (w == 0) continue;
    if (!runs.empty() && runs.back().Weight == w && runs.back().Tap + runs.back().Count == k &&
        runs.back().Count < MaxRunTaps)
      ++runs.back().Count;
    else
      runs.push_back({k, 1, w});
  }
}

// Columns [Begin, End) that the horizontal pass weighs.
struct TSegment {
  int Begin = 0, End = 0;
};

// A run's four 16-bit lane sums times its weight, added to four 32-bit sums.
inline __m128i AddRun(__m128i acc, std::uint64_t lanes, __m128i weight) {
  return _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(lanes)),
                                                              _mm_setzero_si128()),
                                           weight));
}

// The vertical pass of one destination row straight from 8-bit indexes, for
// the weighed columns only: rows[i] is the i-th weighted tap's row from the
// first column, palette the pixels as 16-bit lanes (blue, green, red, fourth
// byte). The same integer sums as VerticalRow, so the same bytes.
void IndexedVerticalRow(const std::uint8_t* const* rows, const std::vector<TRun>& runs,
                        const std::vector<TSegment>& segments, const std::uint64_t* palette, std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (const TSegment& segment : segments) {
    int x = segment.Begin;
    for (; x + 4 <= segment.End; x += 4) {
      __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
      for (const TRun& run : runs) {
        std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const std::uint8_t* const* r = rows + run.Tap;
        for (int k = 0; k < run.Count; ++k) {
          const std::uint8_t* p = r[k] + x;
          _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 1024), _MM_HINT_T0);
          s0 += palette[p[0]];
          s1 += palette[p[1]];
          s2 += palette[p[2]];
          s3 += palette[p[3]];
        }
        const __m128i w = _mm_set1_epi32(run.Weight & 0xFFFF);
        a0 = AddRun(a0, s0, w);
        a1 = AddRun(a1, s1, w);
        a2 = AddRun(a2, s2, w);
        a3 = AddRun(a3, s3, w);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(x) * 4), ShiftedBytes(a0, a1, a2, a3));
    }
    for (; x < segment.End; ++x) {
      __m128i a = zero;
      for (const TRun& run : runs) {
        std::uint64_t sum = 0;
        const std::uint8_t* const* r = rows + run.Tap;
        for (int k = 0; k < run.Count; ++k) sum += palette[r[k][x]];
        a = AddRun(a, sum, _mm_set1_epi32(run.Weight & 0xFFFF));
      }
      const auto v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ShiftedBytes(a, a, a, a)));
      std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, &v, 4);
    }
  }
}

// IndexedVerticalRow for a record of one run of weight 1 to 1023 and at most
// 257 taps: the lane sums times the weight by the high half of sum x 64w, as
// in IndexedVerticalRowWide. A segment's last columns go as a group of four that
// overlaps the one before, so no column goes alone where a segment has four.
void IndexedVerticalRowOneRun(const std::uint8_t* const* rows, int taps, int weight,
                              const std::vector<TSegment>& segments, const std::uint64_t* palette, std::uint8_t* out) {
  const __m128i scale = _mm_set1_epi16(static_cast<short>(weight << 6));
  auto pixels = [&](std::uint64_t a, std::uint64_t b) {
    const __m128i sums = _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
    const __m128i v = _mm_mulhi_epu16(sums, scale);
    // At most 255 as unsigned first: a lane above 32767 would pack as 0.
    return _mm_packus_epi16(_mm_sub_epi16(v, _mm_subs_epu16(v, _mm_set1_epi16(255))), _mm_setzero_si128());
  };
  for (const TSegment& segment : segments) {
    const int n = segment.End - segment.Begin;
    if (n < 4) {
      for (int x = segment.Begin; x < segment.End; ++x) {
        std::uint64_t sum = 0;
        for (int k = 0; k < taps; ++k) sum += palette[rows[k][x]];
        const auto v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixels(sum, 0)));
        std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, &v, 4);
      }
      continue;
    }
    for (int x = segment.Begin;; x += 4) {
      x = std::min(x, segment.End - 4);
      std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int k = 0; k < taps; ++k) {
        const std::uint8_t* p = rows[k] + x;
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 1024), _MM_HINT_T0);
        std::uint32_t four;
        std::memcpy(&four, p, 4);
        s0 += palette[four & 0xFF];
        s1 += palette[(four >> 8) & 0xFF];
        s2 += palette[(four >> 16) & 0xFF];
        s3 += palette[four >> 24];
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(x) * 4), pixels(s0, s1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(x + 2) * 4), pixels(s2, s3));
      if (x + 4 == segment.End) break;
    }
  }
}

// IndexedVerticalRow for a record of one run of weight 1 to 1023 and at most
// 257 taps, over columns [begin, end), 64 at a time: each row's indexes become
// channel bytes by two 128-entry permutes, added as 16-bit lanes (even and odd
// columns apart). floor(w x sum / 1024) is then the high half of
// sum x 64w, which fits 16 bits. With channels 3 the fourth byte is 0.
template <int Channels>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void IndexedVerticalRowWide(
    const std::uint8_t* const* rows, int taps, int weight, int begin, int end, const TChannelTables& tables,
    std::uint8_t* out) {
  __m512i table[Channels][4];
  for (int c = 0; c < Channels; ++c)
    for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(tables.Channel[c] + 64 * q);
  const __m512i zero = _mm512_setzero_si512(), low = _mm512_set1_epi16(0x00FF), top = _mm512_set1_epi16(255);
  const __m512i scale = _mm512_set1_epi16(static_cast<short>(weight << 6));
  for (int x = begin; x < end; x += 64) {
    const __mmask64 m = end - x >= 64 ? ~__mmask64(0) : (__mmask64(1) << (end - x)) - 1;
    __m512i even[Channels], odd[Channels];
    for (int c = 0; c < Channels; ++c) even[c] = odd[c] = zero;
    for (int k = 0; k < taps; ++k) {
      // Eleven or so rows at once are more streams than the hardware fetches
      // ahead on its own. An address, not a pointer: it may lie past the row.
      _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(rows[k]) + x + 1024), _MM_HINT_T0);
      const __m512i index = _mm512_maskz_loadu_epi8(m, rows[k] + x);
      const __mmask64 high = _mm512_movepi8_mask(index);
      for (int c = 0; c < Channels; ++c) {
        const __m512i v = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(table[c][0], index, table[c][1]),
                                                 _mm512_permutex2var_epi8(table[c][2], index, table[c][3]));
        even[c] = _mm512_add_epi16(even[c], _mm512_and_si512(v, low));
        odd[c] = _mm512_add_epi16(odd[c], _mm512_srli_epi16(v, 8));
      }
    }
    __m512i bytes[4] = {zero, zero, zero, zero};
    for (int c = 0; c < Channels; ++c)
      bytes[c] = _mm512_or_si512(_mm512_min_epu16(_mm512_mulhi_epu16(even[c], scale), top),
                                 _mm512_slli_epi16(_mm512_min_epu16(_mm512_mulhi_epu16(odd[c], scale), top), 8));
    StoreChannelBytes(bytes, out + static_cast<std::ptrdiff_t>(x) * 4, m);
  }
}

// The weighed sums of one target pixel's count pairs of taps from p: two
// pixels' bytes interleaved channel by channel, widened to 16 bits, a
// multiply-add with the pair's weights.
inline __m128i PairSum(const __m128i* w, const std::uint8_t* p, int count) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int j = 0; j < count; ++j, p += 8) {
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i both = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(both, w[j]));
  }
  return sum;
}

// Four pixels' blue, green and red over the fourth bytes of out.
inline void StoreKeepingFourth(std::uint8_t* out, __m128i v) {
  const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(old, fourth), _mm_andnot_si128(fourth, v)));
}

inline void StoreKeepingFourth(std::uint8_t* out, std::uint32_t v) {
  std::uint32_t old;
  std::memcpy(&old, out, 4);
  old = (old & 0xFF000000u) | (v & 0x00FFFFFFu);
  std::memcpy(out, &old, 4);
}

// The horizontal pass of an opaque row into count target pixels from out:
// Fixed pairs of taps a pixel, or each its own count where Fixed is 0. Four
// pixels go out in one store; everything the loop needs is in locals, since a
// store of bytes may alias anything in memory.
template <int Fixed>
void PairedRow(const TTap* taps, int count, const __m128i* pairs, const std::uint8_t* tmp, std::uint8_t* out) {
  auto sum = [&](const TTap& tap) { return PairSum(pairs + tap.PairFirst, tmp + tap.Offset, Fixed ? Fixed : tap.PairCount); };
  int c = 0;
  for (; c + 4 <= count; c += 4)
    StoreKeepingFourth(out + 4 * static_cast<std::ptrdiff_t>(c),
                       ShiftedBytes(sum(taps[c]), sum(taps[c + 1]), sum(taps[c + 2]), sum(taps[c + 3])));
  for (; c < count; ++c) {
    const __m128i v = sum(taps[c]);
    StoreKeepingFourth(out + 4 * static_cast<std::ptrdiff_t>(c),
                       static_cast<std::uint32_t>(_mm_cvtsi128_si32(ShiftedBytes(v, v, v, v))));
  }
}

// The pair weights of four target columns side by side, one 16-byte lane a
// column, for PairedRowWide.
struct alignas(64) TFourPairs {
  __m128i Lane[4];
};

#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // as for VerticalPairsWide
#endif

// PairedRow of one or two pairs a pixel, four pixels in the four lanes of a
// 64-byte vector: each lane as one pixel of PairedRow, so the same bytes.
// Returns the pixels made, a multiple of four.
template <int Fixed>
__attribute__((target("avx512f,avx512bw"))) int PairedRowWide(const TTap* taps, int count, const TFourPairs* pairs,
                                                              const std::uint8_t* tmp, std::uint8_t* out) {
  static_assert(Fixed == 1 || Fixed == 2);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i firsts = _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  auto load = [&](int c) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tmp + taps[c].Offset)); };
  int c = 0;
  for (; c + 4 <= count; c += 4, pairs += Fixed) {
    // A pixel's taps are 8 x Fixed bytes from its offset: one 16-byte load (the rows are padded).
    __m512i v = _mm512_castsi128_si512(load(c));
    v = _mm512_inserti32x4(v, load(c + 1), 1);
    v = _mm512_inserti32x4(v, load(c + 2), 2);
    v = _mm512_inserti32x4(v, load(c + 3), 3);
    const __m512i next = _mm512_bsrli_epi128(v, 4);
    __m512i sum = _mm512_madd_epi16(_mm512_unpacklo_epi8(_mm512_unpacklo_epi8(v, next), zero),
                                    _mm512_load_si512(pairs[0].Lane));
    if constexpr (Fixed == 2)
      sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_unpacklo_epi8(_mm512_unpackhi_epi8(v, next), zero),
                                                    _mm512_load_si512(pairs[1].Lane)));
    const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(_mm512_srai_epi32(sum, 10), zero), zero);
    StoreKeepingFourth(out + 4 * static_cast<std::ptrdiff_t>(c),
                       _mm512_castsi512_si128(_mm512_permutexvar_epi32(firsts, bytes)));
  }
  return c;
}

#pragma GCC diagnostic pop

// PairedRow where some pixels weigh their many taps alike: those add their
// pixels up first.
void BoxedRow(const TTap* taps, int count, const __m128i* pairs, const std::uint8_t* tmp, std::uint8_t* out) {
  for (int c = 0; c < count; ++c) {
    const TTap& tap = taps[c];
    const std::uint8_t* p = tmp + tap.Offset;
    std::uint32_t v;
    if (tap.BoxScale) {
      v = BoxSum(p, static_cast<int>(tap.End - tap.First), _mm_set1_epi16(static_cast<short>(tap.BoxScale)));
    } else {
      const __m128i sum = PairSum(pairs + tap.PairFirst, p, tap.PairCount);
      v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ShiftedBytes(sum, sum, sum, sum)));
    }
    StoreKeepingFourth(out + 4 * static_cast<std::ptrdiff_t>(c), v);
  }
}

}  // namespace

// What a draw of one area works out from the weights before its bands start:
// kept in the cache, since a repaint after a pixel change draws the same area.
struct TResamplePlan {
  // The draw it was made for.
  std::int32_t DstLeft = 0, DstTop = 0, C0 = 0, C1 = -1, R0 = 0, R1 = -1;
  bool Transparent = false, Indexable = false;

  int FirstColumn = 0, Columns = 1;  // the source columns the horizontal pass reaches
  bool Indexed = false;
  std::vector<TSegment> Segments;
  std::vector<TTap> Taps;  // the target's columns c0 to c1
  std::vector<__m128i> Pairs;
  // With one or two pairs a column, where the processor has 64-byte vectors:
  // the pairs of each four columns side by side.
  std::vector<TFourPairs> FourPairs;
  int MaxPairs = 0, FixedPairs = 0;
  bool Paired = true, Boxed = false;
  // Opaque draws where every column and row takes one source pixel at the
  // full weight (nearest, a box enlarging), or none past the picture's edge:
  // the weighed sums are that pixel, or black. Per target column, the pixel's
  // column in the converted row, -1 for none.
  bool Picked = false;
  std::vector<std::int32_t> PickedColumns;
};

namespace {

void BuildPlan(TResamplePlan& plan, const TResampleCache& cache, const TZDataBitMap& map) {
  auto record = [](const TWeightList& list, std::int64_t i) -> const TContributor* {
    return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
  };
  const int c0 = plan.C0, c1 = plan.C1, r0 = plan.R0, r1 = plan.R1;
  const std::int64_t left = plan.DstLeft, top = plan.DstTop;
  int firstCol = map.LastColumn(), lastCol = 0;
  bool any = false;
  for (int c = c0; c <= c1; ++c) {
    const TContributor* w = record(cache.XWeights, left + c);
    if (!w || w->Last < 0) continue;
    any = true;
    firstCol = std::min(firstCol, w->First);
    lastCol = std::max(lastCol, w->First + w->Last);
  }
  if (!any) firstCol = lastCol = 0;  // every pixel black; the ring still needs a column
  lastCol = std::min(lastCol, map.LastColumn());
  const int columns = lastCol - firstCol + 1;
  plan.FirstColumn = firstCol;
  plan.Columns = columns;
  // Reductions of 8-bit pictures whose rows are each weighed about once, in
  // runs of two or more equal weights, take the vertical pass straight from
  // the indexes and only for the columns that the horizontal pass weighs
  // (from two taps a run on, this beats converting every column first).
  bool indexed = plan.Indexable;
  if (indexed) {
    std::int64_t taps = 0, runCount = 0, lowRow = map.LastRow(), highRow = 0;
    std::vector<TRun> runs;
    for (int r = r0; r <= r1 && indexed; ++r) {
      const TContributor* yw = record(cache.YWeights, top + r);
      if (!yw || yw->Last < 0) continue;
      indexed = PairableWeights(yw->Weights, yw->WeightsEnd);
      WeightRuns(*yw, runs);
      for (const TRun& run : runs) taps += run.Count;
      runCount += static_cast<std::int64_t>(runs.size());
      lowRow = std::min<std::int64_t>(lowRow, yw->First);
      highRow = std::max<std::int64_t>(highRow, yw->First + yw->Last);
    }
    indexed = indexed && taps > 0 && taps <= 2 * (highRow - lowRow + 1) && taps >= 2 * runCount;
  }
  plan.Indexed = indexed;
  if (indexed) {
    std::vector<std::uint8_t> weighed(static_cast<std::size_t>(columns) + 1, 0);
    for (int c = c0; c <= c1; ++c) {
      const TContributor* xw = record(cache.XWeights, left + c);
      if (!xw || xw->Last < 0) continue;
      for (const std::int32_t* w = xw->Weights; w != xw->WeightsEnd; ++w) {
        const std::int64_t col = static_cast<std::int64_t>(xw->First) + (w - xw->Weights) - firstCol;
        if (*w != 0 && col >= 0 && col < columns) weighed[static_cast<std::size_t>(col)] = 1;
      }
    }
    for (int col = 0; col < columns; ++col) {
      if (!weighed[static_cast<std::size_t>(col)]) continue;
      if (plan.Segments.empty() || plan.Segments.back().End != col) plan.Segments.push_back({col, col});
      plan.Segments.back().End = col + 1;
    }
  }
  // The horizontal records of the target's columns. Where every column's taps
  // fit a few pairs, each is padded to the longest with zero weights, so the
  // loop over the columns has a fixed count.
  std::vector<TTap>& taps = plan.Taps;
  taps.assign(static_cast<std::size_t>(c1 - c0 + 1), TTap{});
  int maxPairs = 0;
  bool paired = true;
  for (int c = c0; c <= c1; ++c) {
    const TContributor* xw = record(cache.XWeights, left + c);
    if (!xw || xw->Last < 0) continue;
    taps[static_cast<std::size_t>(c - c0)] = {static_cast<std::ptrdiff_t>(xw->First - firstCol) * 4, xw->Weights,
                                              xw->WeightsEnd};
    paired = paired && PairableWeights(xw->Weights, xw->WeightsEnd);
    maxPairs = std::max(maxPairs, static_cast<int>((xw->WeightsEnd - xw->Weights + 1) / 2));
  }
  const int fixedPairs = paired && maxPairs <= 4 ? maxPairs : 0;
  // Opaque draws add up the pixels of a column that weighs them alike first,
  // where the columns have too many taps for the fixed pair counts.
  for (TTap& tap : taps)
    if (!plan.Transparent && paired && fixedPairs == 0 && BoxWeights(tap.First, tap.End)) {
      tap.BoxScale = static_cast<std::uint16_t>(*tap.First << 6);
      plan.Boxed = true;
    }
  if (paired) {
    std::vector<__m128i>& pairs = plan.Pairs;
    pairs.reserve(taps.size() * static_cast<std::size_t>(maxPairs));
    for (TTap& tap : taps) {
      tap.PairFirst = static_cast<std::int32_t>(pairs.size());
      for (const std::int32_t* w = tap.First; w < tap.End; w += 2)
        pairs.push_back(WeightPair(w[0], w + 1 < tap.End ? w[1] : 0));
      while (static_cast<int>(pairs.size()) - tap.PairFirst < fixedPairs) pairs.push_back(_mm_setzero_si128());
      tap.PairCount = static_cast<std::int32_t>(pairs.size()) - tap.PairFirst;
    }
  }
  plan.MaxPairs = maxPairs;
  plan.FixedPairs = fixedPairs;
  if (paired && (fixedPairs == 1 || fixedPairs == 2) && WideVectorsAvailable()) {
    plan.FourPairs.resize(taps.size() / 4 * static_cast<std::size_t>(fixedPairs));
    for (std::size_t g = 0; g < taps.size() / 4; ++g)
      for (int j = 0; j < fixedPairs; ++j)
        for (int k = 0; k < 4; ++k)
          plan.FourPairs[g * fixedPairs + j].Lane[k] = plan.Pairs[static_cast<std::size_t>(taps[4 * g + k].PairFirst + j)];
  }
  plan.Paired = paired;
  auto none = [](const TContributor* w) { return !w || w->Last < 0; };
  auto whole = [](const TContributor* w) { return w->Last == 0 && w->Weights[0] == 1024; };
  bool picked = ResamplePickPixels && !plan.Transparent && !indexed && paired;
  for (int r = r0; r <= r1 && picked; ++r) {
    const TContributor* w = record(cache.YWeights, top + r);
    picked = none(w) || whole(w);
  }
  if (picked) plan.PickedColumns.assign(static_cast<std::size_t>(c1 - c0 + 1), -1);
  for (int c = c0; c <= c1 && picked; ++c) {
    const TContributor* w = record(cache.XWeights, left + c);
    if (none(w)) continue;
    picked = whole(w);
    plan.PickedColumns[static_cast<std::size_t>(c - c0)] = w->First - firstCol;
  }
  plan.Picked = picked;
  if (!picked) plan.PickedColumns.clear();
}

// The cache's plan for this draw, made anew where the last was for another.
// Its taps point into the cache's weights, so Reset drops it with them.
const TResamplePlan& PlanOf(TResampleCache& cache, const TZDataBitMap& map, const TRect& dst, int c0, int c1, int r0,
                            int r1, bool transparent, bool indexable) {
  const TResamplePlan* p = cache.Plan.get();
  if (p && p->DstLeft == dst.Left && p->DstTop == dst.Top && p->C0 == c0 && p->C1 == c1 && p->R0 == r0 &&
      p->R1 == r1 && p->Transparent == transparent && p->Indexable == indexable)
    return *p;
  auto plan = std::make_shared<TResamplePlan>();
  plan->DstLeft = dst.Left;
  plan->DstTop = dst.Top;
  plan->C0 = c0;
  plan->C1 = c1;
  plan->R0 = r0;
  plan->R1 = r1;
  plan->Transparent = transparent;
  plan->Indexable = indexable;
  BuildPlan(*plan, cache, map);
  cache.Plan = std::move(plan);
  return *cache.Plan;
}

}  // namespace

namespace {

// Copies (or blends premultiplied) w x h pixels from (sx, sy) of src to (dx, dy) of dst.
void CopyResult(const TZBitmap& src, int sx, int sy, TZBitmap& dst, int dx, int dy, int w, int h, bool blend) {
  if (!Drawable(src) || !Drawable(dst)) return;
  // Clip against both bitmaps.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, src.Width() - sx, dst.Width() - dx});
  h = std::min({h, src.Height() - sy, dst.Height() - dy});
  if (w <= 0 || h <= 0) return;
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* s = src.Rows()[static_cast<std::size_t>(sy + j)] + static_cast<std::ptrdiff_t>(sx) * 4;
    std::uint8_t* d = dst.Rows()[static_cast<std::size_t>(dy + j)] + static_cast<std::ptrdiff_t>(dx) * 4;
    if (!blend) {
      std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
      continue;
    }
    for (int i = 0; i < w; ++i, s += 4, d += 4) {
      int rest = 255 - s[3];
      for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(s[k] + Mul(rest, d[k]));
    }
  }
}

}  // namespace

bool ResampleFiltered(TZDataBitMap& map, const TRect& src, TZBitmap& bitmap, TResampleCache* cache,
                      const TZTransparency* transparency, int y, int x, double scaleX, double scaleY,
                      TResamplingFilter filter, const TRect& dst) {
  if (src.Right < src.Left || src.Bottom < src.Top || dst.Right < dst.Left || dst.Bottom < dst.Top) return false;
  if (!(scaleX > 0.0) || !(scaleY > 0.0) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return false;
  float support = FilterSupportOf(filter);
  TFilterFunction fn = FilterFunctionOf(filter);
  int maxC = std::max({delphi::TruncInt(2 * support / scaleX + 2), delphi::TruncInt(2 * support / scaleY + 2),
                       delphi::TruncInt(2 * support + 2)});
  std::unique_ptr<TResampleCache> temporary;
  if (!cache) {
    temporary = std::make_unique<TResampleCache>(false);
    cache = temporary.get();
  }
  cache->Prepare(map.GetSubRect(), maxC, transparency, dst, src, filter, fn, support, scaleX, scaleY);

  bool own = cache->Bitmap && cache->Bitmap->Allocated();
  TZBitmap& target = own ? *cache->Bitmap : bitmap;
  if (!Drawable(target)) return false;
  int offX = own ? dst.Left - cache->DstLeft : dst.Left - x;
  int offY = own ? dst.Top - cache->DstTop : dst.Top - y;
  auto copyResult = [&](bool blend) {
    if (own)
      CopyResult(*cache->Bitmap, offX, offY, bitmap, dst.Left - x, dst.Top - y, dst.Right - dst.Left + 1,
                 dst.Bottom - dst.Top + 1, blend);
  };
  if (cache->Valid && !cache->Dirty && !map.Modified()) {
    copyResult(MakeDrawSettings(map, transparency).Mode != 0);
    return own;
  }

  TDrawSettings s = MakeDrawSettings(map, transparency);
  bool transparent = s.Mode != 0;
  if (transparent) SetupAlphaTables(true, false);
  bool alpha = s.Key || s.AlphaMap || s.OwnAlpha;
  int o = s.Opacity;

  // Scaled columns and rows that land inside the target.
  int c0 = std::max(0, -offX), c1 = std::min(dst.Right - dst.Left, target.Width() - 1 - offX);
  int r0 = std::max(0, -offY), r1 = std::min(dst.Bottom - dst.Top, target.Height() - 1 - offY);
  if (c0 <= c1 && r0 <= r1) {
    auto record = [](const TWeightList& list, std::int64_t i) -> const TContributor* {
      return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
    };
    const TResamplePlan& plan = PlanOf(*cache, map, dst, c0, c1, r0, r1, transparent,
                                       map.DataType() == dt8bit && !s.AlphaMap && !s.OwnAlpha);
    const int firstCol = plan.FirstColumn, columns = plan.Columns;
    const bool indexed = plan.Indexed;
    const std::vector<TSegment>& segments = plan.Segments;
    const std::vector<TTap>& taps = plan.Taps;
    const std::vector<__m128i>& pairs = plan.Pairs;
    const int maxPairs = plan.MaxPairs, fixedPairs = plan.FixedPairs;
    const bool paired = plan.Paired, boxed = plan.Boxed, picked = plan.Picked;
    TContributor none;
    int workers = ResampleWorkers;
    if (workers <= 0) {
      // Source pixels the vertical pass reads: the rows under the target's rows times the columns.
      const TContributor* top = record(cache->YWeights, static_cast<std::int64_t>(dst.Top) + r0);
      const TContributor* bottom = record(cache->YWeights, static_cast<std::int64_t>(dst.Top) + r1);
      const std::int64_t sourceRows = top && bottom && top->Last >= 0 && bottom->Last >= 0
                                          ? static_cast<std::int64_t>(bottom->First) + bottom->Last - top->First + 1
                                          : 0;
      const std::int64_t work = std::max<std::int64_t>(sourceRows * columns, static_cast<std::int64_t>(r1 - r0 + 1) * (c1 - c0 + 1));
      // An enlarged pixel weighs its taps, several times a read: a full-screen
      // enlargement takes four bands, not two.
      constexpr std::int64_t PixelsABandRepays = std::int64_t(1) << 19;
      workers = static_cast<int>(std::clamp<std::int64_t>(work / PixelsABandRepays, 1, EffectiveWorkerCount(0)));
    }
    // Rows go out in small chunks, so that a worker that gets less of a
    // processor than the others (a shared machine, more workers than free
    // processors) leaves its rows to them instead of holding up the draw.
    const int rowCount = r1 - r0 + 1;
    workers = std::clamp(workers, 1, rowCount);
    const int chunk = workers > 1 ? std::max(8, rowCount / (workers * 8)) : rowCount;
    std::atomic<int> nextRow{0};
    // The pixels of the indexes, with the alpha of the draw as the ring would add it.
    std::uint64_t palette[256];
    TChannelTables tables;
    if (indexed) {
      for (int i = 0; i < 256; ++i) {
        std::uint32_t p = PalColor(map.Palette(), i);
        if (alpha) p = (p & 0xFFFFFF) | (s.Key && (p & 0xFFFFFF) == s.KeyColor ? 0u : 0xFF000000u);
        palette[i] = (p & 0xFF) | (static_cast<std::uint64_t>((p >> 8) & 0xFF) << 16) |
                     (static_cast<std::uint64_t>((p >> 16) & 0xFF) << 32) | (static_cast<std::uint64_t>(p >> 24) << 48);
        for (int c = 0; c < 4; ++c) tables.Channel[c][i] = static_cast<std::uint8_t>(p >> (8 * c));
      }
    }
    const bool wide = indexed && ResampleWideVectors && WideVectorsAvailable() && !segments.empty();
    const bool widePairs = ResampleWideVectors && !plan.FourPairs.empty();
    // An opaque draw through the cache's bitmap hands each row on to the
    // bitmap as soon as it is made, while it is still in the processor's cache.
    const bool passOn = own && !transparent && Drawable(bitmap);
    const int shiftX = own ? cache->DstLeft - x : 0, shiftY = own ? cache->DstTop - y : 0;
    const int passFirst = std::max(c0 + offX, -shiftX), passLast = std::min(c1 + offX, bitmap.Width() - 1 - shiftX);
    RunBands(workers, workers, [&](int, int) {
      TRowRing ring(map, s, alpha, firstCol, indexed ? 1 : columns, indexed ? 1 : cache->MaxContributors + 1);
      std::vector<TRun> runs;
      std::vector<std::int32_t> acc(indexed ? 0 : static_cast<std::size_t>(columns) * 4);
      std::vector<const std::uint8_t*> rows;
      std::vector<__m128i> rowPairs;
      // Padded: pairs of taps read 8 bytes each, past the last column at weight 0.
      std::vector<std::uint8_t> tmp(static_cast<std::size_t>(columns) * 4 + 8 * static_cast<std::size_t>(maxPairs) + 16);
      const bool plain = !transparent && paired;
      auto drawRow = [&](int r, std::uint8_t* row) {
        const TContributor* yw = record(cache->YWeights, static_cast<std::int64_t>(dst.Top) + r);
        if (picked) {
          // The same bytes as the weighed path: blue, green and red of the
          // one pixel (black where none), the fourth byte kept.
          const bool black = !yw || yw->Last < 0;
          const auto* src = black ? nullptr : reinterpret_cast<const std::uint32_t*>(ring.Row(yw->First));
          // Locals, so that the stores need not be taken for the captures.
          std::uint8_t* const t = row + static_cast<std::ptrdiff_t>(c0 + offX) * 4;
          const std::int32_t* const column = plan.PickedColumns.data();
          const int count = c1 - c0 + 1;
          for (int c = 0; c < count; ++c) {
            std::uint32_t old;
            std::memcpy(&old, t + 4 * c, 4);
            old = (old & 0xFF000000u) | (black || column[c] < 0 ? 0u : src[column[c]] & 0x00FFFFFFu);
            std::memcpy(t + 4 * c, &old, 4);
          }
          return;
        }
        if (!indexed) {
          VerticalRow(ring, yw ? *yw : none, columns, acc.data(), tmp.data(), rows, rowPairs);
        } else if (!yw || yw->Last < 0) {
          std::memset(tmp.data(), 0, static_cast<std::size_t>(columns) * 4);
        } else {
          WeightRuns(*yw, runs);
          rows.clear();
          for (const TRun& run : runs)
            for (int k = 0; k < run.Count; ++k)
              rows.push_back(map.Rows()[static_cast<std::size_t>(yw->First + run.Tap + k)] + firstCol);
          int tap = 0;
          for (TRun& run : runs) {
            run.Tap = tap;
            tap += run.Count;
          }
          const bool oneRun = runs.size() == 1 && runs[0].Weight > 0 && runs[0].Weight < 1024;
          if (wide && oneRun) {
            // The fourth byte only where the draw weighs alpha; the horizontal pass ignores it otherwise.
            auto* row = alpha ? IndexedVerticalRowWide<4> : IndexedVerticalRowWide<3>;
            row(rows.data(), runs[0].Count, runs[0].Weight, segments.front().Begin, segments.back().End, tables,
                tmp.data());
          } else if (oneRun) {
            IndexedVerticalRowOneRun(rows.data(), runs[0].Count, runs[0].Weight, segments, palette, tmp.data());
          } else {
            IndexedVerticalRow(rows.data(), runs, segments, palette, tmp.data());
          }
        }
        if (plain) {
          // Opaque: blue, green and red written, the fourth byte kept.
          std::uint8_t* const t = row + static_cast<std::ptrdiff_t>(c0 + offX) * 4;
          const int count = c1 - c0 + 1;
          if (boxed) {
            BoxedRow(taps.data(), count, pairs.data(), tmp.data(), t);
            return;
          }
          // Four columns at a time in 64-byte vectors where the plan has them; the rest one at a time.
          const int fours = !widePairs ? 0
                            : fixedPairs == 1 ? PairedRowWide<1>(taps.data(), count, plan.FourPairs.data(), tmp.data(), t)
                                              : PairedRowWide<2>(taps.data(), count, plan.FourPairs.data(), tmp.data(), t);
          const TTap* const rest = taps.data() + fours;
          std::uint8_t* const restOut = t + 4 * static_cast<std::ptrdiff_t>(fours);
          switch (fixedPairs) {
            case 0: PairedRow<0>(taps.data(), count, pairs.data(), tmp.data(), t); break;  // each column its own count
            case 1: PairedRow<1>(rest, count - fours, pairs.data(), tmp.data(), restOut); break;
            case 2: PairedRow<2>(rest, count - fours, pairs.data(), tmp.data(), restOut); break;
            case 3: PairedRow<3>(taps.data(), count, pairs.data(), tmp.data(), t); break;
            default: PairedRow<4>(taps.data(), count, pairs.data(), tmp.data(), t); break;
          }
          return;
        }
        for (int c = c0; c <= c1; ++c) {
          const TTap& tap = taps[static_cast<std::size_t>(c - c0)];
          std::int32_t sb = 0, sg = 0, sr = 0, sa = 0;
          const std::uint8_t* p = tmp.data() + tap.Offset;
          if (paired) {
            alignas(16) std::int32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), PairSum(pairs.data() + tap.PairFirst, p, tap.PairCount));
            sb = lanes[0];
            sg = lanes[1];
            sr = lanes[2];
            sa = lanes[3];
          } else {
            for (const std::int32_t* w = tap.First; w != tap.End; ++w, p += 4) {
              sb += *w * p[0];
              sg += *w * p[1];
              sr += *w * p[2];
              sa += *w * p[3];
            }
          }
          std::uint8_t* t = row + static_cast<std::ptrdiff_t>(c + offX) * 4;
          int b = Shifted(sb), g = Shifted(sg), rd = Shifted(sr), a = alpha ? Shifted(sa) : 255;
          if (!transparent) {
            t[0] = static_cast<std::uint8_t>(b);
            t[1] = static_cast<std::uint8_t>(g);
            t[2] = static_cast<std::uint8_t>(rd);
          } else if (own) {
            int ap = Mul(o, a);
            t[0] = Mul(ap, b);
            t[1] = Mul(ap, g);
            t[2] = Mul(ap, rd);
            t[3] = static_cast<std::uint8_t>(ap);
          } else {
            int ch[3] = {b, g, rd};
            for (int k = 0; k < 3; ++k) {
              int blended = Mul(a, ch[k]) + Mul(255 - a, t[k]);
              t[k] = static_cast<std::uint8_t>(Mul(o, blended) + Mul(255 - o, t[k]));
            }
          }
        }
      };
      for (int b0; (b0 = nextRow.fetch_add(chunk)) < rowCount;) {
        const int b1 = std::min(b0 + chunk, rowCount);
        for (int r = r0 + b0; r < r0 + b1; ++r) {
          std::uint8_t* row = target.Rows()[static_cast<std::size_t>(r + offY)];
          drawRow(r, row);
          const int to = r + offY + shiftY;
          if (passOn && passFirst <= passLast && to >= 0 && to < bitmap.Height())
            std::memcpy(bitmap.Rows()[static_cast<std::size_t>(to)] + static_cast<std::ptrdiff_t>(passFirst + shiftX) * 4,
                        row + static_cast<std::ptrdiff_t>(passFirst) * 4, static_cast<std::size_t>(passLast - passFirst + 1) * 4);
        }
      }
    });
  }
  cache->Dirty = false;
  map.SetModified(false);
  if (transparent) copyResult(true);
  return own;
}

// ---------------------------------------------------------------- entry point

namespace {

// r: the grown and clipped source rectangle.
TRect ScaledArea(const TRect& r, double scaleX, double scaleY) {
  std::int64_t w = static_cast<std::int64_t>(r.Right) - r.Left + 1, h = static_cast<std::int64_t>(r.Bottom) - r.Top + 1;
  TRect dst;
  dst.Left = delphi::TruncInt(scaleX * r.Left);
  dst.Top = delphi::TruncInt(scaleY * r.Top);
  dst.Right = static_cast<int>(std::clamp<std::int64_t>(dst.Left + delphi::Trunc(scaleX * w), -2147483647, 2147483647));
  dst.Bottom = static_cast<int>(std::clamp<std::int64_t>(dst.Top + delphi::Trunc(scaleY * h), -2147483647, 2147483647));
  if (scaleX == 1.0 && scaleY == 1.0) {
    --dst.Right;
    --dst.Bottom;
  }
  return dst;
}

}  // namespace

TRect ScaledDrawArea(const TZDataBitMap& map, TRect r, double scaleX, double scaleY) {
  r.Right += 2;
  r.Bottom += 2;
  if (r.Right < r.Left || r.Bottom < r.Top || !map.Allocated() || !ClipRectToDataBitmap(map, r)) return {0, 0, -1, -1};
  return ScaledArea(r, scaleX, scaleY);
}

void ResampleDataBitmap(TZDataBitMap* map, TZBitmap* bitmap, int x, int y, TResampleCache* cache,
                        bool alwaysResample, const TZTransparency* transparency, TResamplingFilter filter,
                        TRect r, double scaleX, double scaleY) {
  if (r.Right < r.Left || r.Bottom < r.Top || !map || !map->Allocated() || !bitmap) return;
  int type = map->DataType();
  bool colour = (type >= dt8bit && type <= dt32bit) || type >= dt15bit;
  if (!colour) map->EnsureRanges();
  TDrawSettings s = MakeDrawSettings(*map, transparency);
  if (s.Mode != 0) SetupAlphaTables(true, false);

  if (scaleX != 1.0 || scaleY != 1.0 || alwaysResample) {
    r.Right += 2;
    r.Bottom += 2;
    if (!ClipRectToDataBitmap(*map, r)) return;
    const TRect dst = ScaledArea(r, scaleX, scaleY);
    if (scaleX < 1.0 && scaleY < 1.0) filter = sfBox;
    ResampleFiltered(*map, r, *bitmap, cache, transparency, y, x, scaleX, scaleY, filter, dst);
    return;
  }
  if (cache) cache->Reset();
  switch (s.Mode) {
    case 0: BlitDataBitmap(*map, *bitmap, x, y, r); break;
    case 1: case 2: case 3: BlitDataBitmapKeyed(*map, *bitmap, x, y, r, s.Mode - 1, s); break;
    case 4: case 5: case 6: case 7: BlitDataBitmapAlphaMap(*map, *bitmap, x, y, r, s.Mode - 4, s); break;
    default: BlitDataBitmapAlpha32(*map, *bitmap, x, y, r, s.Mode - 8, s); break;
  }
}

#pragma GCC diagnostic pop
