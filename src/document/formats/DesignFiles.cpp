// Readers of the sibling design files. Every size is checked against the
// limits and against what the file can hold before anything is allocated:
// deflate packs at most 1032 bytes into one, so a short file cannot claim a
// huge design.
#include "document/formats/DesignFiles.h"

#include <algorithm>
#include <cstring>

#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

// Reads three kinds of design file into one content structure. Each reader checks the signature,
// version and sizes, passes the preview pictures, inflates the body under a byte limit and goes on
// with a second reader over the inflated bytes. The paint and separated designs share
// ReadZqDesignBody for palette and rows, while the design with densities holds a bitmap stream.
// The result is built aside and moved to the caller as the last step, so a throw leaves the
// caller's content as it was.
constexpr std::uint64_t DesignFileDeflateRatio = 1032;

[[noreturn]] void RefuseDesignFile(const std::string& why, const std::string& key = {}) {
  throw ERefusedValue("design file refused: " + why, key);
}

// A bitmap's size field counts from its first letter, and six bytes are already read by then: a
// size of 1078 leaves 1072 to skip. The lower bound also keeps the unsigned subtraction from
// wrapping.
void SkipDesignFilePicture(TBinaryReader& r) {
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') r.Fail("preview is not a bitmap");
  const std::uint32_t size = r.ReadU32();
  if (size < 14 || size - 6 > r.Remaining()) r.Fail("preview runs past the end");
  r.Skip(size - 6);
}

// The signs are checked before the casts to unsigned, and the product is taken in 64 bits: 70000 x
// 70000 would not fit in 32.
void CheckDesignFileSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) RefuseDesignFile("empty design");
  if (std::uint64_t(width) * std::uint64_t(height) > MaxDesignFilePixels) RefuseDesignFile("design too large");
}

std::int32_t ReadDesignFileBits(TBinaryReader& r) {
  const std::int32_t bits = r.ReadI32();
  // Later code relies on these two values: it divides by 8 for the bytes a pixel and takes
  // anything but 8 as 24.
  if (bits != 8 && bits != 24) RefuseDesignFile("bits per pixel " + std::to_string(bits));
  return bits;
}

TDesignRepeat ReadDesignFileRepeat(TBinaryReader& r) {
  TDesignRepeat repeat;
  repeat.Kind = r.ReadI32();
  // A smaller value in the file is raised to 2, so the expansion works with at least two steps.
  repeat.Steps = std::max(r.ReadI32(), 2);
  repeat.MirrorMode = r.ReadI32();
  return repeat;
}

// The zlib stream from the reader's position to the end, bounded by what the
// head says it holds.
TBytes InflateDesignFileBody(TBinaryReader& r, std::uint64_t maxBytes) {
  const std::uint64_t packed = r.Remaining();
  if (maxBytes > MaxInflatedPartBytes) RefuseDesignFile("design body too large");
  auto body = ZlibInflate(r.ReadSpan(std::size_t(packed)), std::size_t(maxBytes));
  return body;
}

// The least the body must inflate to, checked against the packed bytes left.
void CheckDesignFileBodyFits(const TBinaryReader& r, std::uint64_t leastBytes) {
  // With 100 packed bytes left at most 103200 can come out, so a head that claims 1000 x 1000
  // points of one byte fails here.
  if (leastBytes > r.Remaining() * DesignFileDeflateRatio) r.Fail("design body runs past the end");
}

}  // namespace

// From version 3 on rows are padded to a multiple of 4: 5 points of 24 bits take 15 bytes before
// and 16 since.
std::uint64_t ZqDesignRowBytes(std::int32_t bitsPerPixel, std::int32_t width, std::int32_t version) {
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(bitsPerPixel / 8);
  return version < 3 ? bytes : (bytes + 3) / 4 * 4;
}

std::shared_ptr<TZDataBitMap> ReadZqDesignBody(TBinaryReader& body, std::int32_t bitsPerPixel, std::int32_t width,
                                                std::int32_t version, std::int32_t height) {
  CheckDesignFileSize(width, height);
  TPalArray palette;
  if (bitsPerPixel == 8) {
    const std::int32_t count = body.ReadI32();
    if (count < 0 || count > MaxDesignColours) RefuseDesignFile("palette of " + std::to_string(count) + " colours");
    palette.resize(std::size_t(count));
    for (auto& e : palette) {
      e.Red = body.ReadU8();
      e.Green = body.ReadU8();
      e.Blue = body.ReadU8();
    }
  }
  const std::uint64_t rowBytes = ZqDesignRowBytes(bitsPerPixel, width, version);
  // Stands before the allocation, so the bitmap is not made for rows that are missing.
  if (rowBytes * std::uint64_t(height) > body.Remaining()) body.Fail("design rows run past the end");
  auto design = std::make_shared<TZDataBitMap>();
  design->AllocateInMemory(width, height, bitsPerPixel == 8 ? pf8bit : pf24bit, false, palette);
  // The bytes of a row without its padding: the reader advances by the padded length, but the copy
  // takes just these.
  const std::size_t used = std::size_t(width) * std::size_t(bitsPerPixel / 8);
  for (std::int32_t i = 0; i < height; ++i) {
    // Before version 3 the top row comes first; from 3 on the rows are a bottom-up DIB's.
    const std::int32_t row = version < 3 ? i : height - 1 - i;
    auto bytes = body.ReadSpan(std::size_t(rowBytes));
    std::memcpy(design->Rows()[std::size_t(row)], bytes.data(), used);
  }
  return design;
}

void ExpandedDesignSize(std::int32_t width, std::int32_t height, const TDesignRepeat& repeat, std::uint64_t& outWidth,
                        std::uint64_t& outHeight) {
  const std::uint64_t e = std::uint64_t(std::max(repeat.Steps, 1));
  // An odd number of steps needs twice as many blocks, an even one as many as it has: 3 gives 6, 4
  // gives 4. A design of 100 x 80 with kind 1 and 3 steps becomes 600 x 80.
  const std::uint64_t blocks = (e % 2 == 1 ? 2 : 1) * e;
  outWidth = std::uint64_t(std::max(width, 0));
  outHeight = std::uint64_t(std::max(height, 0));
  if (repeat.Kind == 1) {
    outWidth *= blocks;
  } else if (repeat.Kind == 2) {
    outHeight *= blocks;
  } else {
    if (repeat.MirrorMode == 1 || repeat.MirrorMode == 3) outWidth *= 2;
    if (repeat.MirrorMode == 2 || repeat.MirrorMode == 3) outHeight *= 2;
  }
}

void ReadZqpFile(TBinaryReader& r, TDesignFileContent& content) {
  std::int32_t width = 0, height = 0;
  if (!r.ReadSignatureHead("ZQPFILEFORMAT", &width, &height)) RefuseDesignFile("not a paint design");
  r.Seek(24);
  TDesignFileContent c;
  c.Version = r.ReadI32();
  if (c.Version > ZqpNewestVersion) RefuseDesignFile("newer version", "IDS_1368");
  if (c.Version < 1) RefuseDesignFile("version " + std::to_string(c.Version));
  c.Repeat = ReadDesignFileRepeat(r);
  const std::int32_t bits = ReadDesignFileBits(r);
  CheckDesignFileSize(width, height);
  // The motif's repeat must stay within the limits too, before it is expanded.
  std::uint64_t fullWidth = 0, fullHeight = 0;
  ExpandedDesignSize(width, height, c.Repeat, fullWidth, fullHeight);
  // Both sides are bounded first, so their product stays below 2^62 and cannot wrap before it
  // meets the limit.
  if (fullWidth > 0x7FFFFFFF || fullHeight > 0x7FFFFFFF || fullWidth * fullHeight > MaxDesignFilePixels)
    RefuseDesignFile("repeat too large");
  if (c.Version > 3) r.Skip(8);
  if (c.Version > 5) {
    SkipDesignFilePicture(r);
    SkipDesignFilePicture(r);
  }
  if (c.Version > 1) r.ReadI32();  // the body size, which the rows themselves tell
  const std::uint64_t rows = ZqDesignRowBytes(bits, width, c.Version) * std::uint64_t(height);
  CheckDesignFileBodyFits(r, rows);
  // An 8-bit body also holds a palette, a 4-byte count and up to MaxDesignColours entries of 3
  // bytes, so the limit is raised by that much.
  const TBytes body = InflateDesignFileBody(r, rows + (bits == 8 ? 4 + 3 * MaxDesignColours : 0));
  TBinaryReader b(body);
  c.Design = ReadZqDesignBody(b, bits, width, c.Version, height);
  content = std::move(c);
}

void ReadZqtFile(TBinaryReader& r, TDesignFileContent& content) {
  std::int32_t width = 0, height = 0;
  if (!r.ReadSignatureHead("ZQTFILEFORMAT", &width, &height)) RefuseDesignFile("not a separated design");
  r.Seek(24);
  TDesignFileContent c;
  c.Version = r.ReadI32();
  if (c.Version < 1) RefuseDesignFile("version " + std::to_string(c.Version));
  c.ColourCount = r.ReadI32();
  if (c.ColourCount < 0 || c.ColourCount > MaxDesignColours)
    RefuseDesignFile(std::to_string(c.ColourCount) + " colours");
  c.Repeat = ReadDesignFileRepeat(r);
  const std::int32_t bits = ReadDesignFileBits(r);
  CheckDesignFileSize(width, height);
  r.Skip(8);
  SkipDesignFilePicture(r);
  SkipDesignFilePicture(r);
  r.ReadI32();
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  // The separation palette, the rows and two bytes a point: 10 colours and 100 x 50 points of 8
  // bits give 30 + 5000 + 10000 = 15030. The design's own palette is left out, since its count is
  // not known yet.
  const std::uint64_t least = 3 * std::uint64_t(c.ColourCount) + ZqDesignRowBytes(bits, width, c.Version) * std::uint64_t(height) + 2 * pixels;
  CheckDesignFileBodyFits(r, least);
  const TBytes body = InflateDesignFileBody(r, least + (bits == 8 ? 4 + 3 * MaxDesignColours : 0));
  TBinaryReader b(body);
  // The body holds this palette, then the design, then the separated layer, and the one reader b
  // must take them in that order.
  c.SeparationPalette.resize(std::size_t(c.ColourCount));
  for (auto& q : c.SeparationPalette) {
    q.Red = b.ReadU8();
    q.Green = b.ReadU8();
    q.Blue = b.ReadU8();
  }
  c.Design = ReadZqDesignBody(b, bits, width, c.Version, height);
  if (2 * pixels > b.Remaining()) b.Fail("separated layer runs past the end");
  // The layer is indexed by column first, though the file stores it row by row; hence y is the
  // outer loop below.
  c.SeparationPixels.assign(std::size_t(width), std::vector<std::uint16_t>(std::size_t(height)));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      // High byte first: 1 and 2 give 258. It is read apart because the order of two reads in one
      // expression is not fixed.
      const std::uint16_t high = b.ReadU8();
      c.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(high << 8 | b.ReadU8());
    }
  content = std::move(c);
}

void ReadDadFile(TBinaryReader& r, TDesignFileContent& content) {
  if (!r.ReadSignatureHead("DADFILEFORMAT")) RefuseDesignFile("not a design-and-densities file");
  r.Seek(24);
  TDesignFileContent c;
  c.Version = r.ReadI32();
  if (c.Version > DadNewestVersion) RefuseDesignFile("newer version", "IDS_1368");
  if (c.Version < 1) RefuseDesignFile("version " + std::to_string(c.Version));
  r.ReadI32();  // the colour count; the design's palette replaces it
  SkipDesignFilePicture(r);
  SkipDesignFilePicture(r);
  // The part's own count bounds it; the ratio bounds what it may inflate to.
  const std::uint64_t packedAt = r.Position();
  const std::uint64_t packed = r.ReadU64();
  if (packed > r.Remaining()) r.Fail("compressed part runs past the end");
  // The count was read just to be checked; ReadCompressedPart starts again at the part's
  // beginning.
  r.Seek(packedAt);
  // A part of 1000 packed bytes may inflate to 1000 x 1032 + 64 = 1032064 bytes, and never past
  // the general limit.
  const TBytes body = r.ReadCompressedPart(std::size_t(std::min<std::uint64_t>(packed * DesignFileDeflateRatio + 64, MaxInflatedPartBytes)));
  TBinaryReader b(body);
  if (c.Version > 1) {
    c.HasWeftDensities = true;
    for (auto& density : c.WeftDensities) density = b.ReadExtended();
  }
  c.Design = ReadDataBitmapStream(b);
  // Must come before the size check, which asks the design for its width and height.
  if (!RasterHoldsData(c.Design.get())) b.Fail("design without pixels");
  CheckDesignFileSize(c.Design->Width(), c.Design->Height());
  const std::size_t lines = std::size_t(c.Design->Height());
  // The strip has one byte a row of the design, so its length is known only now.
  if (lines > b.Remaining()) b.Fail("pick strip runs past the end");
  c.PickStripDensityCodes.resize(lines);
  // The stored byte is the code plus 26: 30 gives 4.
  for (auto& code : c.PickStripDensityCodes) code = std::uint8_t(b.ReadU8() - 26);
  content = std::move(c);
}
