// The routine sets of TDibImage: rows to and from blue-green-red triplets,
// clipped copies and nearest-neighbour stretches between images of any
// formats, and the quarter-turn rotations.
//
// Images of the same format copy raw pixels; others meet through triplets,
// palette formats taking the exact palette colour first and the nearest one
// otherwise.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/DibAccess.h"
#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"

using dib::GetPixel;
using dib::SetPixel;
using dib::TMaskField;

namespace {

// Which mask layout a 16- or 32-bit image uses. The three Std kinds let DecodeRow and
// EncodeTriplet use fixed shifts; Other goes through the general mask fields, and None means the
// routine set alone decides the layout.
enum class TMaskKind { None, Std555, Std565, Std888, Other };

// A snapshot of what the row loops need to know about an image, so they need not ask it again for
// every pixel. The palette pointer is borrowed from the image, so a snapshot must not outlive that
// palette or be kept across a change of format.
struct TDibRowFormat {
  TDibRoutineSet set = TDibRoutineSet::Empty;
  int bits = 0;
  TMaskKind kind = TMaskKind::None;
  TMaskField red, green, blue;
  const std::uint8_t* palette = nullptr;
  std::uint32_t entries = 0;  // usable palette entries
};

// Masks are compared in the order red, green, blue, and all three must match exactly.
bool MasksAre(const TDibImage& im, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return im.Mask(0) == r && im.Mask(1) == g && im.Mask(2) == b;
}

// Builds the snapshot from the image's current routine set. The mask fields are filled in only for
// TMaskKind::Other, so code that reads red, green or blue must check the kind first.
TDibRowFormat FormatOf(const TDibImage& im) {
  TDibRowFormat f;
  f.set = im.RoutineSet();
  f.bits = im.GetBitCount();
  switch (f.set) {
    case TDibRoutineSet::Bits1:
    case TDibRoutineSet::Bits4:
    case TDibRoutineSet::Bits8:
      f.palette = im.Palette();
      // Indices above the palette read as black instead of past its end.
      f.entries = f.palette ? std::min<std::uint32_t>(im.ColorCount(), 1u << f.bits) : 0;
      break;
    case TDibRoutineSet::Rgb555:
      f.kind = TMaskKind::Std555;
      break;
    // Only the two common 16-bit layouts get fixed shifts. Any other set of masks is measured
    // below by dib::MaskField, once per image rather than once per pixel.
    case TDibRoutineSet::BitFields16:
      f.kind = MasksAre(im, 0x7C00, 0x03E0, 0x001F)   ? TMaskKind::Std555
               : MasksAre(im, 0xF800, 0x07E0, 0x001F) ? TMaskKind::Std565
                                                      : TMaskKind::Other;
      break;
    case TDibRoutineSet::BitFields32:
      f.kind = MasksAre(im, 0xFF0000, 0x00FF00, 0x0000FF) ? TMaskKind::Std888 : TMaskKind::Other;
      break;
    default:
      break;
  }
  if (f.kind == TMaskKind::Other) {
    f.red = dib::MaskField(im.Mask(0));
    f.green = dib::MaskField(im.Mask(1));
    f.blue = dib::MaskField(im.Mask(2));
  }
  return f;
}

bool IsPaletteSet(TDibRoutineSet s) {
  return s == TDibRoutineSet::Bits1 || s == TDibRoutineSet::Bits4 || s == TDibRoutineSet::Bits8;
}

// Whether src's pixels can be copied raw into dst.
bool SameFormat(const TDibImage& dst, const TDibImage& src) {
  // Compression is read from the source because the same pixel layout can be declared in two ways:
  // as plain BI_RGB, or as BI_BITFIELDS with the standard masks. The cases below accept both where
  // the bits agree.
  const std::uint32_t srcCompression = src.GetCompression();
  switch (dst.RoutineSet()) {
    case TDibRoutineSet::Bits1:
    case TDibRoutineSet::Bits4:
    case TDibRoutineSet::Bits8:
      // Raw indices mean the same colours only if both palettes match byte for byte, so the entry
      // count is compared first and keeps memcmp within both tables. Images with equal depth but
      // different palettes go through triplets instead.
      return srcCompression == BI_RGB && src.GetBitCount() == dst.GetBitCount() &&
             src.ColorCount() == dst.ColorCount() &&
             (dst.PaletteBytes() == 0 || std::memcmp(src.Palette(), dst.Palette(), dst.PaletteBytes()) == 0);
    case TDibRoutineSet::Rgb555:
      return src.GetBitCount() == 16 &&
             (srcCompression == BI_RGB || (srcCompression == BI_BITFIELDS && MasksAre(src, 0x7C00, 0x03E0, 0x001F)));
    case TDibRoutineSet::BitFields16:
      if (src.GetBitCount() != 16) return false;
      if (srcCompression == BI_BITFIELDS)
        return src.Mask(0) == dst.Mask(0) && src.Mask(1) == dst.Mask(1) && src.Mask(2) == dst.Mask(2);
      // A BI_RGB source of 16 bits is treated as 5-5-5, so it matches a masked destination only
      // when that destination's masks spell out the same layout. A 5-6-5 destination is therefore
      // converted, not copied raw.
      return srcCompression == BI_RGB && MasksAre(dst, 0x7C00, 0x03E0, 0x001F);
    case TDibRoutineSet::Rgb24:
      return src.GetBitCount() == 24;
    case TDibRoutineSet::Rgb32:
      return src.GetBitCount() == 32 &&
             (srcCompression == BI_RGB || (srcCompression == BI_BITFIELDS && MasksAre(src, 0xFF0000, 0x00FF00, 0x0000FF)));
    case TDibRoutineSet::BitFields32:
      if (src.GetBitCount() != 32) return false;
      if (srcCompression == BI_BITFIELDS)
        return src.Mask(0) == dst.Mask(0) && src.Mask(1) == dst.Mask(1) && src.Mask(2) == dst.Mask(2);
      return srcCompression == BI_RGB && MasksAre(dst, 0xFF0000, 0x00FF00, 0x0000FF);
    default:
      return false;
  }
}

// Expands width pixels, starting at column 0, into three bytes each in the order blue, green, red.
// The caller must supply at least 3 * width bytes in out; a set without a case here leaves them
// untouched.
void DecodeRow(const TDibRowFormat& f, const std::uint8_t* row, int width, std::uint8_t* out) {
  switch (f.set) {
    case TDibRoutineSet::Bits1:
    case TDibRoutineSet::Bits4:
    case TDibRoutineSet::Bits8:
      for (int x = 0; x < width; ++x, out += 3) {
        std::uint32_t i = GetPixel(row, x, f.bits);
        if (i < f.entries) {
          // Palette entries are four bytes apart but only the first three, the colour, are copied.
          // The test against entries also covers a missing palette, for which FormatOf sets the
          // count to 0 and every pixel turns black.
          std::memcpy(out, f.palette + 4 * i, 3);
        } else {
          out[0] = out[1] = out[2] = 0;
        }
      }
      break;
    case TDibRoutineSet::Rgb24:
      std::memcpy(out, row, static_cast<std::size_t>(width) * 3);
      break;
    case TDibRoutineSet::Rgb32:
      for (int x = 0; x < width; ++x, out += 3, row += 4) std::memcpy(out, row, 3);
      break;
    case TDibRoutineSet::Rgb555:
    case TDibRoutineSet::BitFields16:
    case TDibRoutineSet::BitFields32:
      for (int x = 0; x < width; ++x, out += 3) {
        std::uint32_t v = GetPixel(row, x, f.bits);
        switch (f.kind) {
          case TMaskKind::Std555:
            out[0] = static_cast<std::uint8_t>((v & 0x1F) << 3);
            out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
            out[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
            break;
          case TMaskKind::Std565:
            // Fields are shifted up and the low bits stay zero, just as FieldToByte does it, so
            // full intensity does not reach 255: the pixel 0xFFFF becomes 0xF8, 0xFC, 0xF8.
            // EncodeTriplet drops those same low bits, so the value survives a round trip.
            out[0] = static_cast<std::uint8_t>((v & 0x1F) << 3);
            out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x3F) << 2);
            out[2] = static_cast<std::uint8_t>(((v >> 11) & 0x1F) << 3);
            break;
          case TMaskKind::Std888:
            out[0] = static_cast<std::uint8_t>(v);
            out[1] = static_cast<std::uint8_t>(v >> 8);
            out[2] = static_cast<std::uint8_t>(v >> 16);
            break;
          default:
            out[0] = dib::FieldToByte(v, f.blue);
            out[1] = dib::FieldToByte(v, f.green);
            out[2] = dib::FieldToByte(v, f.red);
            break;
        }
      }
      break;
    default:
      break;
  }
}

// A non-palette pixel from a triplet; old is the pixel it replaces.
std::uint32_t EncodeTriplet(const TDibRowFormat& f, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint32_t old) {
  switch (f.set) {
    case TDibRoutineSet::Rgb24:
      return b | (g << 8) | (std::uint32_t(r) << 16);
    case TDibRoutineSet::Rgb32:  // the fourth byte (alpha) stays
      return (old & 0xFF000000u) | (std::uint32_t(r) << 16) | (g << 8) | b;
    default:
      break;
  }
  switch (f.kind) {
    case TMaskKind::Std555:
      // The low bits of each channel are cut off, not rounded: a byte of 15 gives 15 >> 3 = 1, the
      // same as a byte of 8.
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case TMaskKind::Std565:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case TMaskKind::Std888:
      return b | (g << 8) | (std::uint32_t(r) << 16);
    default:
      return dib::ByteToField(r, f.red) | dib::ByteToField(g, f.green) | dib::ByteToField(b, f.blue);
  }
}

// Palette index for a triplet: the first exact entry, else the nearest by
// squared distance (a later entry only when strictly nearer). 1-bit images
// compare entries 0 and 1 only, ties going to 1. A small cache keeps photos
// from searching the palette for every pixel.
class TPaletteMatcher {
public:
  // The matcher keeps a reference to f, not a copy, so the format must outlive it. Cached answers
  // hold only for that palette; a matcher must not be reused after the palette changes.
  TPaletteMatcher(const TDibRowFormat& f, bool exactFirst1Bit) : f_(f), exactFirst1Bit_(exactFirst1Bit) {
    keys_.fill(0);
  }

  // Looks in the one slot the colour hashes to and searches the palette only on a miss. A
  // colliding colour simply overwrites the slot, which costs another search later but cannot give
  // a wrong index, because the whole key is compared.
  std::uint32_t Index(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    std::uint32_t key = b | (g << 8) | (std::uint32_t(r) << 16);
    std::uint32_t slot = (key * 2654435761u) >> (32 - CacheBits);
    // Keys are stored plus one so that 0 can mean an empty slot. Without this, black, whose key is
    // 0, would match an unfilled slot. The largest key is 0xFFFFFF, so adding one cannot overflow.
    if (keys_[slot] == key + 1) return values_[slot];
    std::uint32_t v = Search(b, g, r);
    keys_[slot] = key + 1;
    // One byte is enough for the index because FormatOf caps the entries at 1 << bits, which is at
    // most 256.
    values_[slot] = static_cast<std::uint8_t>(v);
    return v;
  }

private:
  static constexpr int CacheBits = 10;

  // Squared distance over the three channels. Its maximum is 3 * 255 * 255 = 195075, well within
  // an int, and no square root is needed just to compare distances.
  int Distance(std::uint32_t i, int b, int g, int r) const {
    const std::uint8_t* e = f_.palette + 4 * i;
    int db = b - e[0], dg = g - e[1], dr = r - e[2];
    return db * db + dg * dg + dr * dr;
  }
  bool Exact(std::uint32_t i, std::uint8_t b, std::uint8_t g, std::uint8_t r) const {
    const std::uint8_t* e = f_.palette + 4 * i;
    return e[0] == b && e[1] == g && e[2] == r;
  }

  std::uint32_t Search(std::uint8_t b, std::uint8_t g, std::uint8_t r) const {
    // With no usable palette there is nothing to compare, so index 0 is returned before Distance
    // or Exact would read through a null pointer.
    if (f_.entries == 0) return 0;
    if (f_.bits == 1) {
      if (f_.entries < 2) return 0;
      // This test changes the result only when both entries hold the very colour asked for: it
      // then gives 0, while the distance comparison below would see a tie and give 1. Stretch asks
      // for it; Blit and Rgb24ToRow do not.
      if (exactFirst1Bit_) {
        if (Exact(0, b, g, r)) return 0;
        if (Exact(1, b, g, r)) return 1;
      }
      return Distance(0, b, g, r) < Distance(1, b, g, r) ? 0 : 1;
    }
    for (std::uint32_t i = 0; i < f_.entries; ++i)
      if (Exact(i, b, g, r)) return i;
    std::uint32_t best = 0;
    int bestDistance = Distance(0, b, g, r);
    for (std::uint32_t i = 1; i < f_.entries; ++i) {
      int d = Distance(i, b, g, r);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

  const TDibRowFormat& f_;
  bool exactFirst1Bit_;
  std::array<std::uint32_t, 1 << CacheBits> keys_;
  std::array<std::uint8_t, 1 << CacheBits> values_{};
};

// Writes count pixels from triplets into row from column x.
void EncodeRun(const TDibRowFormat& f, TPaletteMatcher& matcher, std::uint8_t* row, int x, const std::uint8_t* trip,
               int count) {
  // Triplets already have the byte order of a 24-bit row, so the run is copied as a block. The
  // matcher is not used on this path.
  if (f.set == TDibRoutineSet::Rgb24) {
    std::memcpy(row + 3 * static_cast<std::size_t>(x), trip, static_cast<std::size_t>(count) * 3);
    return;
  }
  const bool palette = IsPaletteSet(f.set);
  for (int i = 0; i < count; ++i, trip += 3) {
    if (palette) {
      SetPixel(row, x + i, f.bits, matcher.Index(trip[0], trip[1], trip[2]));
    } else {
      // Rgb32 is the one set whose encoding keeps part of the replaced pixel, so the old value is
      // read only there and passed as 0 otherwise.
      std::uint32_t old = f.set == TDibRoutineSet::Rgb32 ? GetPixel(row, x + i, 32) : 0;
      SetPixel(row, x + i, f.bits, EncodeTriplet(f, trip[0], trip[1], trip[2], old));
    }
  }
}

void CopyBits(const std::uint8_t* src, int srcX, std::uint8_t* dst, int dstX, int count, int bits) {
  for (int i = 0; i < count; ++i) SetPixel(dst, dstX + i, bits, GetPixel(src, srcX + i, bits));
}

// A start left of (or above) 0 moves both starts in and shortens the run.
void ClipStart(std::int64_t& start, std::int64_t& other, std::int64_t& length) {
  // For example, start -3, other 10 and length 8 become 0, 13 and 5. The length may drop to zero
  // or below, which the caller has to check.
  if (start >= 0) return;
  other -= start;
  length += start;
  start = 0;
}

// Both pictures hold pixels and both sizes are positive.
bool CanStretch(const TDibImage& dst, const TDibImage& src, int srcW, int srcH, int dstW, int dstH) {
  if (!dst.IsValid() || !src.IsValid() || dst.GetWidth() == 0 || dst.GetHeight() == 0 || src.GetWidth() == 0 ||
      src.GetHeight() == 0)
    return false;
  return srcW > 0 && srcH > 0 && dstW > 0 && dstH > 0;
}

// Clamps each edge separately to the picture. A rectangle lying wholly outside collapses to zero
// size: left -5 and right -1 both become 0. Edges come in as 64-bit values so that position plus
// size cannot overflow before the clamp.
TDibRect Intersect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, int width, int height) {
  TDibRect r;
  r.Left = static_cast<int>(std::clamp<std::int64_t>(left, 0, width));
  r.Top = static_cast<int>(std::clamp<std::int64_t>(top, 0, height));
  r.Right = static_cast<int>(std::clamp<std::int64_t>(right, 0, width));
  r.Bottom = static_cast<int>(std::clamp<std::int64_t>(bottom, 0, height));
  return r;
}

// The scales of a stretch and the parts of both rectangles inside their pictures.
bool StretchRects(const TDibImage& dst, const TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY,
                  int dstW, int dstH, TDibRect& srcRect, TDibRect& dstRect, double& scaleX, double& scaleY) {
  // Source pixels per destination pixel, taken from the requested sizes and not the clipped ones,
  // so clipping never changes the magnification. CanStretch must have run first, since it rules
  // out a zero dstW or dstH.
  scaleX = static_cast<double>(srcW) / dstW;
  scaleY = static_cast<double>(srcH) / dstH;
  srcRect = Intersect(srcX, srcY, std::int64_t(srcX) + srcW, std::int64_t(srcY) + srcH, src.GetWidth(), src.GetHeight());
  dstRect = Intersect(dstX, dstY, std::int64_t(dstX) + dstW, std::int64_t(dstY) + dstH, dst.GetWidth(), dst.GetHeight());
  return !srcRect.IsEmpty() && !dstRect.IsEmpty();
}

}  // namespace

void TDibImage::RowToRgb24(int row, std::uint8_t* buffer) const {
  // A row out of range or an image without pixels is ignored without any signal, leaving the
  // buffer as it was.
  if (routines_ == TDibRoutineSet::Empty || !IsValid() || row < 0 || row >= GetHeight()) return;
  DecodeRow(FormatOf(*this), GetScanLine(row), width_, buffer);
}

void TDibImage::Rgb24ToRow(int row, const std::uint8_t* buffer) {
  if (routines_ == TDibRoutineSet::Empty || !IsValid() || row < 0 || row >= GetHeight()) return;
  TDibRowFormat f = FormatOf(*this);
  // The matcher is built anew on each call, so its cache helps only within one row. Blit and
  // Stretch keep one matcher for the whole operation.
  TPaletteMatcher matcher(f, false);
  EncodeRun(f, matcher, GetScanLine(row), 0, buffer, width_);
  DoChange();
}

// Trims a copy to the part that lies inside both pictures. The six reference arguments are written
// only on success; after false they still hold the caller's values.
bool TDibImage::ClipBltRects(const TDibImage& src, int& srcX, int& srcY, int& dstX, int& dstY, int& width,
                             int& height) const {
  if (!block_ || !src.block_ || width == 0 || height == 0) return false;
  const std::int64_t sw = src.GetWidth(), sh = src.GetHeight(), dw = GetWidth(), dh = GetHeight();
  // The arithmetic is done in 64 bits so that sums such as start plus width cannot overflow for
  // extreme arguments. The narrowing casts at the end are harmless because the results then lie
  // within the pictures.
  std::int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
  if (sx > sw || sy > sh || dx > dw || dy > dh) return false;
  if (sx + w < 0 || sy + h < 0 || dx + w < 0 || dy + h < 0) return false;
  // The source start is brought in first and then the destination start, each moving the other
  // along. With srcX -2, dstX -5 and width 10, the first step gives 0, -3 and 8, and the second
  // gives 3, 0 and 5.
  ClipStart(sx, dx, w);
  ClipStart(sy, dy, h);
  ClipStart(dx, sx, w);
  ClipStart(dy, sy, h);
  w = std::min(w, sw - sx);
  h = std::min(h, sh - sy);
  if (w <= 0 || h <= 0) return false;
  w = std::min(w, dw - dx);
  h = std::min(h, dh - dy);
  if (w <= 0 || h <= 0) return false;
  srcX = static_cast<int>(sx);
  srcY = static_cast<int>(sy);
  dstX = static_cast<int>(dx);
  dstY = static_cast<int>(dy);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Copies without scaling, by the cheapest way that fits: the whole block at once, row by row as
// raw bytes, or through triplets. Clipping comes first, so a copy with no visible part returns
// before the source is decompressed.
void TDibImage::Blit(TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width, int height) {
  if (routines_ == TDibRoutineSet::Empty) return;
  if (!ClipBltRects(src, srcX, srcY, dstX, dstY, width, height)) return;
  if (src.IsCompressed() && !src.DecompressSilently()) return;
  auto progress = [&](int done) { return !OnProgress || OnProgress(*this, done, height); };
  bool same = SameFormat(*this, src);
  // The signed heights are compared, not just the row counts, because the block copy also needs
  // both images to store their rows in the same direction. This path makes no progress calls.
  if (same && srcX == 0 && srcY == 0 && dstX == 0 && dstY == 0 && width == width_ && width == src.width_ &&
      height_ == src.height_ && height == GetHeight()) {
    std::memmove(bits_, src.bits_, std::min(imageSize_, src.imageSize_));
    DoChange();
    return;
  }
  // Whole bytes can be moved only if both starts sit at the same pixel within a byte. Source
  // column 3 and destination column 11 do (both 3 modulo 8); 3 and 4 do not, so that copy goes
  // through triplets.
  if (same && bitCount_ == 1 && (srcX & 7) != (dstX & 7)) same = false;
  if (same && bitCount_ == 4 && (srcX & 1) != (dstX & 1)) same = false;
  if (same) {
    for (int r = 0; r < height; ++r) {
      const std::uint8_t* s = src.GetScanLine(srcY + r);
      std::uint8_t* d = GetScanLine(dstY + r);
      int sx = srcX, dx = dstX, w = width;
      if (bitCount_ == 1 || bitCount_ == 4) {
        // In a 1-bit copy from column 3 to column 11 of 20 pixels, the lead takes 5 and leaves 15
        // from columns 8 and 16. The tail takes the last 7, and the remaining 8 pixels are one
        // byte, moved from offset 1 to offset 2.
        const int perByte = 8 / bitCount_;
        // Lead up to a byte boundary, the tail after the last whole byte,
        // whole bytes between.
        if (sx % perByte != 0) {
          int n = std::min(w, perByte - sx % perByte);
          CopyBits(s, sx, d, dx, n, bitCount_);
          sx += n;
          dx += n;
          w -= n;
        }
        int tail = w % perByte;
        if (tail) {
          CopyBits(s, sx + w - tail, d, dx + w - tail, tail, bitCount_);
          w -= tail;
        }
        if (w >= perByte) std::memmove(d + dx / perByte, s + sx / perByte, static_cast<std::size_t>(w / perByte));
      } else {
        const std::size_t bpp = static_cast<std::size_t>(bitCount_ / 8);
        std::memmove(d + dx * bpp, s + sx * bpp, w * bpp);
      }
      // Returning false from OnProgress stops the copy but does not undo it: the rows done so far
      // stay, and DoChange still runs for them.
      if (!progress(r + 1)) break;
    }
    DoChange();
    return;
  }
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(src.GetRgb24RowSize());
  } catch (const std::bad_alloc&) {
    return;
  }
  // Both formats are taken only after any decompression, so that they describe the pixels as they
  // are now.
  TDibRowFormat sf = FormatOf(src), df = FormatOf(*this);
  TPaletteMatcher matcher(df, false);
  for (int r = 0; r < height; ++r) {
    // The source row is decoded from column 0 in full, even for a narrow copy, so the buffer is
    // indexed by source column and srcX is applied when encoding.
    DecodeRow(sf, src.GetScanLine(srcY + r), src.width_, buffer.data());
    EncodeRun(df, matcher, GetScanLine(dstY + r), dstX, buffer.data() + 3 * static_cast<std::size_t>(srcX), width);
    if (!progress(r + 1)) break;
  }
  DoChange();
}

// Prepares a stretch, or carries out the job itself when no scaling is needed. False therefore
// means that the caller has nothing left to do: the arguments were unusable, no part was visible,
// or the equal-size copy was already handed on.
bool TDibImage::ClipStretchRects(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY,
                                 int dstW, int dstH, TDibRect& srcRect, TDibRect& dstRect, double& scaleX,
                                 double& scaleY) {
  if (!CanStretch(*this, src, srcW, srcH, dstW, dstH)) return false;
  if (srcW == dstW && srcH == dstH) {
    if (bitCount_ == 32 && src.bitCount_ == 32) BltDibToDib32Fast(*this, src, srcX, srcY, dstX, dstY, dstW, dstH);
    else Blit(src, srcX, srcY, dstX, dstY, dstW, dstH);
    return false;
  }
  return StretchRects(*this, src, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH, srcRect, dstRect, scaleX, scaleY);
}

bool TDibImage::ClipTransStretchRects(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY,
                                      int dstW, int dstH, std::uint8_t alpha, std::int16_t index, TDibImage* indexMap,
                                      TDibRect& srcRect, TDibRect& dstRect, double& scaleX, double& scaleY) {
  if (!CanStretch(*this, src, srcW, srcH, dstW, dstH)) return false;
  if (srcW == dstW && srcH == dstH) {
    // As in ClipStretchRects, equal sizes are dealt with here and reported as false. The alpha,
    // index and index map serve only this call; a caller that gets true must apply them in its own
    // loop.
    TransBltDibToDib32FastAlphaIndex(*this, src, srcX, srcY, dstX, dstY, dstW, dstH, alpha, index, indexMap);
    return false;
  }
  return StretchRects(*this, src, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH, srcRect, dstRect, scaleX, scaleY);
}

// Nearest-neighbour scaling: each visible destination pixel looks up one source pixel and nothing
// is blended. Destination pixels whose source position falls outside the source picture keep their
// old value.
void TDibImage::Stretch(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW,
                        int dstH) {
  if (routines_ == TDibRoutineSet::Empty) return;
  TDibRect sr, dr;
  double scaleX = 1, scaleY = 1;
  if (!ClipStretchRects(src, srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH, sr, dr, scaleX, scaleY)) return;
  if (src.IsCompressed() && !src.DecompressSilently()) return;
  const bool same = SameFormat(*this, src);
  std::vector<std::uint8_t> buffer;
  if (!same) {
    try {
      buffer.resize(src.GetRgb24RowSize());
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  TDibRowFormat sf = FormatOf(src), df = FormatOf(*this);
  TPaletteMatcher matcher(df, true);
  const bool palette = IsPaletteSet(df.set);
  // Source positions are taken from where the clipped rectangle starts inside
  // the requested one, so a rectangle hanging off the left or top still maps
  // the same source pixels onto the visible part.
  const int offX = dr.Left - dstX, offY = dr.Top - dstY;
  const int rows = dr.Height();
  // When enlarging, several destination rows share a source row, so the last decoded one is
  // remembered and decoded only once. -1 matches no row and forces the first decode.
  int decodedRow = -1;
  for (int r = 0; r < rows; ++r) {
    // The offset is added before scaling and the product is truncated once. Adding up a truncated
    // step per row would drift away from the true position.
    const std::int64_t sy = srcY + delphi::Trunc((r + offY) * scaleY);
    if (sy >= sr.Top && sy < sr.Bottom) {
      const std::uint8_t* s = src.GetScanLine(static_cast<int>(sy));
      std::uint8_t* d = GetScanLine(dr.Top + r);
      if (!same && decodedRow != sy) {
        DecodeRow(sf, s, src.width_, buffer.data());
        decodedRow = static_cast<int>(sy);
      }
      for (int c = 0; c < dr.Width(); ++c) {
        const std::int64_t sx = srcX + delphi::Trunc((c + offX) * scaleX);
        if (sx < sr.Left || sx >= sr.Right) continue;
        const int x = dr.Left + c;
        if (same) {
          SetPixel(d, x, bitCount_, GetPixel(s, static_cast<int>(sx), bitCount_));
        } else {
          const std::uint8_t* t = buffer.data() + 3 * sx;
          if (palette) {
            SetPixel(d, x, bitCount_, matcher.Index(t[0], t[1], t[2]));
          } else {
            std::uint32_t old = df.set == TDibRoutineSet::Rgb32 ? GetPixel(d, x, 32) : 0;
            SetPixel(d, x, bitCount_, EncodeTriplet(df, t[0], t[1], t[2], old));
          }
        }
      }
    }
    if (OnProgress && !OnProgress(*this, r + 1, rows)) break;
  }
  DoChange();
}

void TDibImage::CopyFrom(TDibImage& src) {
  // A plain copy only when the rows lie the same way and the masks agree.
  if (IsValid() && src.IsValid() && bitCount_ > 8 && src.bitCount_ == bitCount_ && src.width_ == width_ &&
      src.height_ == height_ && SameFormat(*this, src)) {
    std::memcpy(bits_, src.bits_, std::min(imageSize_, src.imageSize_));
    DoChange();
    return;
  }
  // Blit clips to the smaller of the two pictures, so this image keeps its own size and format; a
  // larger source is cut off and a smaller one leaves the rest untouched.
  Blit(src, 0, 0, 0, 0, src.GetWidth(), src.GetHeight());
}

void TDibImage::StretchFrom(TDibImage& src) {
  Stretch(src, 0, 0, src.GetWidth(), src.GetHeight(), 0, 0, GetWidth(), GetHeight());
}

void TDibImage::Rotate90() { Rotate(1); }
void TDibImage::Rotate180() { Rotate(2); }
void TDibImage::Rotate270() { Rotate(3); }

// Builds the turned picture in a second image and takes it over only when complete, so a failed
// CreateDib leaves this one unchanged too. Pixels move as raw values, so no colour is converted.
void TDibImage::Rotate(int quarterTurns) {
  if (routines_ == TDibRoutineSet::Empty || !IsValid() || GetWidth() == 0 || GetHeight() == 0) return;
  const int w = width_, h = GetHeight(), bits = bitCount_;
  TDibImage turned(useDiskMemory_);
  // Quarter turns swap width and height, a half turn keeps both. The sign of the height is carried
  // over, since it records the direction in which rows are stored.
  const int newWidth = quarterTurns == 2 ? w : h;
  const int newHeight = quarterTurns == 2 ? height_ : (height_ < 0 ? -w : w);  // top-down stays top-down
  if (!turned.CreateDib(newWidth, newHeight, bits, compression_, colorCount_, imageSize_, false, this)) return;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = GetPixel(s, x, bits);
      switch (quarterTurns) {
        // In a picture 3 wide and 2 high, one turn sends column 0, row 0 to column 1, row 0, and
        // column 2, row 1 to column 0, row 2. Three turns are the inverse mapping.
        case 1: SetPixel(turned.GetScanLine(x), h - 1 - y, bits, v); break;
        case 2: SetPixel(turned.GetScanLine(h - 1 - y), w - 1 - x, bits, v); break;
        default: SetPixel(turned.GetScanLine(w - 1 - x), y, bits, v); break;
      }
    }
    // A cancelled turn leaves the picture as it was.
    if (OnProgress && !OnProgress(*this, y + 1, h)) return;
  }
  if (quarterTurns == 2) {
    // After a half turn the dimensions and row direction are the same, so the pixels can go back
    // into the existing block. The other turns change the dimensions and need a full Assign.
    std::memcpy(bits_, turned.bits_, std::min(imageSize_, turned.imageSize_));
    DoChange();
  } else {
    Assign(turned);
  }
}
