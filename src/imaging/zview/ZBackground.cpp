/*
 * Paints what lies around a zoomed picture into a 32-bit buffer: one colour, a gradient made of
 * flat strips, or a tiled raster. A change of name or style goes through LoadBitmap, which decodes
 * the picture once to 32-bit pixels, so that PaintTo only has to sample rows. PlainColour must
 * name the same cases that PaintTo fills with one colour, since a caller can use its answer to
 * skip fills. PaintTo's rectangles exclude their right and bottom edges.
 */
#include "imaging/zview/ZBackground.h"

#include <emmintrin.h>

#include <algorithm>

#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"
#include "platform/BandRunner.h"
#include "platform/BinaryStream.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

using TResourceLoader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)>;

// Names with a path separator or two dots are refused, so a name can only pick a file directly in
// the pictures folder; nothing is read for an empty one.
std::optional<std::vector<std::uint8_t>> ReadResourcePicture(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    return std::nullopt;
  return ReadFileBytes(ResourcesFolder() + "pictures/" + name + ".bmp", MaxMappedBytes);
}

TResourceLoader& ResourceLoader() {
  static TResourceLoader loader = ReadResourcePicture;
  return loader;
}

// A typed raster drawn at scale 1 into a new 32-bit picture of its size.
std::unique_ptr<TZBitmap> DrawAs32(TZDataBitMap& map) {
  if (!map.Allocated() || map.DataWidth() < 1 || map.DataHeight() < 1) return nullptr;
  auto b = std::make_unique<TZBitmap>();
  b->AllocateInMemory(map.DataWidth(), map.DataHeight(), pf32bit, true);
  ResampleDataBitmap(&map, b.get(), 0, 0, nullptr, false, nullptr, sfBell, {0, 0, map.LastColumn(), map.LastRow()},
                     1.0, 1.0);
  return b;
}

// Swaps the outer bytes, as a TColor has red lowest and a pixel has blue lowest, and drops the top
// byte: red 0x0000FF becomes 0xFF0000.
std::uint32_t Bgr(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

void TZBackground::SetResourceLoader(
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)> loader) {
  ResourceLoader() = loader ? std::move(loader) : TResourceLoader(ReadResourcePicture);
}

void TZBackground::Assign(const TZBackground& other) {
  endColor_ = other.endColor_;
  bitmapName_ = other.bitmapName_;
  style_ = other.style_;
  bitmap_.reset();
  // Cloned in memory rather than loaded again, so the copy needs neither the file nor the resource
  // loader.
  if (other.bitmap_) bitmap_ = other.bitmap_->Clone(mmMemory, "", true);
  Changed();
}

void TZBackground::SetEndColor(TColor value) {
  endColor_ = value;
  if (IsGradient()) Changed();
}

void TZBackground::SetBitmapName(const std::string& value) {
  if (value == bitmapName_) return;
  bitmapName_ = value;
  LoadBitmap();
}

void TZBackground::SetStyle(TGradientStyle value) {
  if (value == style_) return;
  style_ = value;
  LoadBitmap();
}

void TZBackground::SetScale(float value) {
  if (value == scale_) return;
  scale_ = value == 0.0f ? 1.0f : value;
  if (style_ == gsFileBitmap || style_ == gsResourceBitmap) Changed();
}

void TZBackground::LoadBitmap() {
  // The old raster goes first, so a missing file or a failed decode can't leave the former picture
  // showing. Under other styles it stays in memory, but PaintTo ignores it.
  if (style_ == gsFileBitmap || style_ == gsResourceBitmap) bitmap_.reset();
  try {
    if (style_ == gsFileBitmap && !bitmapName_.empty() && FileExists(bitmapName_)) {
      // Read in place: the file is never written.
      TZDataBitMap map;
      map.OpenFile(mmDisk, bitmapName_, true);
      bitmap_ = DrawAs32(map);
    } else if (style_ == gsResourceBitmap && !bitmapName_.empty()) {
      // Decoded from memory: no file is written anywhere.
      if (auto bytes = ResourceLoader()(bitmapName_)) {
        TBinaryReader reader(*bytes);
        TZDataBitMap map;
        map.LoadFromStream(reader, mmMemory);
        bitmap_ = DrawAs32(map);
      }
    }
  } catch (const std::exception&) {
    // A picture that can't be read leaves the plain colour.
    bitmap_.reset();
  }
  Changed();
}

bool TZBackground::PlainColour(TColor startColor, std::uint32_t& pixel) const {
  // A picture style whose raster is missing counts as plain, just as PaintTo then falls to its
  // default case.
  if (IsGradient() || ((style_ == gsFileBitmap || style_ == gsResourceBitmap) && bitmap_ && bitmap_->Allocated()))
    return false;
  pixel = Bgr(startColor);
  return true;
}

void TZBackground::PaintTo(TZBitmap& buffer, const TRect& area, TColor startColor) const {
  if (!buffer.Allocated() || buffer.PixelFormat() != pf32bit) return;
  const int W = buffer.Width(), H = buffer.Height();
  // Clips to both area and buffer, with r and b exclusive; a strip clipped away has r below l,
  // which max turns into an empty range.
  auto fill = [&](int l, int t, int r, int b, std::uint32_t c) {
    l = std::max({l, area.Left, 0});
    t = std::max({t, area.Top, 0});
    r = std::min({r, area.Right, W});
    b = std::min({b, area.Bottom, H});
    for (int y = t; y < b; ++y)
      std::fill(reinterpret_cast<std::uint32_t*>(buffer.Rows()[static_cast<std::size_t>(y)]) + l,
                reinterpret_cast<std::uint32_t*>(buffer.Rows()[static_cast<std::size_t>(y)]) + std::max(l, r), c);
  };
  if ((style_ == gsFileBitmap || style_ == gsResourceBitmap) && bitmap_ && bitmap_->Allocated()) {
    int tw = static_cast<int>(delphi::Round(bitmap_->Width() * static_cast<double>(scale_)));
    int th = static_cast<int>(delphi::Round(bitmap_->Height() * static_cast<double>(scale_)));
    if (tw < 1 || th < 1) return;
    for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, H); ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(buffer.Rows()[static_cast<std::size_t>(y)]);
      // Nearest source row, in 64-bit arithmetic: with a raster 100 high drawn 200 high, y = 250
      // is 50 within its tile and takes row 25. Tiles start at the buffer's origin, not at area's,
      // so partial repaints join up.
      int v = static_cast<int>(static_cast<std::int64_t>(y % th) * bitmap_->Height() / th);
      auto* in = reinterpret_cast<const std::uint32_t*>(bitmap_->Rows()[static_cast<std::size_t>(v)]);
      for (int x = std::max(area.Left, 0); x < std::min(area.Right, W); ++x)
        out[x] = in[static_cast<std::int64_t>(x % tw) * bitmap_->Width() / tw];
    }
    return;
  }
  int sr = startColor & 0xFF, sg = (startColor >> 8) & 0xFF, sb = (startColor >> 16) & 0xFF;
  int dr = static_cast<int>(endColor_ & 0xFF) - sr, dg = static_cast<int>((endColor_ >> 8) & 0xFF) - sg,
      db = static_cast<int>((endColor_ >> 16) & 0xFF) - sb;
  // Steps from the start to the end colour: k = 0 gives the first and k = n the second. A channel
  // going from 200 to 100 is 180 at k = 51 of 255. n must not be 0.
  auto band = [&](int k, int n) {
    TColor c = static_cast<TColor>(((sr + delphi::MulDiv(k, dr, n)) & 0xFF) |
                                   (((sg + delphi::MulDiv(k, dg, n)) & 0xFF) << 8) |
                                   (((sb + delphi::MulDiv(k, db, n)) & 0xFF) << 16));
    return Bgr(c);
  };
  switch (style_) {
    case gsHorizontal:
      // Each strip ends where the next begins, so there are no gaps. Positions come from W, not
      // from area, so a partial repaint gets the same colours.
      for (int k = 0; k <= 255; ++k)
        fill(delphi::MulDiv(k, W, 256), area.Top, delphi::MulDiv(k + 1, W, 256), area.Bottom, band(k, 255));
      break;
    case gsVertical:
      for (int k = 0; k <= 255; ++k)
        fill(area.Left, delphi::MulDiv(k, H, 256), area.Right, delphi::MulDiv(k + 1, H, 256), band(k, 255));
      break;
    case gsVerticalCenter: {
      int half = H / 2;
      // Pairs of rows move in from both edges. With H = 4 the last step, k = 2, rewrites rows 2
      // and 1, so both middle rows get the end colour.
      for (int k = 0; k <= half; ++k) {
        std::uint32_t c = half > 0 ? band(k, half) : Bgr(startColor);
        fill(area.Left, k, area.Right, k + 1, c);
        fill(area.Left, H - k - 1, area.Right, H - k, c);
      }
      break;
    }
    case gsHorizontalCenter: {
      int half = W / 2;
      for (int k = 0; k <= half; ++k) {
        std::uint32_t c = half > 0 ? band(k, half) : Bgr(startColor);
        fill(k, area.Top, k + 1, area.Bottom, c);
        fill(W - k - 1, area.Top, W - k, area.Bottom, c);
      }
      break;
    }
    case gsRectangle: {
      float sx = 0, sy = 0;
      // Each rectangle covers the middle of the one before, so the order must run from the outside
      // in. Near the end the insets reach half the size and the test below drops the step.
      for (int k = 0; k <= 255; ++k) {
        sx += static_cast<float>(W) / 2 / 255;
        sy += static_cast<float>(H) / 2 / 255;
        int l = static_cast<int>(sx), t = static_cast<int>(sy), r = static_cast<int>(W - sx), b = static_cast<int>(H - sy);
        if (r > l && b > t) fill(l, t, r, b, band(k, 255));
      }
      break;
    }
    default: {
      // A window's worth of one colour is megabytes of stores: in row bands,
      // as many as the resampler would take for as many pixels.
      const int top = std::max(area.Top, 0), bottom = std::min(area.Bottom, H);
      const std::int64_t pixels = static_cast<std::int64_t>(std::max(bottom - top, 0)) *
                                  std::max(std::min(area.Right, W) - std::max(area.Left, 0), 0);
      constexpr std::int64_t PixelsABand = std::int64_t(1) << 18;
      const int bands = ResampleWorkers > 0 ? ResampleWorkers
                                            : static_cast<int>(std::clamp<std::int64_t>(pixels / PixelsABand, 1,
                                                                                         EffectiveWorkerCount(0)));
      const int left = std::max(area.Left, 0), right = std::min(area.Right, W);
      const std::uint32_t c = Bgr(startColor);
      RunBands(std::max(bottom - top, 0), bands, [&](int first, int end) {
        // Streamed past the processor's caches: the window's buffer is larger
        // than they are, and a cached store first reads the line it writes.
        const __m128i four = _mm_set1_epi32(static_cast<int>(c));
        for (int y = top + first; y < top + end; ++y) {
          auto* p = reinterpret_cast<std::uint32_t*>(buffer.Rows()[static_cast<std::size_t>(y)]) + left;
          auto* const e = p + std::max(right - left, 0);
          // The streaming store needs a 16-byte aligned address, so single pixels lead up to one
          // and finish the last up to three.
          for (; p < e && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; ++p) *p = c;
          for (; e - p >= 4; p += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p), four);
          for (; p < e; ++p) *p = c;
        }
        // Each band fences its own streamed stores, which are weakly ordered, before it ends.
        _mm_sfence();
      });
      break;
    }
  }
}
