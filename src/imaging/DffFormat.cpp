// The DFF layout is built in memory: the writer needs no temporary files, and
// the reader checks each block's size against what is left before it copies.
#include "imaging/DffFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include <zlib.h>

#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

constexpr const char* DffSignature = "DFFFILEFORMAT";

std::vector<std::uint8_t> DffReduce(const TPixels32& p, int w, int h, int workers) {
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
  TPixelView src{p.Width, p.Height, const_cast<std::uint8_t*>(p.Top), p.Step, 4};
  TPixelView dst{w, h, out.data(), std::ptrdiff_t(w) * 4, 4};
  StretchHighQuality(src, dst, true, workers);
  return out;
}

void DffCheckSize(std::int64_t w, std::int64_t h, std::uint64_t available, const char* what) {
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
    throw EFileError(std::string("DFF file: bad ") + what + " size");
  try {
    picture::CheckSize(std::uint64_t(w), std::uint64_t(h), 32);
  } catch (const EFileError&) {
    throw EFileError(std::string("DFF file: ") + what + " too large");
  }
  if (available != 0 && std::uint64_t(w) * std::uint64_t(h) * 4 > available)
    throw EFileError(std::string("DFF file: ") + what + " larger than the file holds");
}

// The whole picture, int32 W, int32 H and the rows, deflated at the fastest
// level straight into the stream: no raw copy of the picture is made.
void DffDeflateBody(const TPixels32& p, TBinaryWriter& s) {
  z_stream zs{};
  if (deflateInit(&zs, 1) != Z_OK) throw EFileError("DFF file: compressor failed");
  struct TDffDeflateEnd {
    z_stream* z;
    ~TDffDeflateEnd() { deflateEnd(z); }
  } end{&zs};
  // Deflated through a small window and appended: the output is never
  // zero-filled to its bound, which cost more than the compression.
  TBytes& out = s.Bytes();
  // Room for the worst case up front: untouched pages cost nothing, and the
  // stream is never moved while it grows.
  const std::uint64_t raw = 8 + std::uint64_t(p.Width) * std::uint64_t(p.Height) * 4;
  out.reserve(out.size() + std::size_t(deflateBound(&zs, uLong(raw))));
  std::vector<std::uint8_t> window(std::size_t(1) << 20);
  std::uint8_t head[8];
  for (int i = 0; i < 4; ++i) {
    head[i] = std::uint8_t(std::uint32_t(p.Width) >> (8 * i));
    head[4 + i] = std::uint8_t(std::uint32_t(p.Height) >> (8 * i));
  }
  auto feed = [&](const std::uint8_t* bytes, std::size_t count, int flush) {
    zs.next_in = const_cast<Bytef*>(bytes);
    zs.avail_in = uInt(count);
    int rc = Z_OK;
    do {
      zs.next_out = window.data();
      zs.avail_out = uInt(window.size());
      rc = deflate(&zs, flush);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw EFileError("DFF file: compressor failed");
      out.insert(out.end(), window.data(), window.data() + (window.size() - zs.avail_out));
      if (rc == Z_BUF_ERROR && zs.avail_out != 0) {
        if (flush == Z_FINISH) throw EFileError("DFF file: compressor failed");
        break;
      }
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  };
  feed(head, sizeof head, Z_NO_FLUSH);
  const std::size_t rowBytes = std::size_t(p.Width) * 4;
  for (int y = 0; y < p.Height; ++y) feed(p.Row(y), rowBytes, y + 1 == p.Height ? Z_FINISH : Z_NO_FLUSH);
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

  // The reductions run beside the compression of the body, which is the
  // long part; the body is added once the pictures before it are written.
  struct TDffReductions {
    int PreviewWidth = 0, PreviewHeight = 0, ThumbWidth = 0, ThumbHeight = 0;
    std::vector<std::uint8_t> Preview, Thumb;
  };
  auto reductions = std::async(std::launch::async, [&p] {
    TDffReductions r;
    DffReducedSize(p.Width, p.Height, DffPreviewSide, r.PreviewWidth, r.PreviewHeight);
    r.Preview = DffReduce(p, r.PreviewWidth, r.PreviewHeight, 1);
    // The thumbnail is reduced from the preview: a second pass over a large
    // picture would cost more than the rest, and it looks the same.
    const bool fromPreview = r.PreviewWidth < p.Width || r.PreviewHeight < p.Height;
    const TPixels32 previewPixels{r.PreviewWidth, r.PreviewHeight, r.Preview.data(), std::ptrdiff_t(r.PreviewWidth) * 4, true};
    DffReducedSize(p.Width, p.Height, DffThumbnailSide, r.ThumbWidth, r.ThumbHeight);
    r.Thumb = DffReduce(fromPreview ? previewPixels : p, r.ThumbWidth, r.ThumbHeight, 1);
    return r;
  });
  TBinaryWriter body;
  DffDeflateBody(p, body);
  const TDffReductions r = reductions.get();

  TDibImage thumb;
  if (!CreateDib24(thumb, DffThumbnailSide, DffThumbnailSide)) throw EFileError("DFF file: no thumbnail");
  FillDib(thumb, 0);
  const int w = r.ThumbWidth, h = r.ThumbHeight;
  const int x0 = (DffThumbnailSide - w) / 2, y0 = (DffThumbnailSide - h) / 2;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = thumb.GetScanLine(y0 + y) + std::ptrdiff_t(x0) * 3;
    const std::uint8_t* src = r.Thumb.data() + std::size_t(y) * std::size_t(w) * 4;
    for (int x = 0; x < w; ++x) std::memcpy(row + 3 * x, src + 4 * x, 3);
  }
  thumb.SaveToStream(s, true);

  s.WriteI32(std::int32_t(8 + r.Preview.size()));
  s.WriteI32(r.PreviewWidth);
  s.WriteI32(r.PreviewHeight);
  s.WriteBytes(r.Preview);
  s.WriteBytes(body.Bytes());
}

namespace {

bool WriteDffFromRows32(const TZBitmap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream, const std::string& name) {
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf32bit || bitmap.Rows().empty() || bitmap.Width() <= 0 ||
      bitmap.Height() <= 0)
    return false;
  const int h = bitmap.Height();
  const std::ptrdiff_t step = h > 1 ? bitmap.Rows()[1] - bitmap.Rows()[0] : bitmap.Stride();
  TPixels32 p{bitmap.Width(), h, bitmap.Rows()[0], step, true};
  WriteDffFromPixels32(p, dpiX, dpiY, stream, name);
  return true;
}

}  // namespace

bool WriteDffFromDataBitmap(const TZDataBitMap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream,
                            const std::string& name) {
  return WriteDffFromRows32(bitmap, dpiX, dpiY, stream, name);
}

bool WriteDffFromBitmap32(const TZBitmap& bitmap, int dpiX, int dpiY, TBinaryWriter& stream, const std::string& name) {
  return WriteDffFromRows32(bitmap, dpiX, dpiY, stream, name);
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
      // Deflate packs at most 1032 bytes into one.
      if (want > r.Remaining() * 1032) throw EFileError("DFF file: picture larger than the file holds");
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
