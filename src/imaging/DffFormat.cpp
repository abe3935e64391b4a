// The DFF layout is built in memory: the writer needs no temporary files, and
// the reader checks each block's size against what is left before it copies.
#include "imaging/DffFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

constexpr const char* DffSignature = "DFFFILEFORMAT";

std::vector<std::uint8_t> DffReduce(const TPixels32& p, int w, int h) {
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
  TPixelView src{p.Width, p.Height, const_cast<std::uint8_t*>(p.Top), p.Step, 4};
  TPixelView dst{w, h, out.data(), std::ptrdiff_t(w) * 4, 4};
  StretchHighQuality(src, dst, true);
  return out;
}

void DffCheckSize(std::int64_t w, std::int64_t h, std::uint64_t available, const char* what) {
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
    throw EFileError(std::string("DFF file: bad ") + what + " size");
  if (std::uint64_t(w) * std::uint64_t(h) > picture::MaxPixels ||
      (available != 0 && std::uint64_t(w) * std::uint64_t(h) * 4 > available))
    throw EFileError(std::string("DFF file: ") + what + " larger than the file holds");
}

}  // namespace

void DffReducedSize(int width, int height, int side, int& w, int& h) {
  if (width <= 0 || height <= 0) {
    w = h = 0;
    return;
  }
  if (width >= height) {
    w = side;
    h = int(std::nearbyint(double(side) * height / width));
  } else {
    h = side;
    w = int(std::nearbyint(double(side) * width / height));
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
}

void WriteDffFromPixels32(const TPixels32& p, int dpiX, int dpiY, TBinaryWriter& s, const std::string& name) {
  if (!p.Top || p.Width <= 0 || p.Height <= 0) throw EFileError("DFF file: empty picture");
  s.WriteSignatureHead(DffSignature, p.Width, p.Height);
  s.WriteI32(2);
  s.WriteI32(32);
  s.WriteI32(dpiX);
  s.WriteI32(dpiY);
  s.WriteU8(name.empty() ? 0 : 1);

  int w = 0, h = 0;
  DffReducedSize(p.Width, p.Height, DffThumbnailSide, w, h);
  const std::vector<std::uint8_t> small = DffReduce(p, w, h);
  TDibImage thumb;
  if (!CreateDib24(thumb, DffThumbnailSide, DffThumbnailSide)) throw EFileError("DFF file: no thumbnail");
  FillDib(thumb, 0);
  const int x0 = (DffThumbnailSide - w) / 2, y0 = (DffThumbnailSide - h) / 2;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = thumb.GetScanLine(y0 + y) + std::ptrdiff_t(x0) * 3;
    const std::uint8_t* src = small.data() + std::size_t(y) * std::size_t(w) * 4;
    for (int x = 0; x < w; ++x) std::memcpy(row + 3 * x, src + 4 * x, 3);
  }
  thumb.SaveToStream(s, true);

  DffReducedSize(p.Width, p.Height, DffPreviewSide, w, h);
  const std::vector<std::uint8_t> preview = DffReduce(p, w, h);
  s.WriteI32(std::int32_t(8 + preview.size()));
  s.WriteI32(w);
  s.WriteI32(h);
  s.WriteBytes(preview);

  TBinaryWriter raw;
  raw.WriteI32(p.Width);
  raw.WriteI32(p.Height);
  raw.Bytes().reserve(8 + std::size_t(p.Width) * std::size_t(p.Height) * 4);
  for (int y = 0; y < p.Height; ++y) raw.WriteBytes(p.Row(y), std::size_t(p.Width) * 4);
  s.WriteBytes(ZlibCompress(raw.Bytes(), 1));
}

bool WriteDffFromDataBitmap(const TZDataBitMap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream,
                            const std::string& name) {
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf32bit || bitmap.Rows().empty()) return false;
  const int h = bitmap.Height();
  const std::ptrdiff_t step = h > 1 ? bitmap.Rows()[1] - bitmap.Rows()[0] : bitmap.Stride();
  TPixels32 p{bitmap.Width(), h, bitmap.Rows()[0], step, true};
  WriteDffFromPixels32(p, dpiX, dpiY, stream, name);
  return true;
}

TDffPicture ReadDff(std::span<const std::uint8_t> bytes, bool withBody) {
  TDffPicture d;
  try {
    TBinaryReader r(bytes);
    if (!r.ReadSignatureHead(DffSignature, &d.Width, &d.Height)) throw EFileError("Not a DFF file");
    DffCheckSize(d.Width, d.Height, 0, "picture");
    d.Version = r.ReadI32();
    d.BitsPerPixel = r.ReadI32();
    d.DpiX = r.ReadI32();
    d.DpiY = r.ReadI32();
    d.Named = r.ReadU8() != 0;
    // The thumbnail's size comes from its own file header (bfSize at 2).
    const std::uint64_t thumbAt = r.Position();
    r.Skip(2);
    const std::uint32_t thumbSize = r.ReadU32();
    if (thumbSize < 54 || thumbSize > r.Size() - thumbAt) throw EFileError("DFF file: damaged thumbnail");
    r.Seek(thumbAt);
    const auto thumb = r.ReadSpan(thumbSize);
    d.Thumbnail.assign(thumb.begin(), thumb.end());
    const std::int32_t s = r.ReadI32();
    if (s < 8 || std::uint64_t(s) > r.Remaining()) throw EFileError("DFF file: damaged preview");
    d.PreviewWidth = r.ReadI32();
    d.PreviewHeight = r.ReadI32();
    DffCheckSize(d.PreviewWidth, d.PreviewHeight, std::uint64_t(s) - 8, "preview");
    const auto pv = r.ReadSpan(std::size_t(d.PreviewWidth) * std::size_t(d.PreviewHeight) * 4);
    d.Preview.assign(pv.begin(), pv.end());
    r.Seek(thumbAt + thumbSize + 4 + std::uint64_t(s));
    if (withBody) {
      const std::size_t want = 8 + std::size_t(d.Width) * std::size_t(d.Height) * 4;
      TBytes body = ZlibInflate(r.Data().subspan(std::size_t(r.Position())), want);
      TBinaryReader b(body);
      if (body.size() != want || b.ReadI32() != d.Width || b.ReadI32() != d.Height)
        throw EFileError("DFF file: damaged picture");
      d.Body.assign(body.begin() + 8, body.end());
    }
  } catch (const EStreamError& e) {
    throw EFileError(std::string("DFF file is damaged: ") + e.what());
  }
  return d;
}

void ReadDffPreview(const std::string& fileName, TZDataBitMap& map) {
  auto bytes = ReadFileBytes(fileName);
  if (!bytes) throw EFileError("Failed to open " + fileName);
  const TDffPicture d = ReadDff(*bytes, false);
  TZDataBitMap fresh;
  picture::AllocateFor(fresh, PixelFormat24bppRGB, d.PreviewWidth, d.PreviewHeight, mmMemory);
  for (int y = 0; y < d.PreviewHeight; ++y) {
    const std::uint8_t* src = d.Preview.data() + std::size_t(y) * std::size_t(d.PreviewWidth) * 4;
    std::uint8_t* dst = fresh.Rows()[std::size_t(y)];
    for (int x = 0; x < d.PreviewWidth; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  map.Swap(fresh);
}
