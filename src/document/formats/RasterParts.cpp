/*
 * Stores and loads the pictures that the document parts are built from. A raster takes one of two
 * forms: a plain block of size, depth, palette and rows, or the bitmap's own stream, which the
 * optional variants put behind a flag byte. Weave pictures use the stream form of TDibImage. Bad
 * data is reported through the reader's Fail, while an absent optional raster is a null pointer,
 * so callers test RasterHoldsData before they touch pixels.
 */
#include "document/formats/RasterParts.h"

#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"

bool RasterHoldsData(const TZBitmap* raster) {
  return raster && raster->Allocated() && raster->Width() > 0 && raster->Height() > 0;
}

bool PictureHoldsData(const TDibImage* picture) {
  return picture && picture->IsValid() && picture->GetWidth() > 0 && picture->GetHeight() > 0;
}

void WriteRasterBlock(TBinaryWriter& w, const TZBitmap& raster) {
  const int width = raster.Width(), height = raster.Height();
  // Any format other than 8-bit is written as 24-bit, without a palette.
  const bool indexed = raster.PixelFormat() == pf8bit;
  w.WriteI32(width);
  w.WriteI32(height);
  w.WriteI32(indexed ? 8 : 24);
  const std::int64_t rowBytes = BytesPerRow(width, indexed ? 8 : 24);
  // Starts as zeros and only the pixel bytes are overwritten, so any bytes that BytesPerRow adds
  // after them are written as 0.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
  if (indexed) {
    const TPalArray pal = raster.GetPalette();
    w.WriteI32(static_cast<std::int32_t>(pal.size()));
    for (const auto& e : pal) {
      w.WriteU8(e.Red);
      w.WriteU8(e.Green);
      w.WriteU8(e.Blue);
    }
  }
  auto& source = const_cast<TZBitmap&>(raster);
  // Rows bottom first, as the DIB of the point paper keeps them.
  for (int y = height - 1; y >= 0; --y) {
    if (indexed) {
      std::memcpy(row.data(), raster.Rows()[static_cast<std::size_t>(y)], static_cast<std::size_t>(width));
    } else {
      for (int x = 0; x < width; ++x) std::memcpy(row.data() + 3 * x, source.GetPixel(x, y), 3);
    }
    w.WriteBytes(row.data(), row.size());
  }
}

std::shared_ptr<TZDataBitMap> ReadRasterBlock(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  const std::int32_t width = r.ReadI32(), height = r.ReadI32(), bits = r.ReadI32();
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24)) r.Fail("raster block of a bad size");
  TPalArray palette;
  if (bits == 8) {
    const std::int32_t count = r.ReadI32();
    // The limit is what an 8-bit pixel can index; a count of 0 is accepted and leaves the palette
    // empty.
    if (count < 0 || count > 256) r.Fail("raster palette of a bad size");
    for (std::int32_t i = 0; i < count; ++i) {
      TPalEntry e;
      e.Red = r.ReadU8();
      e.Green = r.ReadU8();
      e.Blue = r.ReadU8();
      palette.push_back(e);
    }
  }
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(BytesPerRow(width, bits));
  // The rows must be there before anything is allocated for them.
  if (rowBytes * static_cast<std::uint64_t>(height) > r.Remaining()) {
    r.Seek(start);
    r.Fail("raster block runs past the end of the data");
  }
  auto raster = std::make_shared<TZDataBitMap>();
  raster->AllocateInMemory(width, height, bits == 8 ? pf8bit : pf24bit, false, palette);
  // The file holds the bottom row first, so a block of 3 rows fills rows 2, 1 and 0, the reverse
  // of the top-first order in memory.
  for (int y = height - 1; y >= 0; --y) r.ReadBytes(raster->Rows()[static_cast<std::size_t>(y)], rowBytes);
  return raster;
}

void WriteOptionalRaster(TBinaryWriter& w, const TZBitmap* raster) {
  // An empty raster is stored like a missing one and comes back as a null pointer.
  if (!RasterHoldsData(raster)) {
    w.WriteU8(0);
    return;
  }
  w.WriteU8(1);
  raster->SaveToStream(w);
}

std::shared_ptr<TZDataBitMap> ReadDataBitmapStream(TBinaryReader& r) {
  auto raster = std::make_shared<TZDataBitMap>();
  try {
    raster->LoadFromStream(r, mmMemory);
  } catch (const EStreamError&) {
    throw;
  } catch (const EWeaveError& e) {
    r.Fail(std::string("bad raster: ") + e.what());
  }
  return raster;
}

std::shared_ptr<TZDataBitMap> ReadOptionalRaster(TBinaryReader& r) {
  if (r.ReadU8() == 0) return nullptr;
  return ReadDataBitmapStream(r);
}

void WriteWeavePicture(TBinaryWriter& w, const TDibImage& picture) { picture.SaveToStream(w, true); }

std::shared_ptr<TDibImage> ReadWeavePicture(TBinaryReader& r) {
  auto picture = std::make_shared<TDibImage>();
  if (!picture->LoadFromStream(r)) r.Fail("bad weave picture");
  // A run-length weave of a few bytes may claim gigabytes once decompressed.
  if (!WithinFilePictureCap(*picture)) r.Fail("weave picture larger than a picture in a file may be");
  return picture;
}
