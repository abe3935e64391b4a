// The design body is built in memory and compressed at the fastest level,
// as every compressed part of the program's files.
#include "imaging/plugins/PaintDesignWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/DffFormat.h"
#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/ZBitmap.h"
#include "platform/BinaryStream.h"

namespace {

// A bitmap unpacked into the two forms the writers need. Rows in both buffers are packed without
// padding. At 24 bits the palette is empty and Pixels equals Colours; at 8 bits Pixels holds one
// index a pixel.
struct TPaintDesignRows {
  int Width = 0, Height = 0, Bits = 0;
  std::vector<TPalEntry> Palette;
  std::vector<std::uint8_t> Pixels;  // top row first: indices, or blue, green, red
  std::vector<std::uint8_t> Colours; // top row first, blue, green, red, for the previews
};

// Returns false, with d untouched, for an empty bitmap or a format other than 1, 4, 8, 24 or 32
// bits. Indexed pictures of 1 and 4 bits are widened to 8, and 32 bits lose their fourth byte.
bool PaintDesignRowsOf(const TZBitmap& b, TPaintDesignRows& d) {
  if (!b.Allocated() || b.Width() <= 0 || b.Height() <= 0 || b.Rows().size() < std::size_t(b.Height())) return false;
  const TPixelFormat pf = b.PixelFormat();
  if (pf != pf1bit && pf != pf4bit && pf != pf8bit && pf != pf24bit && pf != pf32bit) return false;
  d.Width = b.Width();
  d.Height = b.Height();
  d.Bits = pf == pf24bit || pf == pf32bit ? 24 : 8;
  const std::size_t w = std::size_t(d.Width);
  if (d.Bits == 8) {
    const TPalArray pal = b.GetPalette();
    // A longer palette is cut to what the format can index, which also keeps the count within the
    // 256 the reader accepts.
    const std::size_t count = std::min<std::size_t>(pal.size(), pf == pf1bit ? 2 : pf == pf4bit ? 16 : 256);
    d.Palette.assign(pal.begin(), pal.begin() + std::ptrdiff_t(count));
  }
  d.Pixels.resize(w * std::size_t(d.Height) * std::size_t(d.Bits / 8));
  d.Colours.resize(w * std::size_t(d.Height) * 3);
  for (int y = 0; y < d.Height; ++y) {
    const std::uint8_t* src = b.Rows()[std::size_t(y)];
    std::uint8_t* px = d.Pixels.data() + std::size_t(y) * w * std::size_t(d.Bits / 8);
    std::uint8_t* c = d.Colours.data() + std::size_t(y) * w * 3;
    for (std::size_t x = 0; x < w; ++x) {
      if (d.Bits == 24) {
        std::memcpy(px + 3 * x, src + (pf == pf32bit ? 4 : 3) * x, 3);
        std::memcpy(c + 3 * x, px + 3 * x, 3);
        continue;
      }
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is the low half of byte 1;
      // at 1 bit, x = 10 is byte 1 shifted right by 5.
      std::uint8_t k = pf == pf8bit ? src[x]
                       : pf == pf4bit ? std::uint8_t(x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4)
                                      : std::uint8_t(src[x >> 3] >> (7 - (x & 7)) & 1);
      px[x] = k;
      // An index without a palette entry becomes black, as ReadPaintDesignBody shows it.
      const TPalEntry e = k < d.Palette.size() ? d.Palette[k] : TPalEntry{};
      c[3 * x] = e.Blue;
      c[3 * x + 1] = e.Green;
      c[3 * x + 2] = e.Red;
    }
  }
  return true;
}

// Palette (8 bits), then the rows bottom-up, each padded to 4 bytes.
void WritePaintDesignBody(TBinaryWriter& body, const TPaintDesignRows& d) {
  // The reader takes this count only for 8 bits, so a 24-bit body must start directly with its
  // rows.
  if (d.Bits == 8) {
    body.WriteI32(std::int32_t(d.Palette.size()));
    for (const auto& e : d.Palette) {
      body.WriteU8(e.Red);
      body.WriteU8(e.Green);
      body.WriteU8(e.Blue);
    }
  }
  const std::size_t used = std::size_t(d.Width) * std::size_t(d.Bits / 8);
  // Five indices are padded to 8 bytes with three zeros.
  const std::size_t padded = (used + 3) / 4 * 4;
  for (int y = d.Height - 1; y >= 0; --y) {
    body.WriteBytes(d.Pixels.data() + std::size_t(y) * used, used);
    body.WriteZeros(padded - used);
  }
}

// A 24-bit BMP of the picture reduced so that its longer side is side.
void WritePaintDesignPreview(TBinaryWriter& s, const TPaintDesignRows& d, int side) {
  int w = 0, h = 0;
  // Sets w and h, from which the buffer and the DIB are sized.
  DffReducedSize(d.Width, d.Height, side, w, h);
  TDibImage dib;
  CreateDib24(dib, w, h);
  TPixelView src{d.Width, d.Height, const_cast<std::uint8_t*>(d.Colours.data()), std::ptrdiff_t(d.Width) * 3, 3};
  std::vector<std::uint8_t> small(std::size_t(w) * std::size_t(h) * 3);
  TPixelView dst{w, h, small.data(), std::ptrdiff_t(w) * 3, 3};
  StretchHighQuality(src, dst, true);
  // Copied row by row because DIB rows are padded to 4 bytes and those of small are not: at width
  // 5 they take 16 and 15 bytes.
  for (int y = 0; y < h; ++y) std::memcpy(dib.GetScanLine(y), small.data() + std::size_t(y) * std::size_t(w) * 3, std::size_t(w) * 3);
  dib.SaveToStream(s, true);
}

// Zero and negative values mean no known resolution and are written as 72.
int WrittenDpi(int dpi) { return dpi > 0 ? dpi : 72; }

}  // namespace

bool WritePaintDesign(TBinaryWriter& s, const TZBitmap& bitmap, int dpiX, int dpiY) {
  TPaintDesignRows d;
  if (!PaintDesignRowsOf(bitmap, d)) return false;
  TBinaryWriter body;
  WritePaintDesignBody(body, d);
  s.WriteSignatureHead("ZQPFILEFORMAT", d.Width, d.Height);
  // ReadPaintDesignPicture finds two resolutions and no previews only in versions 4 and 5, so the
  // constant has to stay at one of these for this layout.
  s.WriteI32(PaintDesignWrittenVersion);
  s.WriteI32(0);  // straight repeat
  s.WriteI32(2);
  s.WriteI32(0);  // no mirror
  s.WriteI32(d.Bits);
  s.WriteI32(WrittenDpi(dpiX));
  s.WriteI32(WrittenDpi(dpiY));
  // The size before compression, hence the body is built first.
  s.WriteI32(std::int32_t(body.Bytes().size()));
  s.WriteBytes(ZlibCompress(body.Bytes(), 1));
  return true;
}

// The compressed body holds three parts in a row: the separation palette, a complete paint design
// body with its own palette, and the index layer. The previews stand outside it, so a reader can
// show them without inflating anything.
bool WriteSeparatedDesign(TBinaryWriter& s, const TZBitmap& bitmap, int dpiX, int dpiY) {
  TPaintDesignRows d;
  if (!PaintDesignRowsOf(bitmap, d)) return false;
  TBinaryWriter body;
  // The separation palette is the design's own.
  for (const auto& e : d.Palette) {
    body.WriteU8(e.Red);
    body.WriteU8(e.Green);
    body.WriteU8(e.Blue);
  }
  WritePaintDesignBody(body, d);
  // The index layer: each pixel's index, high byte first (none for 24 bits).
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      body.WriteU8(0);
      // The layer takes two bytes a pixel whatever the depth; index 7 is written as 0, 7.
      body.WriteU8(d.Bits == 8 ? d.Pixels[std::size_t(y) * std::size_t(d.Width) + std::size_t(x)] : 0);
    }
  s.WriteSignatureHead("ZQTFILEFORMAT", d.Width, d.Height);
  s.WriteI32(PaintDesignWrittenVersion);
  // The separation palette at the start of the body has no count in front of it; this number gives
  // its length, 0 at 24 bits.
  s.WriteI32(std::int32_t(d.Palette.size()));
  s.WriteI32(0);
  s.WriteI32(2);
  s.WriteI32(0);
  s.WriteI32(d.Bits);
  s.WriteI32(WrittenDpi(dpiX));
  s.WriteI32(WrittenDpi(dpiY));
  // Thumbnail first, then the larger preview, directly after the resolutions, where
  // ReadSeparatedPicture expects the pictures.
  WritePaintDesignPreview(s, d, DffThumbnailSide);
  WritePaintDesignPreview(s, d, DffPreviewSide);
  s.WriteI32(std::int32_t(body.Bytes().size()));
  s.WriteBytes(ZlibCompress(body.Bytes(), 1));
  return true;
}
