// Border sizes follow the screen scale (3810 / display width value pixels per
// inch) or the printed size; q is the border's depth across the edge, r its
// period along it.
#include "simulation/CutEdges.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "colour/CMProfile.h"
#include "platform/DelphiMath.h"
#include "platform/UserInterface.h"
#include "simulation/SimulationSupport.h"

namespace {

bool HasAlphaMask(const TDibImage& p) {
  // The alpha counts as a mask only when the picture has both pixels at 255 and pixels below it. A
  // uniform alpha byte, all 255 or all 0, says nothing about the border's shape, so such a picture
  // is read by its grey level instead.
  if (p.GetBitCount() != 32) return false;
  bool opaque = false, clear = false;
  for (int y = 0; y < p.GetHeight(); ++y) {
    const std::uint8_t* row = p.GetScanLine(y);
    for (int x = 0; x < p.GetWidth(); ++x) (row[4 * x + 3] == 255 ? opaque : clear) = true;
  }
  return opaque && clear;
}

// The border as drawn: a picture with its own alpha keeps its pixels (tinted
// with a coloured background); a plain picture is a mask whose light pixels
// are the cut-away part, in the background colour, and whose dark ones let
// the fabric show.
void StretchTo(TDibImage& out, const TDibImage* in, int w, int h, const TBackgroundFill& background) {
  // Cleared first, so a missing picture or a size below 1 leaves no border from an earlier call.
  out.Clear();
  if (!in || !in->IsValid() || w <= 0 || h <= 0 || !CreateDib32(out, w, h)) return;
  TDibImage source;
  const int sw = in->GetWidth(), sh = in->GetHeight();
  if (sw <= 0 || sh <= 0 || !CreateDib32(source, sw, sh)) return;
  if (HasAlphaMask(*in)) {
    for (int y = 0; y < sh; ++y) std::memcpy(source.GetScanLine(y), in->GetScanLine(y), std::size_t(sw) * 4);
    if ((background.Colour & 0xFFFFFF) != 0xFFFFFF) TintDibWithColour(source, background.Colour, background.Profile);
  } else {
    // The cut-away colour gets alpha 255 so that Draw copies it. Dark pixels become 0, which Draw
    // skips.
    const std::uint32_t cut = (BackgroundPixel(background) & 0x00FFFFFFu) | 0xFF000000u;
    std::vector<std::uint8_t> rgb(std::size_t(sw) * 3);
    for (int y = 0; y < sh; ++y) {
      in->RowToRgb24(y, rgb.data());
      auto* d = reinterpret_cast<std::uint32_t*>(source.GetScanLine(y));
      for (int x = 0; x < sw; ++x) {
        // The plain mean of the three bytes decides: 200, 120 and 70 give 130, which is cut away.
        const int grey = (rgb[3 * x] + rgb[3 * x + 1] + rgb[3 * x + 2]) / 3;
        d[x] = grey >= 128 ? cut : 0u;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    // Nearest pixel, rounded down, so the index stays below sh: with sh = 30 and h = 10, row 9
    // reads row 27. The product is taken in 64 bits so that it cannot overflow.
    const auto* s = reinterpret_cast<const std::uint32_t*>(source.GetScanLine(int(std::int64_t(y) * sh / h)));
    auto* d = reinterpret_cast<std::uint32_t*>(out.GetScanLine(y));
    for (int x = 0; x < w; ++x) d[x] = s[std::int64_t(x) * sw / w];
  }
}

// There is no blending: a pixel with any alpha below 255 leaves the fabric as it is.
bool Opaque(std::uint32_t v) { return (v >> 24) == 255; }

}  // namespace

void TCutEdges::Scale(const TCutEdgePictures& borders, int q, int r, const TBackgroundFill& background) {
  // The side borders are q wide and r high, the top and bottom ones r wide and q high. Draw takes
  // q and r back from the left border's size.
  StretchTo(left_, borders.Left, q, r, background);
  StretchTo(right_, borders.Right, q, r, background);
  StretchTo(top_, borders.Top, r, q, background);
  StretchTo(bottom_, borders.Bottom, r, q, background);
}

void TCutEdges::PrepareForScreen(const TCutEdgePictures& borders, int shownWidth, int shownHeight, int bandWidth,
                                 std::int64_t pictureHeight, double displayWidthValue, const TBackgroundFill& background) {
  // All four go before the tests, so after an early return left_ is empty and Draw does nothing.
  // The left picture's proportions set the depth of all four borders.
  left_.Clear(), right_.Clear(), top_.Clear(), bottom_.Clear();
  if (!borders.Left || !borders.Left->IsValid() || shownWidth <= 0 || shownHeight <= 0 || displayWidthValue <= 0)
    return;
  const float w = float(borders.Left->GetWidth()), h = float(borders.Left->GetHeight());
  if (h <= 0) return;
  // Screen pixels per millimetre (3810 / value per inch): the border is 3.9 mm
  // of fabric deep and repeats every 3.9 mm, a few yarns, at any zoom.
  const float k = float(3810.0 / displayWidthValue) / 25.4f;
  // Fabric pixels per screen pixel turn the screen measure into band pixels. At a display value of
  // 37.5, k is 4; a square border on a band of 2000 shown 1000 wide gives 3.9 x 4 x 2 = 31.2, so q
  // = 31.
  int q = delphi::RoundInt(w * 3.9f / h * (k * float(bandWidth) / float(shownWidth)));
  const int r = delphi::RoundInt((k * float(pictureHeight) / float(shownHeight)) * 3.9f);
  // However small the shown fabric, the borders leave most of it to see.
  q = std::min({q, bandWidth / 8, int(std::min<std::int64_t>(pictureHeight / 8, 1 << 20))});
  if (q < 1 || r < 1) return;
  Scale(borders, q, r, background);
}

void TCutEdges::PrepareForPrint(const TCutEdgePictures& borders, int bandWidth, std::int64_t pictureHeight,
                                double physicalHeight, double physicalWidth, const TBackgroundFill& background) {
  left_.Clear(), right_.Clear(), top_.Clear(), bottom_.Clear();
  if (!borders.Left || !borders.Left->IsValid() || physicalHeight <= 0 || physicalWidth <= 0) return;
  const float w = float(borders.Left->GetWidth()), h = float(borders.Left->GetHeight());
  if (h <= 0) return;
  // A square border on a band of 4000 with a physical width of 1000 gives 4000 / 400 x 3.9 = 39.
  // There is no cap here; a q or r that rounds to 0 is refused by StretchTo, and Draw then finds
  // no left border.
  const int q = delphi::RoundInt(w * 3.9f / h * (float(bandWidth) / float(physicalWidth / 2.5)));
  const int r = delphi::RoundInt((float(pictureHeight) / float(physicalHeight / 2.5)) * 3.9f);
  Scale(borders, q, r, background);
}

void TCutEdges::Draw(TDibImage& band, std::int64_t bandTop, std::int64_t pictureHeight, bool economicOn) const {
  if (!band.IsValid() || band.GetBitCount() != 32 || !left_.IsValid()) return;
  const int q = left_.GetWidth(), r = left_.GetHeight();
  const int W = band.GetWidth(), H = band.GetHeight();
  if (q <= 0 || r <= 0) return;
  // The right border is read with the left one's q and r, so it is used only when its size is the
  // same.
  const bool sides = right_.IsValid() && right_.GetWidth() == q && right_.GetHeight() == r;
  for (int y = 0; y < H; ++y) {
    // The tile row follows from the picture row, not the band row, so the pattern runs on across
    // band seams: with r = 31, a band starting at 100 begins at tile row 7.
    const int t = int((bandTop + y) % r);
    auto* d = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    const auto* l = reinterpret_cast<const std::uint32_t*>(left_.GetScanLine(t));
    for (int j = 0; j < q && j < W; ++j)
      if (Opaque(l[j])) d[j] = l[j];
    if (economicOn || !sides) continue;
    const auto* rr = reinterpret_cast<const std::uint32_t*>(right_.GetScanLine(t));
    for (int j = 0; j < q; ++j) {
      // On a band narrower than q the first columns fall left of 0 and are skipped.
      const int x = W - q + j;
      if (x >= 0 && x < W && Opaque(rr[j])) d[x] = rr[j];
    }
  }
  // Draws one border row if its picture row lies in this band, so each band can ask for all q
  // rows. It runs after the sides, so top and bottom win in the corners.
  const auto edgeRow = [&](const TDibImage& edge, int edgeRowIndex, std::int64_t pictureRow) {
    const std::int64_t y = pictureRow - bandTop;
    if (y < 0 || y >= H || !edge.IsValid() || edgeRowIndex < 0 || edgeRowIndex >= edge.GetHeight()) return;
    const int period = edge.GetWidth();
    if (period <= 0) return;
    const auto* s = reinterpret_cast<const std::uint32_t*>(edge.GetScanLine(edgeRowIndex));
    auto* d = reinterpret_cast<std::uint32_t*>(band.GetScanLine(int(y)));
    for (int x = 0; x < W; ++x)
      if (Opaque(s[x % period])) d[x] = s[x % period];
  };
  if (!economicOn)
    for (int i = 0; i < q; ++i) edgeRow(top_, i, i);
  // Counted up from the last picture row: the border's last row, q - 1, lands on pictureHeight -
  // 1.
  for (int i = 0; i < q; ++i) edgeRow(bottom_, q - 1 - i, pictureHeight - 1 - i);
}

bool ConvertResult(TDibImage& bitmap, const TCMProfile* profile, int workers, const std::function<void()>& onFailure) {
  if (!bitmap.IsValid() || bitmap.GetWidth() == 0 || bitmap.GetHeight() == 0) return false;
  bool ok = false;
  try {
    // An exception counts as a failed conversion. The report is made after the try block, so an
    // exception thrown by onFailure itself is not swallowed here.
    ok = TCMProfile::ConvertBitmapLabToRGB(bitmap, profile, workers);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok && onFailure) onFailure();
  return ok;
}

bool ConvertResultForScreen(TDibImage& bitmap, int workers) {
  return ConvertResult(bitmap, DisplayProfile.get(), workers, [] { ShowLangMessage("IDS_1248"); });
}

bool ConvertResultForPrinter(TDibImage& bitmap, int workers) {
  return ConvertResult(bitmap, PrinterProfile.get(), workers, [] { ShowLangMessage("IDS_1248"); });
}
