// The visible range is held inside the 50000-entry arrays: at small zooms
// the box would show more threads than the arrays hold past the scroll
// position, and the pictures then cover only the part that exists.
#include "dobby/DesignView.h"

#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "document/DM.h"

using namespace design;

std::uint32_t BlendArgb(std::uint32_t over, std::uint32_t under, int weight) {
  std::uint32_t out = 0xFF000000;
  for (int ch = 0; ch < 3; ++ch) {
    int a = int((over >> (8 * ch)) & 0xFF), b = int((under >> (8 * ch)) & 0xFF);
    out |= std::uint32_t(b + (a - b) * weight / 255) << (8 * ch);
  }
  return out;
}

std::uint32_t ArgbOfColour(TColor colour) {
  return 0xFF000000 | (std::uint32_t(RedOf(colour)) << 16) | (std::uint32_t(GreenOf(colour)) << 8) | BlueOf(colour);
}

namespace {

// The separators: black at alpha 128 over the pixel.
std::uint32_t Darken(std::uint32_t p) {
  std::uint32_t out = p & 0xFF000000;
  for (int ch = 0; ch < 3; ++ch) out |= (((p >> (8 * ch)) & 0xFF) * 127 / 255) << (8 * ch);
  return out;
}

// to[i] = weft where the point is raised (not 0), else the warp colour
// under it; sixteen points at a time.
void WeftOrWarp(const std::uint8_t* __restrict up, const std::uint32_t* __restrict under, std::uint32_t weft,
                std::uint32_t* __restrict to, int n) {
  int i = 0;
  const __m128i zero = _mm_setzero_si128(), weftColour = _mm_set1_epi32(std::int32_t(weft));
  for (; i + 16 <= n; i += 16) {
    // 0xFF where the warp shows, widened to one mask a pixel.
    const __m128i warpShows = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i)), zero);
    const __m128i lo = _mm_unpacklo_epi8(warpShows, warpShows), hi = _mm_unpackhi_epi8(warpShows, warpShows);
    const __m128i masks[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                              _mm_unpackhi_epi16(hi, hi)};
    for (int q = 0; q < 4; ++q) {
      const __m128i warp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i + 4 * q));
      const __m128i pixel = _mm_or_si128(_mm_and_si128(masks[q], warp), _mm_andnot_si128(masks[q], weftColour));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4 * q), pixel);
    }
  }
  for (; i < n; ++i) to[i] = up[i] != 0 ? weft : under[i];
}

std::array<std::uint32_t, 256> Table(const std::array<TColor, MaxColourSlots>& colours, std::uint32_t alpha) {
  std::array<std::uint32_t, 256> t;
  t.fill((StripBackground & 0x00FFFFFF) | alpha);
  for (int i = 0; i < 16; ++i) t[std::size_t(i)] = (ArgbOfColour(colours[std::size_t(i)]) & 0x00FFFFFF) | alpha;
  return t;
}

}  // namespace

TDesignView::TDesignView(TDM& dm) : dm_(dm) {}

int TDesignView::EndOffset() const {
  const auto& d = dm_.Doc();
  return dm_.Settings.IndependentSelvedges ? 0 : std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
}

int TDesignView::VisibleEnds() const {
  std::int64_t v = std::int64_t(std::max(BoxWidth, 0)) * 100 / ZoomOr100();
  std::int64_t room = std::int64_t(MaxSequenceEntries) - HorzPosition - EndOffset();
  return int(std::clamp<std::int64_t>(std::min(v, room), 0, MaxSequenceEntries));
}

int TDesignView::VisiblePicks() const {
  std::int64_t p = std::int64_t(std::max(BoxHeight, 0)) * 100 / ZoomOr100();
  std::int64_t room = std::int64_t(MaxSequenceEntries) - VertPosition;
  return int(std::clamp<std::int64_t>(std::min(p, room), 0, MaxSequenceEntries));
}

int TDesignView::FabricPixelWidth() const {
  std::int64_t full = std::int64_t(std::max(BoxWidth, 0)) * 100 / ZoomOr100();
  if (VisibleEnds() >= full) return BoxWidth;
  return int(std::min<std::int64_t>(BoxWidth, (std::int64_t(VisibleEnds()) * ZoomOr100() + 99) / 100));
}

int TDesignView::FabricPixelHeight() const {
  std::int64_t full = std::int64_t(std::max(BoxHeight, 0)) * 100 / ZoomOr100();
  if (VisiblePicks() >= full) return BoxHeight;
  return int(std::min<std::int64_t>(BoxHeight, (std::int64_t(VisiblePicks()) * ZoomOr100() + 99) / 100));
}

int TDesignView::HorzScrollMax() const {
  int v = int(std::min<std::int64_t>(std::int64_t(std::max(BoxWidth, 0)) * 100 / ZoomOr100(), ScrollRange));
  return std::max(ScrollRange - v, 0);
}

int TDesignView::VertScrollMax() const {
  int p = int(std::min<std::int64_t>(std::int64_t(std::max(BoxHeight, 0)) * 100 / ZoomOr100(), ScrollRange));
  return std::max(ScrollRange - p, 0);
}

int TDesignView::ColumnX(int k) const {
  return dm_.Settings.FirstEndAtRight ? VisibleEnds() - 1 - k : k;
}

int TDesignView::EndAtX(int x) const {
  if (dm_.Settings.FirstEndAtRight) x = BoxWidth - 1 - x;
  std::int64_t e = std::int64_t(x) * 100 / ZoomOr100() + HorzPosition + EndOffset();
  return int(std::clamp<std::int64_t>(e, 0, MaxSequenceEntries - 1));
}

int TDesignView::PickAtY(int y) const {
  std::int64_t p = std::int64_t(BoxHeight - 1 - y) * 100 / ZoomOr100() + VertPosition;
  return int(std::clamp<std::int64_t>(p, 0, MaxSequenceEntries - 1));
}

bool TDesignView::PointInSelection(int x, int y) const {
  int e = EndAtX(x), p = PickAtY(y);
  return e >= SelWarpFirst && e <= SelWarpLast && p >= SelWeftFirst && p <= SelWeftLast;
}

std::array<std::uint32_t, 256> TDesignView::WarpTable(std::uint32_t alpha) const {
  return Table(dm_.Doc().WarpColours, alpha);
}

std::array<std::uint32_t, 256> TDesignView::WeftTable(std::uint32_t alpha) const {
  auto t = Table(dm_.Doc().WeftColours, alpha);
  t[255] = (NoWeftStrip & 0x00FFFFFF) | alpha;
  return t;
}

void TDesignView::Prepare() {
  if (dm_.Doc().JacquardMode) dm_.Doc().ShaftCount = 0;
  else dm_.ComposeWeaveMatrix();
}

void TDesignView::DrawWarpStrip(TDesignPixels& zone, int zoneWidth, int zoneHeight) const {
  zone.Resize(zoneWidth, zoneHeight, 0xFFFFFFFF);
  const int v = VisibleEnds();
  if (v <= 0 || zoneWidth <= 0 || zoneHeight <= 0) return;
  const auto& d = dm_.Doc();
  const auto table = WarpTable();
  // The strip has three kinds of rows: the repeat markers (0 to 3), the
  // keyboard selection (4 to 7) and the colours alone; one of each is made,
  // and rows of a kind are filtered once.
  std::vector<std::uint32_t> kinds(std::size_t(v) * 3);
  std::uint32_t *markers = kinds.data(), *keyboard = markers + v, *colours = keyboard + v;
  for (int k = 0; k < v; ++k) {
    int e = EndOfColumn(k), x = ColumnX(k);
    std::uint32_t c = table[d.WarpSequence[e]];
    if (e >= SelWarpFirst && e <= SelWarpLast && SelWarpFirst >= 0) c = BlendArgb(SelectionTint, c, 64);
    colours[x] = c;
    markers[x] = e < d.WarpRepeat ? WarpRepeatMarker : StripBackground;
    keyboard[x] = e >= KeyboardSelWarpFirst && e < KeyboardSelWarpStop && KeyboardSelWarpFirst >= 0 ? KeyboardMarker : c;
  }
  const auto kind = [](int y) -> std::int64_t { return y < 4 ? 0 : y < 8 ? 1 : 2; };
  const auto row = [&, v](int y, std::uint32_t* out) { std::copy_n(kinds.data() + kind(y) * v, v, out); };
  int w = std::min(zoneWidth, FabricPixelWidth() > 0 ? FabricPixelWidth() : zoneWidth);
  int left = dm_.Settings.FirstEndAtRight ? zoneWidth - w : 0;
  ResampleInBands(v, StripThickness, row, zone, left, 0, w, zoneHeight, ThreadCount, Draft(), kind);
  if (Zoom >= 400)
    for (int k = 0; k < v; ++k) {
      int x = left + int(std::int64_t(k) * w / v);
      for (int y = 4; y < zoneHeight; ++y) zone.At(x, y) = Darken(zone.At(x, y));
    }
}

void TDesignView::DrawWeftStrip(TDesignPixels& zone, int zoneWidth, int zoneHeight) const {
  zone.Resize(zoneWidth, zoneHeight, 0xFFFFFFFF);
  const int p = VisiblePicks();
  if (p <= 0 || zoneWidth <= 0 || zoneHeight <= 0) return;
  const auto& d = dm_.Doc();
  const auto table = WeftTable();
  // A row is its colour, its repeat marker and its keyboard marker: made
  // when the stretch asks for it, never held as a whole strip.
  struct TPickRow {
    std::uint32_t colour, marker;
    bool keyboard;
  };
  const auto pickRow = [&, p](int y) {
    const int pick = PickOfRow(p - 1 - y);
    std::uint32_t c = table[d.WeftSequence[pick]];
    if (pick >= SelWeftFirst && pick <= SelWeftLast && SelWeftFirst >= 0) c = BlendArgb(SelectionTint, c, 64);
    return TPickRow{c, pick < d.WeftRepeat ? WeftRepeatMarker : StripBackground,
                    pick >= KeyboardSelWeftFirst && pick < KeyboardSelWeftStop && KeyboardSelWeftFirst >= 0};
  };
  const auto row = [&](int y, std::uint32_t* out) {
    const TPickRow r = pickRow(y);
    std::fill_n(out, 20, r.colour);
    std::fill_n(out + 20, 4, r.keyboard ? KeyboardMarker : r.colour);
    std::fill_n(out + 24, StripThickness - 24, r.marker);
  };
  // Picks of one colour and the same markers make the same row: at a small
  // zoom each strip row stands for many picks, filtered once a kind.
  const auto key = [&](int y) -> std::int64_t {
    const TPickRow r = pickRow(y);
    return (std::int64_t(r.colour) << 2) | (r.marker == WeftRepeatMarker ? 2 : 0) | (r.keyboard ? 1 : 0);
  };
  // The first pick is at the bottom: a short view sits on the zone's bottom edge.
  int h = std::min(zoneHeight, FabricPixelHeight() > 0 ? FabricPixelHeight() : zoneHeight);
  int top = zoneHeight - h;
  ResampleInBands(StripThickness, p, row, zone, 0, top, zoneWidth, h, ThreadCount, Draft(), key);
  if (Zoom >= 400) {
    int cols = std::min(zoneWidth, zoneWidth * 24 / StripThickness);
    for (int k = 0; k < p; ++k) {
      int y = top + int(std::int64_t(k) * h / p);
      for (int x = 0; x < cols; ++x) zone.At(x, y) = Darken(zone.At(x, y));
    }
  }
}

void TDesignView::DrawFabric(TDesignPixels& box) const {
  box.Reshape(BoxWidth, BoxHeight);
  DrawFabric(TDesignPixelsView(box));
}

void TDesignView::DrawFabric(TDesignPixelsView box) const {
  // White where the fabric does not reach: the stretch below sets it with
  // the fabric's pixels, so the box is written once.
  constexpr std::uint32_t White = 0xFFFFFFFF;
  const int v = VisibleEnds(), p = VisiblePicks();
  if (v <= 0 || p <= 0) {
    std::fill_n(box.Bits, std::size_t(box.Width) * std::size_t(box.Height), White);
    return;
  }
  const auto& d = dm_.Doc();
  const auto warp = WarpTable(), weft = WeftTable();
  const bool mirrored = dm_.Settings.FirstEndAtRight;
  const int picks = int(d.WeaveMatrix.size());
  const int h = HorzPosition, offset = EndOffset(), vpos = VertPosition;
  // Source row y is display row P - 1 - y; rows are made by the workers on demand.
  // An end's warp colour is the same on every pick: looked up once a redraw.
  std::vector<std::uint32_t> warpRow(static_cast<std::size_t>(v));
  for (int k = 0; k < v; ++k) warpRow[std::size_t(k)] = warp[d.WarpSequence[k + h + offset]];
  auto row = [&, v, p](int y, std::uint32_t* out) {
    int pick = (p - 1 - y) + vpos;
    std::uint8_t w = d.WeftSequence[pick];
    const std::vector<std::uint8_t>* weave = nullptr;
    if (w != 255 && picks > 0 && d.PegPlanPicks > 0) weave = &d.WeaveMatrix[std::size_t(pick % std::min(d.PegPlanPicks, picks))];
    const int repeat = weave ? std::min<int>(std::max(d.DraftingRepeat, 1), int(weave->size())) : 0;
    if (repeat <= 0) {
      std::copy_n(warpRow.data(), v, out);
    } else {
      // The weave's row runs along the ends a repeat at a time, from the
      // column of the first end shown.
      const std::uint8_t* points = weave->data();
      const std::uint32_t weftColour = weft[w];
      for (int k = 0, column = h % repeat; k < v; column = 0) {
        const int n = std::min(repeat - column, v - k);
        WeftOrWarp(points + column, warpRow.data() + k, weftColour, out + k, n);
        k += n;
      }
    }
    if (mirrored) std::reverse(out, out + v);
  };
  // A row is its weft colour and its weave row: picks alike are drawn alike.
  auto key = [&, p](int y) -> std::int64_t {
    const int pick = (p - 1 - y) + vpos;
    const std::uint8_t w = d.WeftSequence[pick];
    const bool woven = w != 255 && picks > 0 && d.PegPlanPicks > 0;
    return (std::int64_t(w) << 32) | (woven ? std::int64_t(pick % std::min(d.PegPlanPicks, picks)) : 0xFFFFFFFF);
  };
  int w = FabricPixelWidth(), ht = FabricPixelHeight();
  ResampleInBands(v, p, row, box, mirrored ? BoxWidth - w : 0, BoxHeight - ht, w, ht, ThreadCount, Draft(), key,
                  White);
}

void TDesignView::BuildWarpOverlay(const std::vector<std::uint8_t>& sequence, TDesignPixels& overlay) const {
  const int l = int(std::min<std::size_t>(sequence.size(), MaxSequenceEntries));
  overlay.Resize(0, 0, 0);
  if (l <= 0) return;
  const auto table = WarpTable(0xC8000000);
  TDesignPixels strip;
  strip.Resize(l, StripThickness, 0);
  for (int i = 0; i < l; ++i) {
    int x = dm_.Settings.FirstEndAtRight ? l - 1 - i : i;
    for (int y = 14; y < StripThickness; ++y) strip.At(x, y) = table[sequence[std::size_t(i)]];
  }
  int width = int(std::max<std::int64_t>(std::int64_t(l) * ZoomOr100() / 100, 1));
  overlay.Resize(width, StripThickness, 0);
  ResampleInBands(strip, overlay, 0, 0, width, StripThickness, ThreadCount, Draft());
}

void TDesignView::BuildWeftOverlay(const std::vector<std::uint8_t>& sequence, TDesignPixels& overlay) const {
  const int l = int(std::min<std::size_t>(sequence.size(), MaxSequenceEntries));
  overlay.Resize(0, 0, 0);
  if (l <= 0) return;
  const auto table = WeftTable(0xC8000000);
  TDesignPixels strip;
  strip.Resize(StripThickness, l, 0);
  for (int i = 0; i < l; ++i)
    for (int x = 0; x < 14; ++x) strip.At(x, i) = table[sequence[std::size_t(l - 1 - i)]];
  int height = int(std::max<std::int64_t>(std::int64_t(l) * ZoomOr100() / 100, 1));
  overlay.Resize(StripThickness, height, 0);
  ResampleInBands(strip, overlay, 0, 0, StripThickness, height, ThreadCount, Draft());
}
