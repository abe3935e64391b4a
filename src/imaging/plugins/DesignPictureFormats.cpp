// The design files of the sibling programs, the vendor's pattern file, the
// DFF design file and the dress file as pictures. Most show the preview
// stored in the file; the paint design of version 5 and older is decoded.
// Only the paint design and the separated design can be written: the others'
// writers would leave a file their own readers refuse (or none at all).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/DffFormat.h"
#include "imaging/DibImage.h"
#include "imaging/HighQualityStretch.h"
#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "imaging/plugins/PaintDesignWriter.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

constexpr std::string_view ZqpPictureSignature = "ZQPFILEFORMAT";
constexpr std::string_view ZqtPictureSignature = "ZQTFILEFORMAT";
constexpr std::string_view StpPictureSignature = "STPFILEFORMAT";
constexpr std::string_view ZqlPictureSignature = "ZQLFILEFORMAT";
constexpr std::string_view SclPictureSignature = "SCLFILEFORMAT";
constexpr std::string_view DadPictureSignature = "DADFILEFORMAT";
constexpr std::string_view ClwPictureSignature = "CLWFILEFORMAT";
constexpr std::string_view DffPictureSignature = "DFFFILEFORMAT";
constexpr std::string_view ZqdPictureSignature = "ZQDFILEFORMAT";
// Deflate packs at most 1032 bytes into one: a short file cannot claim a huge body.
constexpr std::uint64_t DesignPictureDeflateRatio = 1032;
// The last palette plane ends at 1280, so the pixels do not follow it directly.
constexpr std::uint64_t PatPixelsAt = 1536;

std::string ColourCountText(std::int64_t n) { return "Nombre de Couleurs : " + std::to_string(n); }

// Anything not finite, negative or above a million becomes 0, which also keeps the conversion to
// int in range. In the default rounding mode a half goes to the even number: 72.5 gives 72.
int RoundedResolution(float v) {
  if (!std::isfinite(v) || v < 0 || v > 1e6f) return 0;
  return int(std::nearbyint(v));
}

// Only 8 and 24 pass, so callers may divide by 8 without a remainder and treat whatever is not 24
// as palette indices.
std::int32_t ReadDesignBits(TBinaryReader& r) {
  const std::int32_t b = r.ReadI32();
  if (b != 8 && b != 24) throw EFileError("design of " + std::to_string(b) + " bits per pixel");
  return b;
}

// Rows of versions below 3 are packed and come from the top; from version 3
// on they are a bottom-up DIB's, padded to 4 bytes.
void ReadPaintDesignBody(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, std::int32_t v,
                         std::int32_t bits, std::int32_t w, std::int32_t h, TPictureProgress& progress) {
  // Version 1 has no size field; reading one there would swallow the first four bytes of the
  // compressed data.
  if (v > 1) r.ReadI32();  // the body size: the rows themselves bound it
  const std::uint64_t packedRow = std::uint64_t(w) * std::uint64_t(bits / 8);
  // Five pixels of 24 bits take 15 bytes in version 2 and 16 from version 3 on.
  const std::uint64_t rowBytes = v < 3 ? packedRow : (packedRow + 3) / 4 * 4;
  const std::uint64_t rows = rowBytes * std::uint64_t(h);
  // The rows are counted unpacked, so the limit is too: 1000 compressed bytes left allow for
  // 1032000. This comes before the body is inflated or the bitmap allocated.
  pictureplugin::CheckFileSize(w, h, rows, r.Remaining() * DesignPictureDeflateRatio);
  // An indexed body starts with a 4-byte count and up to 256 colours of 3 bytes, 772 bytes at
  // most; a shorter palette only leaves the bound loose.
  const std::uint64_t most = rows + (bits == 8 ? 4 + 3 * 256 : 0);
  if (most > MaxInflatedPartBytes) throw EFileError("design body too large");
  const TBytes body = ZlibInflate(r.ReadSpan(std::size_t(r.Remaining())), std::size_t(most));
  TBinaryReader b(body);
  std::vector<TPalEntry> palette;
  if (bits == 8) {
    const std::int32_t count = b.ReadI32();
    if (count < 0 || count > 256) throw EFileError("design palette of " + std::to_string(count) + " colours");
    palette.resize(std::size_t(count));
    // The file stores red first while TPalEntry starts with blue, so the entries cannot be copied
    // as a block.
    for (auto& e : palette) {
      e.Red = b.ReadU8();
      e.Green = b.ReadU8();
      e.Blue = b.ReadU8();
    }
    params.Info1 = ColourCountText(count);
  }
  // Checked after the palette, whose real length is known only now, and before the first row is
  // read.
  if (rows > b.Remaining()) throw EFileError("design rows run past the end of the body");
  // Rows go into a bitmap of their own and are swapped in at the end, so an exception on the way
  // leaves the caller's picture as it was.
  TZDataBitMap fresh;
  picture::AllocateFor(fresh, PixelFormat24bppRGB, w, h, mmMemory);
  for (std::int32_t i = 0; i < h; ++i) {
    // With four rows, the first one in the file is row 3 from version 3 on and row 0 before that.
    const std::int32_t y = v > 2 ? h - 1 - i : i;
    const auto src = b.ReadSpan(std::size_t(rowBytes));
    std::uint8_t* dst = fresh.Rows()[std::size_t(y)];
    if (bits == 24) {
      // Copies the pixels without the row's padding; they are already in blue, green, red order.
      std::memcpy(dst, src.data(), std::size_t(packedRow));
    } else {
      for (std::int32_t x = 0; x < w; ++x) {
        const std::uint8_t k = src[std::size_t(x)];
        // An index past the palette shows black rather than reading past it.
        const TPalEntry e = k < palette.size() ? palette[k] : TPalEntry{};
        dst[3 * x] = e.Blue;
        dst[3 * x + 1] = e.Green;
        dst[3 * x + 2] = e.Red;
      }
    }
    progress.Step(i + 1, h);
  }
  bitmap.Swap(fresh);
}

// Reads the head fields in file order, then either shows the stored preview (version 6 and later)
// or decodes the body. The parameters are filled before that choice, so a preview-only call on an
// older design returns its size and resolution and leaves the bitmap alone.
void ReadPaintDesignPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool previewOnly,
                            TPictureProgress& progress) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, ZqpPictureSignature, w, h, progress)) return;
  const std::int32_t v = r.ReadI32();
  if (v < 1) throw EFileError("paint design of version " + std::to_string(v));
  r.Skip(12);  // the repeat settings, which a picture does not use
  const std::int32_t bits = ReadDesignBits(r);
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = bits == 24 ? 3 : 1;
  // Stands for versions up to 3, which store no resolution; later ones overwrite it with the two
  // numbers of the file.
  params.DpiX = params.DpiY = 92;
  if (v > 3) {
    params.DpiX = r.ReadI32();
    params.DpiY = r.ReadI32();
  }
  // The bitmap then holds the stored picture, while Width and Height in the parameters remain
  // those of the design.
  if (v > 5) {
    pictureplugin::ShowSecondPicture(r, bitmap);
    return;
  }
  if (previewOnly) return;
  ReadPaintDesignBody(r, bitmap, params, v, bits, w, h, progress);
}

// Shows only the stored preview; the compressed body behind the pictures is not read. The fields
// must be taken in the order WriteSeparatedDesign puts them, because the pictures start right
// where they end.
void ReadSeparatedPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool,
                          TPictureProgress& progress) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, ZqtPictureSignature, w, h, progress)) return;
  // The version is read past, as nothing below depends on it.
  r.ReadI32();
  const std::int32_t colours = r.ReadI32();
  // The three numbers WriteSeparatedDesign writes as 0, 2 and 0.
  r.Skip(12);
  const std::int32_t bits = ReadDesignBits(r);
  params.DpiX = r.ReadI32();
  params.DpiY = r.ReadI32();
  pictureplugin::ShowSecondPicture(r, bitmap);
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = bits == 24 ? 3 : 1;
  params.Info1 = ColourCountText(colours);
}

// The preview readers differ only in the items between the head and the pictures.
enum class TPreviewLayout { Stamp, Colorway, ColorwayScl, DesignDensities, ColoringColorway };

// Reads head, version, the items of the layout and then the pictures. Each case of the switch must
// consume exactly the items its file holds, or the pictures would be looked for at the wrong
// place. A new preview format needs a layout here, a small reader, a probe and a registration.
void ReadStoredPreview(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, TPictureProgress& progress,
                       std::string_view signature, TPreviewLayout layout) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, signature, w, h, progress)) return;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 1;
  r.ReadI32();  // version
  // Stays -1 where the layout stores no count, which keeps Info1 untouched; a stored count of 0 is
  // still shown.
  std::int32_t colours = -1;
  switch (layout) {
    case TPreviewLayout::Stamp: break;
    case TPreviewLayout::Colorway:
      // The size stored here replaces the one from the head and is what the parameters report.
      w = r.ReadI32();
      h = r.ReadI32();
      params.DpiX = RoundedResolution(r.ReadSingle());
      params.DpiY = RoundedResolution(r.ReadSingle());
      // Not used, but it lies before the pictures and has to be consumed.
      r.ReadI32();
      params.BitsPerSample = 24;
      break;
    case TPreviewLayout::ColorwayScl:
      r.ReadI32();
      params.BitsPerSample = 24;
      break;
    case TPreviewLayout::DesignDensities:
    case TPreviewLayout::ColoringColorway: colours = r.ReadI32(); break;
  }
  pictureplugin::ShowSecondPicture(r, bitmap);
  // A stamp keeps its resolution behind the pictures, so it cannot be read in the switch with the
  // others.
  if (layout == TPreviewLayout::Stamp) {
    params.DpiX = RoundedResolution(r.ReadSingle());
    params.DpiY = RoundedResolution(r.ReadSingle());
  }
  params.Width = w;
  params.Height = h;
  if (colours >= 0) params.Info1 = ColourCountText(colours);
}

void ReadStampPicture(TBinaryReader& r, TZDataBitMap& b, TPictureIOParams& p, bool, TPictureProgress& pr) {
  ReadStoredPreview(r, b, p, pr, StpPictureSignature, TPreviewLayout::Stamp);
}
void ReadColorwayPicture(TBinaryReader& r, TZDataBitMap& b, TPictureIOParams& p, bool, TPictureProgress& pr) {
  ReadStoredPreview(r, b, p, pr, ZqlPictureSignature, TPreviewLayout::Colorway);
}
void ReadColorwaySclPicture(TBinaryReader& r, TZDataBitMap& b, TPictureIOParams& p, bool, TPictureProgress& pr) {
  ReadStoredPreview(r, b, p, pr, SclPictureSignature, TPreviewLayout::ColorwayScl);
}
void ReadDesignDensitiesPicture(TBinaryReader& r, TZDataBitMap& b, TPictureIOParams& p, bool, TPictureProgress& pr) {
  ReadStoredPreview(r, b, p, pr, DadPictureSignature, TPreviewLayout::DesignDensities);
}
void ReadColoringColorwayPicture(TBinaryReader& r, TZDataBitMap& b, TPictureIOParams& p, bool, TPictureProgress& pr) {
  ReadStoredPreview(r, b, p, pr, ClwPictureSignature, TPreviewLayout::ColoringColorway);
}

// The vendor's pattern file has no signature: its size must at least hold
// the palette and the pixels its two big-endian numbers promise.
bool PatDimensions(std::span<const std::uint8_t> s, std::uint32_t& w, std::uint32_t& h) {
  if (s.size() < 4) return false;
  // High byte first: the bytes 1 and 44 give 300.
  w = std::uint32_t(s[0]) << 8 | s[1];
  h = std::uint32_t(s[2]) << 8 | s[3];
  // A picture of 300 by 200 needs 1536 + 60000 = 61536 bytes. A longer file passes as well, so
  // extra bytes at the end do no harm.
  return w > 0 && h > 0 && s.size() >= PatPixelsAt + std::uint64_t(w) * h;
}

// Uses the reader's own test, so a file accepted here does not fail the reader's length check.
bool ProbePatPicture(std::span<const std::uint8_t> s) {
  std::uint32_t w = 0, h = 0;
  return PatDimensions(s, w, h);
}

void ReadPatPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool, TPictureProgress& progress) {
  // Works on the whole file by offset and not from the reader's position.
  const auto s = r.Data();
  std::uint32_t w = 0, h = 0;
  if (!PatDimensions(s, w, h)) throw EFileError("pattern file shorter than its pixels");
  // The zeros stand for the byte counts, since PatDimensions has already compared the file's
  // length with the pixels.
  pictureplugin::CheckFileSize(w, h, 0, 0);
  TZDataBitMap fresh;
  picture::AllocateFor(fresh, PixelFormat24bppRGB, int(w), int(h), mmMemory);
  // The palette is planar: 256 greens at 512, reds at 768, blues at 1024.
  const std::uint8_t* pixels = s.data() + PatPixelsAt;
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* dst = fresh.Rows()[y];
    const std::uint8_t* src = pixels + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      // An index is at most 255, so the highest palette offset is 1279, inside the 1536 bytes
      // PatDimensions has made sure of. Index 5 takes blue from 1029, green from 517 and red from
      // 773.
      const std::uint8_t k = src[x];
      dst[3 * x] = s[1024 + k];
      dst[3 * x + 1] = s[512 + k];
      dst[3 * x + 2] = s[768 + k];
    }
    progress.Step(int(y) + 1, int(h));
  }
  bitmap.Swap(fresh);
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 1;
}

// Parses the file through ReadDff and shows its preview. The parameters give the size of the
// design, which need not be that of the bitmap.
void ReadDffPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool, TPictureProgress& progress) {
  if (!pictureplugin::ProbeHead(r.Data(), DffPictureSignature)) {
    // A wrong signature ends the read through Aborted, without an exception and with the bitmap
    // unchanged.
    progress.Aborted = true;
    return;
  }
  const TDffPicture d = ReadDff(r.Data(), false);
  TZDataBitMap fresh;
  picture::AllocateFor(fresh, PixelFormat24bppRGB, d.PreviewWidth, d.PreviewHeight, mmMemory);
  for (int y = 0; y < d.PreviewHeight; ++y) {
    // Preview rows are packed at four bytes a pixel; the first three are copied as they are and
    // the fourth is dropped.
    const std::uint8_t* src = d.Preview.data() + std::size_t(y) * std::size_t(d.PreviewWidth) * 4;
    std::uint8_t* dst = fresh.Rows()[std::size_t(y)];
    for (int x = 0; x < d.PreviewWidth; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  bitmap.Swap(fresh);
  params.Width = d.Width;
  params.Height = d.Height;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 4;
  params.DpiX = d.DpiX;
  params.DpiY = d.DpiY;
}

void ReadDressPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool, TPictureProgress& progress) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, ZqdPictureSignature, w, h, progress)) return;
  const std::int32_t v = r.ReadI32();
  // Versions up to 3 are given up before the bitmap or the parameters are touched.
  if (v <= 3) {
    progress.Aborted = true;
    return;
  }
  pictureplugin::ShowSecondPicture(r, bitmap);
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 4;
  // A fixed value, as no resolution is read from the file.
  params.DpiX = params.DpiY = 96;
}

// A registered probe receives only the file's bytes, while ProbeHead also wants the signature, so
// each signature gets a function of its own.
#define WEAVE_HEAD_PROBE(name, sig) \
  bool name(std::span<const std::uint8_t> s) { return pictureplugin::ProbeHead(s, sig); }
WEAVE_HEAD_PROBE(ProbeZqpPicture, ZqpPictureSignature)
WEAVE_HEAD_PROBE(ProbeZqtPicture, ZqtPictureSignature)
WEAVE_HEAD_PROBE(ProbeStpPicture, StpPictureSignature)
WEAVE_HEAD_PROBE(ProbeZqlPicture, ZqlPictureSignature)
WEAVE_HEAD_PROBE(ProbeSclPicture, SclPictureSignature)
WEAVE_HEAD_PROBE(ProbeDadPicture, DadPictureSignature)
WEAVE_HEAD_PROBE(ProbeClwPicture, ClwPictureSignature)
WEAVE_HEAD_PROBE(ProbeDffPicture, DffPictureSignature)
WEAVE_HEAD_PROBE(ProbeZqdPicture, ZqdPictureSignature)
#undef WEAVE_HEAD_PROBE

void WritePaintDesignPicture(TBinaryWriter& s, const TZBitmap& b, const TPictureIOParams& p, TPictureProgress& pr) {
  // The writer refuses a bitmap before it writes its first byte, so an aborted save has put
  // nothing into the stream.
  if (!WritePaintDesign(s, b, p.DpiX, p.DpiY)) pr.Aborted = true;
}
// Fails in the same way as the paint design, since both writers accept the same bitmaps.
void WriteSeparatedPicture(TBinaryWriter& s, const TZBitmap& b, const TPictureIOParams& p, TPictureProgress& pr) {
  if (!WriteSeparatedDesign(s, b, p.DpiX, p.DpiY)) pr.Aborted = true;
}

}  // namespace

void RegisterPaintDesignImageFormat() {
  // One format with two file extensions, separated by a semicolon; the probe looks at the
  // signature alone.
  pictureplugin::AddOnce({PaintDesignPictureFormatId, "Vexa Paint Design", "zqp;bpt", 1, ReadPaintDesignPicture,
                          WritePaintDesignPicture, ProbeZqpPicture});
}
void RegisterPaintStampImageFormat() {
  pictureplugin::AddOnce({PaintStampPictureFormatId, "Vexa-Paint Stamp", "STP", 0, ReadStampPicture, nullptr,
                          ProbeStpPicture});
}
void RegisterPaintColorwayImageFormat() {
  pictureplugin::AddOnce({PaintColorwayPictureFormatId, "Vexa-Paint Colorway design", "zql", 0, ReadColorwayPicture,
                          nullptr, ProbeZqlPicture});
}
void RegisterPaintColorwaySclImageFormat() {
  // Carries the same display name as the zql colorway; the id, the extension and the signature
  // tell them apart.
  pictureplugin::AddOnce({PaintColorwaySclPictureFormatId, "Vexa-Paint Colorway design", "SCL", 0,
                          ReadColorwaySclPicture, nullptr, ProbeSclPicture});
}
void RegisterDesignDensitiesImageFormat() {
  pictureplugin::AddOnce({DesignDensitiesPictureFormatId, "Design and Densisties", "DAD", 0,
                          ReadDesignDensitiesPicture, nullptr, ProbeDadPicture});
}
void RegisterSeparatedImageFormat() {
  pictureplugin::AddOnce({SeparatedPictureFormatId, "Vexa Separated File", "zqt", 1, ReadSeparatedPicture,
                          WriteSeparatedPicture, ProbeZqtPicture});
}
void RegisterColoringColorwayImageFormat() {
  pictureplugin::AddOnce({ColoringColorwayPictureFormatId, "Vexa-Coloring Colorway file", "clw", 1,
                          ReadColoringColorwayPicture, nullptr, ProbeClwPicture});
}
void RegisterPatImageFormat() {
  // The one probe in this group that goes by size and not by a signature.
  pictureplugin::AddOnce({PatPictureFormatId, "NEDGRAPHICS Pattern file", "pat", 1, ReadPatPicture, nullptr,
                          ProbePatPicture});
}
void RegisterDffImageFormat() {
  pictureplugin::AddOnce({DffPictureFormatId, "Design File Format", "dff", 1, ReadDffPicture, nullptr,
                          ProbeDffPicture});
}
void RegisterDressImageFormat() {
  pictureplugin::AddOnce({DressPictureFormatId, "Vexa-Dress file format", "zqd", 1, ReadDressPicture, nullptr,
                          ProbeZqdPicture});
}
